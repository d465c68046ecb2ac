#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "cli/held_descriptor.h"

int OpenHeldDescriptor(int number) {
    // Kept open to the program's end, as the inherited descriptor is on POSIX.
    return _open_osfhandle(static_cast<intptr_t>(number), _O_RDONLY | _O_BINARY);
}
