#!/usr/bin/env bash
# Starts touchflash against the virtual controller instead of a real bridge.
#   scripts/lib/run-virtual.sh <build_dir>
#
# Prepares <build_dir>/virtual/: the controller's configuration (kept when it
# exists, so local edits survive), its state file (written by the virtual
# controller; the next run continues from it) and firmware/ with sample
# ".LDR" files. Delete <build_dir>/virtual/state.txt to start again from a
# controller running application 1.20.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

build_dir=$(cd "${1:?usage: run-virtual.sh <build_dir>}" && pwd)
virtual_dir="$build_dir/virtual"
firmware_dir="$virtual_dir/firmware"
config="$virtual_dir/controller.conf"
make_ldr="$build_dir/sim/make_ldr"
program="$build_dir/bin/touchflash"
settings="$build_dir/bin/touchflash.ini"

for needed in "$make_ldr" "$program" "$build_dir/sim/libhidapi-hidraw.so.0"; do
    if [ ! -e "$needed" ]; then
        echo "run-virtual: $needed is missing; build first" >&2
        exit 1
    fi
done

mkdir -p "$firmware_dir"

if [ ! -f "$config" ]; then
    {
        echo "# Virtual controller of the demo (format: sim/README.md)."
        echo "state_file = state.txt"
        demo_controller_lines
        cat <<'CONF'
answer_empty_polls = 0
answer_ms = 0
CONF
    } >"$config"
fi

# Sample firmware for the controller above (product 1, type 2, version 1.20).
"$make_ldr" --version 1.30 --size 4096 "$firmware_dir/newer-1.30.LDR"
"$make_ldr" --version 1.20 --size 4096 "$firmware_dir/same-1.20.LDR"
"$make_ldr" --version 1.10 --size 4096 "$firmware_dir/older-1.10.LDR"
"$make_ldr" --version 1.30 --size 4096 --product 9 "$firmware_dir/wrong-product-1.30.LDR"
"$make_ldr" --version 1.30 --size 4096 --corrupt "$firmware_dir/corrupt-1.30.LDR"

# Section [DirectoryProg], key PROG: the firmware file the dialog starts from.
# Names are compared without regard to case, as the program reads them; a
# PROG that has a value is left alone, and no other line is touched.
ends_with_newline() {
    [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = "0a" ]
}
ensure_firmware_path() {
    local file=$1 path=$2 where
    if [ ! -f "$file" ]; then
        printf '[DirectoryProg]\nPROG=%s\n' "$path" >"$file"
        return
    fi
    where=$(awk '
        function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
        {
            line = $0; sub(/\r$/, "", line); t = trim(line)
            if (t ~ /^\[.*\]$/) {
                in_section = tolower(trim(substr(t, 2, length(t) - 2))) == "directoryprog"
                if (in_section && !header) header = NR
                next
            }
            if (in_section && !key && index(t, "=") > 0 &&
                tolower(trim(substr(t, 1, index(t, "=") - 1))) == "prog") {
                key = NR
                value = trim(substr(t, index(t, "=") + 1))
            }
        }
        END {
            if (key && value != "" && value != "\"\"") print "set"
            else if (key) print "empty " key
            else if (header) print "section " header
            else print "none"
        }' "$file")
    local eol=$'\n'
    if head -n 1 "$file" | grep -q $'\r$'; then eol=$'\r\n'; fi
    case $where in
        set) ;;
        empty* | section*)
            local line=${where#* } temporary="$file.tmp.$$"
            awk -v n="$line" -v mode="${where%% *}" -v entry="PROG=$path" -v eol="$eol" '
                NR == n && mode == "empty" { printf "%s%s", entry, eol; next }
                { print }
                NR == n && mode == "section" { printf "%s%s", entry, eol }
            ' "$file" >"$temporary"
            # awk ends the last line; put back a missing final line end as it was.
            if ! ends_with_newline "$file"; then truncate -s -1 "$temporary"; fi
            mv "$temporary" "$file"
            ;;
        none)
            if [ -s "$file" ] && ! ends_with_newline "$file"; then
                printf '%s' "$eol" >>"$file"
            fi
            printf '[DirectoryProg]%sPROG=%s%s' "$eol" "$path" "$eol" >>"$file"
            ;;
    esac
}
ensure_firmware_path "$settings" "$firmware_dir/newer-1.30.LDR"

export LD_LIBRARY_PATH="$build_dir/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export TOUCHFLASH_SIM_CONFIG="$config"
exec "$program"
