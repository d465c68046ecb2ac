# ./scripts/test --windows: the Windows build's test programs under wine, then
# the command line's process tests (a Linux program, built in build/) against
# touchflash-cli.exe under wine. Sourced by scripts/test, not run.

source "$TOP/scripts/lib/windows-build.sh"

run_windows_tests() {
    local jobs=$(( 3 * $(nproc) ))
    if [ "$jobs" -gt 32 ]; then
        jobs=32
    fi
    install_missing_packages "${WINDOWS_PACKAGES[@]}" "${PACKAGES[@]}"
    make_windows_deps
    build_windows_cli ON
    start_wine
    trap stop_wine EXIT
    # Now and then a wine process never ends (about one start in a few
    # hundred here, whatever the program): such an entry runs out its time and
    # is run again, up to three times in all; a real failure fails each time.
    ctest --test-dir "$WINDOWS_BUILD_DIR" --output-on-failure -j "$jobs" --repeat until-pass:3
    # The process tests are the Linux suite's own, started against the
    # Windows program through scripts/lib/wine-run (TOUCHFLASH_WINDOWS_CLI).
    configure_and_build "$BUILD_DIR" \
        -DTOUCHFLASH_WINDOWS_CLI="$WINDOWS_BUILD_DIR/tests/touchflash-cli.exe"
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" -L windows --repeat until-pass:3
}
