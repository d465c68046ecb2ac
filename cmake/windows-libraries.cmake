# The Windows build's third-party parts, made for mingw and kept in
# TOUCHFLASH_WINDOWS_LIBRARIES by scripts/build-windows (scripts/lib/windows-deps.sh):
# the SQLite amalgamation, a static libsodium, GoogleTest and hidapi's header.
# They stand under the names the Linux build finds them by.
set(TOUCHFLASH_WINDOWS_LIBRARIES "" CACHE PATH "The mingw libraries made by scripts/build-windows")
if(NOT IS_DIRECTORY "${TOUCHFLASH_WINDOWS_LIBRARIES}")
    message(FATAL_ERROR "TOUCHFLASH_WINDOWS_LIBRARIES must name the folder scripts/build-windows fills")
endif()
set(libraries ${TOUCHFLASH_WINDOWS_LIBRARIES})

set(HIDAPI_INCLUDE_DIR ${libraries}/hidapi/include)

add_library(PkgConfig::SODIUM STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::SODIUM PROPERTIES
    IMPORTED_LOCATION ${libraries}/sodium/lib/libsodium.a
    INTERFACE_INCLUDE_DIRECTORIES ${libraries}/sodium/include
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
    INTERFACE_LINK_LIBRARIES advapi32)

set(SQLite3_INCLUDE_DIR ${libraries}/sqlite/include CACHE PATH "" FORCE)
set(SQLite3_LIBRARY ${libraries}/sqlite/lib/libsqlite3.a CACHE FILEPATH "" FORCE)

set(GTest_DIR ${libraries}/googletest/lib/cmake/GTest CACHE PATH "" FORCE)

# The C runtime's gmtime_r and localtime_r; the Windows headers without their
# min and max macros.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L NOMINMAX WIN32_LEAN_AND_MEAN)
