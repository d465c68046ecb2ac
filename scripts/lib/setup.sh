# Shared set-up of scripts/test and scripts/run: install what is missing,
# configure and build. Sourced, not run.

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$TOP/build}

# minisign: the tests sign files with the tool that signs releases.
# postgresql: the line's server, a private cluster for the tests.
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-translations-l10n
          libhidapi-dev libhidapi-hidraw0 libsqlite3-dev libsodium-dev libgtest-dev libgmock-dev
          xvfb xauth dpkg-dev lintian desktop-file-utils appstream
          umockdev libumockdev-dev gir1.2-umockdev-1.0 minisign libpq-dev postgresql)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! as_root apt-get install -y -qq "${missing[@]}" >/dev/null; then
        as_root apt-get update -qq >/dev/null
        as_root apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

configure_and_build() {
    local build_dir=$1; shift
    if [ ! -f "$build_dir/build.ninja" ]; then
        cmake -S "$TOP" -B "$build_dir" -G Ninja "$@" >/dev/null
    elif [ $# -gt 0 ]; then
        cmake "$build_dir" "$@" >/dev/null
    fi
    cmake --build "$build_dir"
}

# A private PostgreSQL cluster in a new temporary folder, for the tests or
# the demo (scripts/lib/line-server): its address in LINE_SERVER, stopped
# and removed by stop_line_server (call it from a trap).
LINE_SERVER_DIR=
start_line_server() {
    LINE_SERVER_DIR=$(mktemp -d /tmp/touchflash-line-server.XXXXXX)
    # The cluster's owner (as root: the user postgres) must reach its folder.
    chmod 755 "$LINE_SERVER_DIR"
    LINE_SERVER=$("$TOP/scripts/lib/line-server" start "$LINE_SERVER_DIR/cluster")
}
stop_line_server() {
    [ -n "$LINE_SERVER_DIR" ] || return 0
    "$TOP/scripts/lib/line-server" stop "$LINE_SERVER_DIR/cluster" immediate || true
    rm -rf "$LINE_SERVER_DIR"
    LINE_SERVER_DIR=
}

# The demo's virtual controller (format: sim/README.md): application 1.20 on
# serial 20150001 over boot loader 1.05, back 300 ms after a reset. Lines of
# a script's own follow it.
demo_controller_lines() {
    cat <<'CONF'
start_mode = app
app.name = QOR-ZUMEK-APPL
app.app_version = 120
app.serial_number = 20150001
app.boot_version = 105
app.product_code = 1
app.type_code = 2
boot.name = QOR-ZUMEK-BOOT
boot.app_version = 0
boot.serial_number = 20150001
boot.boot_version = 105
boot.product_code = 1
boot.type_code = 2
restart_ms = 300
idle_start_ms = 500
CONF
}
