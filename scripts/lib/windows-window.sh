# The window's part of scripts/build-windows (--window, --check): Qt's base
# for mingw built once from Debian's source package, touchflash.exe with the
# DLLs, plugins and translations it needs, the NSIS installer, and the check
# of the window under wine. Sourced by scripts/build-windows after
# scripts/lib/windows-build.sh, not run.

WINDOW_CACHE=$WIN_CACHE
WINDOW_TRIPLE=$WIN_HOST
WINDOW_PACKAGES=(dpkg-dev g++-mingw-w64-x86-64-posix cmake ninja-build qt6-base-dev
                 qt6-base-dev-tools qt6-translations-l10n nsis wine wine64 xvfb xauth)
# Other builds run on this machine at the same time.
WINDOW_JOBS=${WINDOW_JOBS:-6}

# The Qt built for Windows is the version of the host's Qt tools, which it
# runs while building (moc, rcc, uic).
window_qt_version() {
    dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//; s/-.*//'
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
# window does not use; no tablet events, whose Windows header (wintab.h)
# Debian's source leaves out for its licence. Prints the install folder.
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
    mkdir -p "$work" "$prefix"
    # The very version of the host's tools (fetch_debian_source, windows-deps.sh).
    fetch_debian_source "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)" "$work"
    # Kept with Qt: its own toolchain file (qt.toolchain.cmake) names it.
    window_write_qt_toolchain "$prefix/mingw-toolchain.cmake"
    echo "build-windows: building Qt $version for mingw with -j $WINDOW_JOBS (once)" >&2
    cmake -S "$work/src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_zstd=OFF \
        -DFEATURE_tabletevent=OFF \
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

# touchflash.exe built by the project's CMake against the cached Qt, in the
# folder $1, with the project's toolchain file $2 chained behind Qt's own
# (which adds Qt to what CMake may find) and further configure arguments
# after it.
window_build_program() {
    local build=$1 toolchain=$2 qt
    shift 2
    qt=$(window_build_qt) || return 1
    mkdir -p "$(dirname "$build")"
    cmake -S "$TOP" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$build.configure.log" 2>&1 \
        || { tail -30 "$build.configure.log" >&2; return 1; }
    cmake --build "$build" -j "$WINDOW_JOBS" --target touchflash
}

# The DLLs a Windows program or library needs from the folders given after
# it, and theirs in turn; the system's own (KERNEL32, USER32, ...) are in
# none of them and stay out.
window_needed_dlls() {
    local file=$1 name dir
    shift
    local -A seen=()
    local queue=("$file")
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        while read -r name; do
            [ -n "${seen[${name,,}]:-}" ] && continue
            seen[${name,,}]=1
            for dir in "$@"; do
                if [ -f "$dir/$name" ]; then
                    echo "$dir/$name"
                    queue+=("$dir/$name")
                    break
                fi
            done
        done < <($WINDOW_TRIPLE-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done
}

# Copies into the folder $2 what touchflash.exe ($1) needs to run on a
# machine without Qt: Qt's DLLs and the mingw run-time it uses, the windows
# platform plugin and the Windows style, Qt's own Russian texts and a
# qt.conf that makes Qt look for its plugins and texts beside the program.
# Further folders after them are searched for DLLs too (SQLite's, ...).
window_gather_program() {
    local exe=$1 dest=$2 qt plugin dll
    shift 2
    qt=$WINDOW_CACHE/qt6-$(window_qt_version)
    local runtime=(/usr/lib/gcc/$WINDOW_TRIPLE/*-posix /usr/$WINDOW_TRIPLE/lib)
    mkdir -p "$dest/platforms" "$dest/styles" "$dest/translations"
    cp "$exe" "$dest/"
    cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
    for plugin in "$qt"/plugins/styles/*.dll; do
        cp "$plugin" "$dest/styles/"
    done
    for file in "$exe" "$dest"/platforms/*.dll "$dest"/styles/*.dll; do
        window_needed_dlls "$file" "$qt/bin" "${runtime[@]}" "$@"
    done | sort -u | while read -r dll; do
        cp "$dll" "$dest/"
    done
    cp /usr/share/qt6/translations/qtbase_ru.qm "$dest/translations/"
    printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' \
        >"$dest/qt.conf"
    # Release files carry no debugging symbols.
    $WINDOW_TRIPLE-strip --strip-unneeded "$dest"/*.exe "$dest"/*.dll "$dest"/*/*.dll
}

# The window's release check under wine on a virtual X display, in
# build-windows/window-check: a copy of the program folder $1 with, beside
# touchflash.exe, the virtual controller's stand-in HID.DLL and SETUPAPI.DLL
# (where the real ones are looked for first; wine's own setupapi is preferred
# unless told, and stands beside them as wsetupapi.dll for the rest of
# SetupAPI) and the check's plugin from the window's build $2; a firmware
# file of version 1.30 for a controller at 1.20, dropped on the window by the
# plugin. Leaves steps.txt, log.txt, the pictures and the program's output
# there; fails, saying why, unless the window announced the controller in
# Russian, updated it to 1.30, reset it, announced it again and closed with
# exit code 0 and its settings saved.
window_release_check() {
    local program=$1 build=$2 out=$WINDOWS_BUILD_DIR/window-check status=0
    local copy=$out/program
    rm -rf "$out"
    mkdir -p "$out"
    cp -r "$program" "$copy"
    mkdir -p "$copy/generic"
    cmake --build "$build" -j "$WINDOW_JOBS" \
        --target touchflash_window_check tf_sim_hid_dll tf_sim_setupapi_dll make_ldr >/dev/null
    cp "$build/tools/generic/touchflash_window_check.dll" "$copy/generic/"
    cp "$build/tests/hid.dll" "$build/tests/setupapi.dll" "$copy/"
    # wine's own SetupAPI, to which the stand-in sends what is not the
    # controller's (the display's devices wine and Qt ask for).
    cp /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/setupapi.dll "$copy/wsetupapi.dll"
    demo_controller_lines >"$out/controller.conf"
    export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="setupapi=n,b;mscoree,mshtml="
    wineboot --init >/dev/null 2>&1
    # wine hands a program no QT_* variable of the Unix environment; the
    # user's environment in the prefix's registry reaches it.
    wine reg add 'HKCU\Environment' /v QT_QPA_GENERIC_PLUGINS /d touchflash_window_check /f \
        >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    WINEPATH=$(winepath -w "$copy") wine "$build/sim/make_ldr.exe" --version 1.30 --size 4096 \
        "$(winepath -w "$out/fw-1.30.LDR")" >/dev/null
    local started=$SECONDS
    LANG=ru_RU.UTF-8 TOUCHFLASH_CHECK_DIR=$(winepath -w "$out") \
        TOUCHFLASH_CHECK_FILE=$(winepath -w "$out/fw-1.30.LDR") \
        TOUCHFLASH_SIM_CONFIG=$(winepath -w "$out/controller.conf") \
        timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" \
        wine "$copy/touchflash.exe" >"$out/output.txt" 2>&1 || status=$?
    wineserver -w 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    echo "window check: touchflash.exe ran $((SECONDS - started)) s under wine, exit status $status"
    sed 's/^/  /' "$out/steps.txt" 2>/dev/null || true
    window_judge_check "$out" "$copy" "$status"
}

# What the check's run must have shown, step by step.
window_judge_check() {
    local out=$1 copy=$2 status=$3 failed=0
    expect_step() {
        if ! grep -q "$2" <<<"$(grep "^$1: " "$out/steps.txt" 2>/dev/null)"; then
            echo "window check FAILED: no step \"$1\" showing \"$2\"" >&2
            failed=1
        fi
    }
    expect_step announced 'Контроллер "'
    expect_step updating ' / '
    expect_step updated 'версии 1\.30'
    expect_step resetting 'перезапускается'
    expect_step 'announced again' 'Контроллер "'
    expect_step closing 'Версия'
    if [ "$(cut -d: -f1 "$out/steps.txt" 2>/dev/null | tr '\n' ,)" \
        != "started,announced,updating,updated,resetting,announced again,closing," ]; then
        echo "window check FAILED: the steps came in another order or more than once" >&2
        failed=1
    fi
    if ! grep -q '1\.30' "$out/log.txt" 2>/dev/null; then
        echo "window check FAILED: the window's log does not show version 1.30" >&2
        failed=1
    fi
    if [ "$status" -ne 0 ]; then
        echo "window check FAILED: exit status $status (124: it did not end in 120 s)" >&2
        failed=1
    fi
    # The close saves the settings beside the program, whose folder the
    # check's copy may write: after the close was asked for, not only at a
    # language switch or a choice before it.
    if [ ! -s "$copy/touchflash.ini" ]; then
        echo "window check FAILED: no settings saved in $copy/touchflash.ini" >&2
        failed=1
    elif [ "$copy/touchflash.ini" -ot "$out/steps.txt" ]; then
        echo "window check FAILED: the settings were not saved by the close" \
            "($copy/touchflash.ini is older than the close's step)" >&2
        failed=1
    fi
    for picture in 1-announced 2-updating 3-updated 4-reset; do
        [ -s "$out/$picture.png" ] || { echo "window check FAILED: no $picture.png" >&2; failed=1; }
    done
    [ "$failed" -eq 0 ] && echo "window check passed: $out" >&2
    return "$failed"
}

# scripts/build-windows's options of the window:
#   --window   touchflash.exe with what it needs, in the zip too, and the
#              installer build-windows/touchflash-<version>-windows-x86_64-setup.exe
#   --check    then the window's check under wine (a release step, not CI)
build_windows_window() {
    local window=no check=no arg
    for arg in "$@"; do
        case $arg in
            --window) window=yes ;;
            --check) check=yes ;;
            *) echo "Unknown option: $arg" >&2; exit 2 ;;
        esac
    done
    if [ "$check" = yes ] && [ "$window" = no ]; then
        echo "--check checks the window: give --window too" >&2
        exit 2
    fi
    local extra=$WINDOWS_BUILD_DIR/zip-extra build=$WINDOWS_BUILD_DIR/window
    rm -rf "$extra"
    [ "$window" = yes ] || return 0
    install_missing_packages "${WINDOW_PACKAGES[@]}"
    # A build of its own: the window links Qt's DLLs and so the C++ run-time
    # they use as DLLs too, where touchflash-cli.exe is one static file.
    window_build_program "$build" "$TOP/cmake/mingw-w64-x86_64.cmake" \
        -DTOUCHFLASH_WINDOWS_LIBRARIES="$WIN_CACHE" -DTOUCHFLASH_WINDOW=ON \
        -DBUILD_TESTING=OFF -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS=
    window_gather_program "$build/bin/touchflash.exe" "$extra"
    # The user's documents as the Linux package has them, beside the program
    # (F1 opens docs\user-guide.md there).
    mkdir -p "$extra/docs/screenshots"
    cp "$TOP/docs/user-guide.md" "$TOP/docs/command-line.md" "$extra/docs/"
    cp "$TOP"/docs/screenshots/*.png "$extra/docs/screenshots/"

    # The installer holds what the zip holds.
    local version name
    version=$(windows_version)
    name=touchflash-$version-windows-x86_64
    make_windows_zip >/dev/null
    # An older version's installer goes, as its zip does.
    rm -f "$WINDOWS_BUILD_DIR"/touchflash-*-windows-x86_64-setup.exe
    window_make_installer "$WINDOWS_BUILD_DIR/zip/$name" "$version" \
        "$WINDOWS_BUILD_DIR/$name-setup.exe"
    echo "$WINDOWS_BUILD_DIR/$name-setup.exe ($(stat -c %s "$WINDOWS_BUILD_DIR/$name-setup.exe") bytes)"
    if [ "$check" = yes ]; then
        window_release_check "$WINDOWS_BUILD_DIR/zip/$name" "$build"
    fi
}
