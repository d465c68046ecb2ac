#!/usr/bin/env bash
# Runs the built program on a virtual X display with the virtual controller in
# place of the HID library, from a copy of its folder so that the settings file
# is its own; replaces the program's file as a rebuild would, asks it to close
# after a few seconds (SIGTERM, which the program turns into a normal close)
# and checks the settings it wrote on the way out, into its own file.
# Usage: smoke_test.sh <program> <virtual controller folder>
set -euo pipefail

program=$1
sim_folder=$2

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/touchflash"

# The real display platform, not the test suite's offscreen one.
unset QT_QPA_PLATFORM
export LD_LIBRARY_PATH="$sim_folder${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

status=0
xvfb-run -a bash -c '
    "$1" & pid=$!
    sleep 3
    cp "$1" "$1.new" && mv -f "$1.new" "$1"
    kill -TERM "$pid"
    wait "$pid"
' run "$work/touchflash" >"$work/output.txt" 2>&1 || status=$?

if [ "$status" -ne 0 ]; then
    echo "the program ended with status $status"
    cat "$work/output.txt"
    exit 1
fi

ini="$work/touchflash.ini"
if ls "$work" | grep -q deleted; then
    echo "settings written under the replaced program's name:"
    ls "$work"
    exit 1
fi
if [ ! -f "$ini" ]; then
    echo "no settings file was written"
    cat "$work/output.txt"
    exit 1
fi

keys=$(sed -n '/^\[MainSettings\]/,/^\[/p' "$ini" | grep -o '^[A-Za-z]*=' | tr -d '=' | tr '\n' ' ')
expected="MainTop MainLeft ActivePage Lang Log Debug MainWidth MainHeight "
if [ "$keys" != "$expected" ]; then
    echo "settings keys: '$keys', expected '$expected'"
    cat "$ini"
    exit 1
fi
echo "settings written:"
cat "$ini"
