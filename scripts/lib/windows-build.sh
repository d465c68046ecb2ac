# The Windows build of scripts/build-windows and scripts/test --windows:
# configure and build in build-windows/ with the mingw toolchain, and the zip.
# Sourced after scripts/lib/setup.sh, not run.

source "$TOP/scripts/lib/windows-deps.sh"

WINDOWS_BUILD_DIR=${WINDOWS_BUILD_DIR:-$TOP/build-windows}
# The cross compiler, wine to run the tests, zip for the release, and what
# Debian's libsodium source needs to make its configure script.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 zip cmake ninja-build
                  autoconf automake libtool googletest)

# `with_tests`: ON builds the test programs and the stand-in DLLs too.
build_windows_cli() {
    local with_tests=${1:-OFF}
    local args=(-DCMAKE_TOOLCHAIN_FILE="$TOP/cmake/mingw-w64-x86_64.cmake"
                -DTOUCHFLASH_WINDOWS_LIBRARIES="$WIN_CACHE" -DCMAKE_BUILD_TYPE=RelWithDebInfo
                -DBUILD_TESTING="$with_tests")
    if [ ! -f "$WINDOWS_BUILD_DIR/build.ninja" ]; then
        cmake -S "$TOP" -B "$WINDOWS_BUILD_DIR" -G Ninja "${args[@]}" >/dev/null
    else
        cmake "$WINDOWS_BUILD_DIR" "${args[@]}" >/dev/null
    fi
    cmake --build "$WINDOWS_BUILD_DIR"
}

# The project's version, as CMake has it.
windows_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINDOWS_BUILD_DIR/CMakeCache.txt"
}

# build-windows/touchflash-<version>-windows-x86_64.zip: the README, the
# licence and the programs (and what the window's part put in
# $WINDOWS_BUILD_DIR/zip-extra, when it ran).
make_windows_zip() {
    local version name stage
    version=$(windows_version)
    name=touchflash-$version-windows-x86_64
    stage=$WINDOWS_BUILD_DIR/zip/$name
    rm -rf "$WINDOWS_BUILD_DIR/zip"
    mkdir -p "$stage"
    # Windows' own editors read CR LF.
    sed 's/$/\r/' "$TOP/README.md" >"$stage/README.txt"
    sed 's/$/\r/' "$TOP/LICENSE" >"$stage/LICENSE.txt"
    cp "$WINDOWS_BUILD_DIR/bin/touchflash-cli.exe" "$stage/"
    "$WIN_HOST-strip" "$stage/touchflash-cli.exe"
    if [ -d "$WINDOWS_BUILD_DIR/zip-extra" ]; then
        cp -r "$WINDOWS_BUILD_DIR/zip-extra/." "$stage/"
    fi
    rm -f "$WINDOWS_BUILD_DIR/$name.zip"
    (cd "$WINDOWS_BUILD_DIR/zip" && zip -q -r -X "../$name.zip" "$name")
    echo "$WINDOWS_BUILD_DIR/$name.zip ($(stat -c %s "$WINDOWS_BUILD_DIR/$name.zip") bytes)"
}
