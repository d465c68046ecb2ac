# ./scripts/test --windows: the Windows build's test programs under wine, then
# the command line's process tests (a Linux program, built in build/) against
# touchflash-cli.exe under wine. Sourced by scripts/test, not run.

source "$TOP/scripts/lib/windows-build.sh"

run_windows_tests() {
    local jobs=$(( 3 * $(nproc) ))
    [ "$jobs" -gt 32 ] && jobs=32
    install_missing_packages "${WINDOWS_PACKAGES[@]}" "${PACKAGES[@]}"
    make_windows_deps
    build_windows_cli ON
    start_wine
    trap stop_wine EXIT
    ctest --test-dir "$WINDOWS_BUILD_DIR" --output-on-failure -j "$jobs"
    # The process tests are the Linux suite's own, started against the
    # Windows program through scripts/lib/wine-run (TOUCHFLASH_WINDOWS_CLI).
    configure_and_build "$BUILD_DIR" \
        -DTOUCHFLASH_WINDOWS_CLI="$WINDOWS_BUILD_DIR/tests/touchflash-cli.exe"
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" -L windows
}
