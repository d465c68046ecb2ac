# The Windows build's third-party parts for mingw, made once from Debian's
# source packages and kept in the user's cache: the SQLite amalgamation, a
# static libsodium, GoogleTest (from /usr/src/googletest) and hidapi's header
# (its types are the link's table of entry points). Sourced by
# scripts/build-windows, not run.

WIN_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/touchflash/windows
WIN_HOST=x86_64-w64-mingw32
WIN_CC=$WIN_HOST-gcc-posix
WIN_CXX=$WIN_HOST-g++-posix

# apt-get source with a list of the script's own, so that the system's apt
# configuration is left alone: the deb-src lines and their lists live in the
# cache folder.
fetch_debian_source() {
    local package=$1 into=$2 apt_dir=$WIN_CACHE/apt
    mkdir -p "$apt_dir/lists/partial" "$into"
    if [ ! -f "$apt_dir/sources.list" ]; then
        local suite
        suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
        echo "deb-src http://deb.debian.org/debian $suite main" >"$apt_dir/sources.list"
    fi
    local apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
                       -o "Dir::Etc::SourceParts=-" -o "Dir::State::Lists=$apt_dir/lists"
                       -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root" -qq)
    if [ -z "$(ls "$apt_dir/lists" | grep -v partial | head -1)" ]; then
        apt-get "${apt_options[@]}" update >/dev/null
    fi
    (cd "$into" && apt-get "${apt_options[@]}" source --download-only "$package" >/dev/null \
        && dpkg-source -x --no-check ./*.dsc src >/dev/null)
}

# sqlite3.c and sqlite3.h in $WIN_CACHE/sqlite, then a static library.
make_sqlite() {
    local out=$WIN_CACHE/sqlite
    [ -f "$out/lib/libsqlite3.a" ] && return 0
    rm -rf "$out/work"
    fetch_debian_source sqlite3 "$out/work"
    (cd "$out/work/src" && ./configure >/dev/null && make sqlite3.c >/dev/null)
    mkdir -p "$out/include" "$out/lib"
    cp "$out/work/src/sqlite3.c" "$out/work/src/sqlite3.h" "$out/include/"
    # The program's history is used by one thread at a time; no extension loading.
    "$WIN_CC" -O2 -c "$out/include/sqlite3.c" -o "$out/work/sqlite3.o" \
        -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION
    "$WIN_HOST-ar" rcs "$out/lib/libsqlite3.a" "$out/work/sqlite3.o"
    rm -rf "$out/work"
}

# A static libsodium for mingw from Debian's source package.
make_sodium() {
    local out=$WIN_CACHE/sodium
    [ -f "$out/lib/libsodium.a" ] && return 0
    rm -rf "$out/work"
    fetch_debian_source libsodium "$out/work"
    # Debian's source has no configure script: autoreconf makes it.
    (cd "$out/work/src" && autoreconf -fi >/dev/null 2>&1 && CC=$WIN_CC ./configure --host=$WIN_HOST --prefix="$out" \
        --disable-shared --enable-static --disable-dependency-tracking >/dev/null \
        && make -j "${WIN_JOBS:-4}" >/dev/null && make install >/dev/null)
    rm -rf "$out/work"
}

# GoogleTest and GoogleMock for mingw from Debian's /usr/src/googletest.
make_googletest() {
    local out=$WIN_CACHE/googletest
    [ -f "$out/lib/libgtest.a" ] && return 0
    cmake -S /usr/src/googletest -B "$out/work" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TOP/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
        -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$out/work" >/dev/null
    cmake --install "$out/work" >/dev/null
    rm -rf "$out/work"
}

# hidapi's header alone, in a folder of its own (the system's include folder
# must not be searched by the cross compiler).
copy_hidapi_header() {
    mkdir -p "$WIN_CACHE/hidapi/include/hidapi"
    cp /usr/include/hidapi/hidapi.h "$WIN_CACHE/hidapi/include/hidapi/"
}

make_windows_deps() {
    make_sqlite
    make_sodium
    make_googletest
    copy_hidapi_header
}
