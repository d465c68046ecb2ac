// Preloaded, ahead of umockdev's own library, into the programs that the
// real-library tests start: the parts of the kernel's side that umockdev
// 0.17 leaves out, and a note of the HID library the program loaded.
//  - fstat() on an emulated device node answers as stat() on its /dev path
//    does: hidapi finds a handle's device information (and so its strings)
//    by the node's device number. TOUCHFLASH_REAL_NO_FSTAT=1 leaves fstat()
//    as umockdev 0.17 has it.
//  - open() of an emulated node honours its permission bits as for an
//    ordinary user (the tests may run as root, whom no bits stop), and the
//    node named by TOUCHFLASH_REAL_BUSY_NODE is busy (EBUSY).
//  - At exit, every file of a HID library that /proc/self/maps shows goes
//    to the file named by TOUCHFLASH_REAL_LOADED_NOTE as "<pid> <path>", or
//    "<pid> (no HID library)".
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Enabled(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// The testbed's copy of `path` when it is an emulated device node, else "".
std::string EmulatedNode(const char* path) {
    const char* root = std::getenv("UMOCKDEV_DIR");
    if (root == nullptr || path == nullptr || std::strncmp(path, "/dev/", 5) != 0) {
        return {};
    }
    return std::string(root) + path;
}

// The /dev path of the emulated node open as `fd`, else "".
std::string NodeOfDescriptor(int fd) {
    const char* root = std::getenv("UMOCKDEV_DIR");
    if (root == nullptr) {
        return {};
    }
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return {};
    }
    const std::string opened(target, static_cast<std::size_t>(length));
    const std::string devices = std::string(root) + "/dev/";
    if (opened.compare(0, devices.size(), devices) != 0) {
        return {};
    }
    return opened.substr(std::strlen(root));
}

// 0 when an ordinary user may open the node so, else the error.
int RefusalOf(const char* path, int flags) {
    const std::string node = EmulatedNode(path);
    if (node.empty()) {
        return 0;
    }
    const char* busy = std::getenv("TOUCHFLASH_REAL_BUSY_NODE");
    if (busy != nullptr && std::strcmp(busy, path) == 0) {
        return EBUSY;
    }
    struct stat status {};
    if (::stat(node.c_str(), &status) != 0) {
        return 0;  // the open finds out itself
    }
    const int access = flags & O_ACCMODE;
    const mode_t needed = access == O_RDONLY   ? S_IROTH
                          : access == O_WRONLY ? S_IWOTH
                                               : S_IROTH | S_IWOTH;
    return (status.st_mode & needed) == needed ? 0 : EACCES;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int OpenChecked(const char* name, const char* path, int flags, va_list modeArgument) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        mode = static_cast<mode_t>(va_arg(modeArgument, int));
    }
    if (const int refusal = RefusalOf(path, flags); refusal != 0) {
        errno = refusal;
        return -1;
    }
    using Open = int (*)(const char*, int, ...);
    return Next<Open>(name)(path, flags, mode);
}

__attribute__((destructor)) void NoteLoadedHidLibrary() {
    const char* note = std::getenv("TOUCHFLASH_REAL_LOADED_NOTE");
    if (note == nullptr) {
        return;
    }
    FILE* maps = std::fopen("/proc/self/maps", "r");
    FILE* out = std::fopen(note, "a");
    char line[4096];
    bool mapped = false;
    while (maps != nullptr && out != nullptr && std::fgets(line, sizeof line, maps) != nullptr) {
        const char* path = std::strchr(line, '/');
        if (path != nullptr && std::strstr(path, "libhidapi") != nullptr) {
            std::fprintf(out, "%d %s", static_cast<int>(getpid()), path);
            mapped = true;
        }
    }
    if (out != nullptr && !mapped) {
        std::fprintf(out, "%d (no HID library)\n", static_cast<int>(getpid()));
    }
    if (maps != nullptr) {
        std::fclose(maps);
    }
    if (out != nullptr) {
        std::fclose(out);
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list mode;
    va_start(mode, flags);
    const int fd = OpenChecked("open", path, flags, mode);
    va_end(mode);
    return fd;
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list mode;
    va_start(mode, flags);
    const int fd = OpenChecked("open64", path, flags, mode);
    va_end(mode);
    return fd;
}

__attribute__((visibility("default"))) int fstat(int fd, struct stat* status) {
    using Fstat = int (*)(int, struct stat*);
    static const Fstat next = Next<Fstat>("fstat");
    if (!Enabled("TOUCHFLASH_REAL_NO_FSTAT")) {
        const std::string node = NodeOfDescriptor(fd);
        if (!node.empty()) {
            // umockdev's stat() gives the node its character device number.
            return ::stat(node.c_str(), status);
        }
    }
    return next(fd, status);
}

__attribute__((visibility("default"))) int fstat64(int fd, struct stat64* status) {
    return fstat(fd, reinterpret_cast<struct stat*>(status));
}

}  // extern "C"
