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
                -DBUILD_TESTING="$with_tests"
                -DCMAKE_CROSSCOMPILING_EMULATOR="$TOP/scripts/lib/wine-run")
    if [ ! -f "$WINDOWS_BUILD_DIR/build.ninja" ]; then
        cmake -S "$TOP" -B "$WINDOWS_BUILD_DIR" -G Ninja "${args[@]}" >/dev/null
    else
        cmake "$WINDOWS_BUILD_DIR" "${args[@]}" >/dev/null
    fi
    cmake --build "$WINDOWS_BUILD_DIR"
}

# The program's own version (base/program_version.h), as the Debian package
# takes it.
windows_version() {
    sed -n 's/.*ProgramVersion = "\([0-9.]*\)".*/\1/p' "$TOP/base/program_version.h"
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
    rm -f "$WINDOWS_BUILD_DIR"/touchflash-*-windows-x86_64.zip
    (cd "$WINDOWS_BUILD_DIR/zip" && zip -q -r -X "../$name.zip" "$name")
    echo "$WINDOWS_BUILD_DIR/$name.zip ($(stat -c %s "$WINDOWS_BUILD_DIR/$name.zip") bytes)"
}

# The build's own wine prefix, made once, and a wineserver that stays for the
# whole run: a program then starts in about 0.1 s instead of 0.65 s.
start_wine() {
    export WINEPREFIX=$WINDOWS_BUILD_DIR/wine WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    # The persistent server first, so that the prefix's first start uses it
    # too; one already running for the prefix is kept.
    wineserver -p 2>/dev/null || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
    fi
}

stop_wine() {
    wineserver -k 2>/dev/null || true
}
