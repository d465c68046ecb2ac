#!/usr/bin/env bash
# touchflash-cli.exe under wine for the process tests: the Windows build's
# program (TOUCHFLASH_WINDOWS_CLI), beside the virtual controller's stand-in
# HID.DLL and SETUPAPI.DLL. Wine prefers its own setupapi over one in the
# program's folder unless told; the program itself has no test-only path.
export WINEDLLOVERRIDES=setupapi=n,b
exec "$(dirname "$0")/../../scripts/lib/wine-run" "$TOUCHFLASH_WINDOWS_CLI" "$@"
