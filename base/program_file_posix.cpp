/*
 * Reads the kernel's link to the running executable; an error gives an empty text.
 */
#include <filesystem>
#include <system_error>

#include "base/program_file.h"

std::string OwnProgramFile() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}
