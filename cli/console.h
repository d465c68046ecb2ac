// The command line's standard streams, the system's part: the console or
// terminal made ready, a byte of an answer waited for, a reader that went
// away, the terminal's width.
#pragma once

// Makes the streams ready before anything is written. POSIX: the least timer
// slack (the 20 ms pause before every firmware write ends within
// microseconds of its time). Windows: UTF-8 on the console, binary standard
// streams (LF, never CR LF, in --json output) and the system timer at 1 ms.
void PrepareConsole();
bool IsTerminal(int fd);
// Waits up to `timeoutMs` for a byte on `fd`: 1 read into `c`, 0 nothing yet,
// -1 at the end of input or an error.
int ReadByteWithin(int fd, int timeoutMs, char& c);
// A pipe whose reader closed it, or a terminal that hung up.
bool ReaderGone(int fd);
// The width of the terminal or console at `fd`; 0 when it is none.
int TerminalColumns(int fd);
