# The window's part of scripts/build-windows (--window, --check): Qt's base
# for mingw built once from Debian's source package, touchflash.exe with the
# DLLs, plugins and translations it needs, the NSIS installer, and the check
# of the window under wine. Sourced, not run; expects TOP.

WINDOW_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/touchflash/windows
WINDOW_TRIPLE=x86_64-w64-mingw32
WINDOW_PACKAGES=(dpkg-dev g++-mingw-w64-x86-64-posix cmake ninja-build qt6-base-dev
                 qt6-base-dev-tools qt6-translations-l10n nsis wine wine64 xvfb xauth)
# Other builds run on this machine at the same time.
WINDOW_JOBS=${WINDOW_JOBS:-6}

# The Qt built for Windows is the version of the host's Qt tools, which it
# runs while building (moc, rcc, uic).
window_qt_version() {
    dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//; s/-.*//'
}

# Debian's qt6-base source through a source list of the script's own, so the
# system's apt configuration and lists stay as they are.
window_fetch_qt_source() {
    local dest=$1 apt_dir=$WINDOW_CACHE/apt
    local version
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    mkdir -p "$apt_dir/lists/partial" "$dest"
    cat >"$apt_dir/sources.list" <<'LIST'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
    local apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
                       -o "Dir::Etc::SourceParts=-" -o "Dir::State::Lists=$apt_dir/lists"
                       -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1")
    # As root apt hands downloads to its _apt user, who may not enter a
    # cache in root's home.
    [ "$(id -u)" -ne 0 ] || apt_options+=(-o "APT::Sandbox::User=root")
    mkdir -p "$apt_dir/cache/archives/partial"
    apt-get "${apt_options[@]}" update -qq
    (cd "$dest" && apt-get "${apt_options[@]}" source -qq "qt6-base=$version")
}

# The cross compiler as CMake sees it, for Qt's own build (the project's
# build uses the project's toolchain file).
window_write_qt_toolchain() {
    cat >"$1" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $WINDOW_TRIPLE-gcc-posix)
set(CMAKE_CXX_COMPILER $WINDOW_TRIPLE-g++-posix)
set(CMAKE_RC_COMPILER $WINDOW_TRIPLE-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$WINDOW_TRIPLE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
}

# Qt's base for mingw, built once into $WINDOW_CACHE/qt6-<version>: Core,
# Gui, Widgets and the windows platform plugin (Test for the project's
# configuration), shared, release; Qt's bundled third-party libraries, as
# mingw has none of its own; no D-Bus, SQL, network or printing, which the
# window does not use. Prints the install folder.
window_build_qt() {
    local version prefix work started=$SECONDS
    version=$(window_qt_version)
    prefix=$WINDOW_CACHE/qt6-$version
    if [ -f "$prefix/.built" ]; then
        echo "$prefix"
        return 0
    fi
    work=$WINDOW_CACHE/qt6-build-$version
    rm -rf "$work" "$prefix"
    mkdir -p "$work/src"
    window_fetch_qt_source "$work/src" >&2
    window_write_qt_toolchain "$work/toolchain.cmake"
    echo "build-windows: building Qt $version for mingw with -j $WINDOW_JOBS (once)" >&2
    cmake -S "$work/src/qt6-base-$version+dfsg" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_openssl=OFF -DFEATURE_zstd=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
        >"$work/configure.log" 2>&1 \
        || { tail -30 "$work/configure.log" >&2; return 1; }
    cmake --build "$work/build" -j "$WINDOW_JOBS" >"$work/build.log" 2>&1 \
        || { tail -30 "$work/build.log" >&2; return 1; }
    cmake --install "$work/build" >"$work/install.log" 2>&1 \
        || { tail -30 "$work/install.log" >&2; return 1; }
    local elapsed=$((SECONDS - started))
    echo "Qt $version for mingw: built in $((elapsed / 60)) min $((elapsed % 60)) s with -j $WINDOW_JOBS" \
        | tee "$prefix/.built" >&2
    rm -rf "$work"
    echo "$prefix"
}

# files.nsh for the installer: every file of the payload folder $1, to be
# installed (INSTALL_FILES) and removed (UNINSTALL_FILES) one by one, folders
# deepest first.
window_write_file_list() {
    local payload=$1 list=$2 rel dir
    {
        echo '!ifdef INSTALL_FILES'
        (cd "$payload" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while read -r rel; do
            dir=$(dirname "$rel")
            if [ "$dir" = . ]; then dir=""; else dir="\\${dir//\//\\}"; fi
            echo "SetOutPath \"\$INSTDIR$dir\""
            echo "File \"$payload/$rel\""
        done
        echo 'SetOutPath "$INSTDIR"'
        echo '!endif'
        echo '!ifdef UNINSTALL_FILES'
        (cd "$payload" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) | while read -r rel; do
            echo "Delete \"\$INSTDIR\\${rel//\//\\}\""
        done
        (cd "$payload" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r) | while read -r rel; do
            echo "RMDir \"\$INSTDIR\\${rel//\//\\}\""
        done
        echo '!endif'
    } >"$list"
}

# The installer of the payload folder $1 (touchflash.exe, touchflash-cli.exe
# and what they need) as $3, for version $2.
window_make_installer() {
    local payload=$1 version=$2 out=$3 list size_kb
    list=$(dirname "$out")/touchflash-setup-files.nsh
    window_write_file_list "$payload" "$list"
    size_kb=$(du -sk "$payload" | cut -f1)
    makensis -V2 -DVERSION="$version" -DPAYLOAD="$payload" -DFILES="$list" \
        -DSIZE_KB="$size_kb" -DOUTFILE="$out" "$TOP/packaging/windows/touchflash.nsi" >&2
}
