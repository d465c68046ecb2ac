// windows.h first: the timer's header needs its types.
// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/console.h"

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    // The C runtime's text mode would turn every LF into CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    // The system timer's default period is 15.6 ms: the 20 ms pause before
    // each firmware write would last 31 ms. A period of 1 ms for the
    // process's life (the system keeps the finest any process asks for, and
    // ends the request with the process) makes each pause 20 to 21 ms.
    timeBeginPeriod(1);
}

bool IsTerminal(int fd) {
    return _isatty(fd) != 0;
}

int ReadByteWithin(int fd, int timeoutMs, char& c) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
            return -1;  // the writer has gone: the end of input
        }
        if (available == 0) {
            Sleep(static_cast<DWORD>(timeoutMs));
            return 0;
        }
    } else if (GetFileType(handle) == FILE_TYPE_CHAR &&
               WaitForSingleObject(handle, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
        return 0;
    }
    return _read(fd, &c, 1) == 1 ? 1 : -1;
}

bool ReaderGone(int fd) {
    if (fd < 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) {
        return false;
    }
    // A pipe's writing end learns of a closed reader by a zero-byte write.
    DWORD written = 0;
    return !WriteFile(handle, "", 0, &written, nullptr) && GetLastError() == ERROR_NO_DATA;
}

int TerminalColumns(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}
