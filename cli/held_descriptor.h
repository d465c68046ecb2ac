// The descriptor an update reads the station's held file from, made of the
// number its --held-file names (station/held_file.h).
#pragma once

// POSIX: the inherited descriptor itself; Windows: a descriptor over the
// inherited handle of that value. -1 when there is none.
int OpenHeldDescriptor(int number);
