#!/usr/bin/env bash
# The window program's own options answer without a window: with no display
# at all, --help and --version print and exit 0, an unknown option prints the
# usage to standard error and exits 2.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}
# Nothing to show a window on: a window would end the program otherwise.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C LANG=C "$program" "$@" \
        >"$work/out" 2>"$work/err"
}

run --help
[ $? -eq 0 ] || fail "--help exit code"
grep -q '^Usage: touchflash \[FILE.LDR\]$' "$work/out" || fail "--help: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "--help wrote errors: $(cat "$work/err")"

run --version
[ $? -eq 0 ] || fail "--version exit code"
grep -qx 'touchflash [0-9]\+\.[0-9]\+' "$work/out" || fail "--version: $(cat "$work/out")"

run --no-such-option
[ $? -eq 2 ] || fail "unknown option exit code"
[ ! -s "$work/out" ] || fail "unknown option wrote to standard output"
grep -q '^Usage: touchflash \[FILE.LDR\]$' "$work/err" || fail "no usage on standard error"

env -u DISPLAY -u QT_QPA_PLATFORM LC_ALL=ru_RU.UTF-8 "$program" --help >"$work/out" 2>&1
grep -q '^Вызов: touchflash \[ФАЙЛ.LDR\]$' "$work/out" || fail "Russian help: $(cat "$work/out")"
echo "ok"
