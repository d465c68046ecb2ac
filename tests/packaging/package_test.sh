#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks it as a user of
# it would: its files, lintian, the desktop entry, the AppStream metainfo;
# then unpacks it and starts the unpacked program offscreen against the
# virtual controller, from a read-only folder and with a scratch home, as an
# ordinary user. The program must announce the controller and, on close,
# save its settings into the per-user file.
# Usage: package_test.sh <build folder> <virtual controller folder> <bench agent>
set -euo pipefail

build=$1
sim_folder=$2
agent=$3

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli setpriv; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done
if [ ! -f "$agent" ]; then
    echo "the program agent $agent is missing (a build without benchmarks?)"
    exit 1
fi

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
fail() {
    echo "FAILED: $*"
    exit 1
}

# Under the umask Debian 13 gives its users: the package's modes must not
# follow it.
(umask 0002 && cpack --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/touchflash_*.deb)
echo "package: $(basename "$deb")"

# The files, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files.txt"
sort >"$work/expected.txt" <<'FILES'
./usr/bin/touchflash
./usr/bin/touchflash-cli
./usr/lib/udev/rules.d/70-touchflash.rules
./usr/share/applications/touchflash.desktop
./usr/share/doc/touchflash/README.md
./usr/share/doc/touchflash/changelog.gz
./usr/share/doc/touchflash/copyright
./usr/share/doc/touchflash/docs/command-line.md
./usr/share/doc/touchflash/docs/screenshots/no-controller-ru.png
./usr/share/doc/touchflash/docs/screenshots/update-en.png
./usr/share/doc/touchflash/docs/screenshots/updated-en.png
./usr/share/doc/touchflash/docs/screenshots/window-ru.png
./usr/share/doc/touchflash/docs/user-guide.md
./usr/share/doc/touchflash/examples/71-touchflash-group.rules.example
./usr/share/icons/hicolor/128x128/apps/touchflash.png
./usr/share/icons/hicolor/16x16/apps/touchflash.png
./usr/share/icons/hicolor/24x24/apps/touchflash.png
./usr/share/icons/hicolor/256x256/apps/touchflash.png
./usr/share/icons/hicolor/32x32/apps/touchflash.png
./usr/share/icons/hicolor/48x48/apps/touchflash.png
./usr/share/icons/hicolor/64x64/apps/touchflash.png
./usr/share/icons/hicolor/scalable/apps/touchflash.svg
./usr/share/man/man1/touchflash-cli.1.gz
./usr/share/man/man1/touchflash.1.gz
./usr/share/metainfo/org.example.touchflash.metainfo.xml
./usr/share/mime/packages/touchflash.xml
FILES
diff -u "$work/expected.txt" "$work/files.txt" || fail "file list"

# Folders and programs 0755, other files 0644, all root's; the same for the
# control files (the maintainer scripts are programs).
modes() {
    awk '{ name = $6; sub(/\/$/, "", name)
           want = ($1 ~ /^d/ || name ~ /^\.\/usr\/bin\// || name ~ /^\.\/(postinst|postrm)$/) \
               ? "rwxr-xr-x" : "rw-r--r--"
           if (substr($1, 2) != want || $2 != "root/root") print $1, $2, $6 }'
}
bad_modes=$(dpkg-deb -c "$deb" | modes)
[ -z "$bad_modes" ] || fail "modes of the package's files:"$'\n'"$bad_modes"
bad_modes=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - | modes)
[ -z "$bad_modes" ] || fail "modes of the control files:"$'\n'"$bad_modes"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The Qt packages by the names this release gives them (Debian 13 calls
# the core one libqt6core6t64): whichever package holds the library.
qt_packages=()
for library in libQt6Core.so.6 libQt6DBus.so.6 libQt6Gui.so.6 libQt6Widgets.so.6; do
    owner=$(dpkg-query -S "*/$library" | head -n 1) || fail "no package holds $library"
    qt_packages+=("${owner%%[:,]*}")
done
for needed in libhidapi-hidraw0 libsqlite3-0 libsodium23 "${qt_packages[@]}"; do
    grep -Eq "(^|[ ,])$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done
dpkg-deb -f "$deb" Description | grep -q 'Russian or English; touchflash-cli does the same' \
    || fail "the description lost its semicolon"
dpkg-deb -I "$deb" postinst | grep -q 'udevadm trigger --subsystem-match=hidraw' \
    || fail "postinst does not retrigger hidraw devices"

lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian"

dpkg-deb -x "$deb" "$work/root"
# MIT, as the source tree's LICENSE and the About box say.
grep -qx 'License: MIT' "$work/root/usr/share/doc/touchflash/copyright" \
    || fail "the copyright file names no MIT licence"
desktop-file-validate "$work/root/usr/share/applications/touchflash.desktop" \
    || fail "desktop-file-validate"
# AppStream 1.0 wants the file named after the component's id.
metainfo=$(cd "$work/root/usr/share/metainfo" && echo *.metainfo.xml)
id=$(sed -n 's|^ *<id>\(.*\)</id> *$|\1|p' "$work/root/usr/share/metainfo/$metainfo")
[ "$metainfo" = "$id.metainfo.xml" ] || fail "metainfo $metainfo is not named after its id '$id'"
# "Open with" for .LDR files: the entry takes one file and names the type the
# package registers, whose glob covers .LDR and .ldr.
desktop="$work/root/usr/share/applications/touchflash.desktop"
grep -qx 'Exec=touchflash %f' "$desktop" || fail "the desktop entry takes no file"
grep -qx 'MimeType=application/x-touchflash-ldr;' "$desktop" || fail "the desktop entry names no type"
mime="$work/root/usr/share/mime/packages/touchflash.xml"
grep -q '<mime-type type="application/x-touchflash-ldr">' "$mime" || fail "MIME type"
grep -q '<glob pattern="\*.ldr"/>' "$mime" || fail "MIME glob"
if command -v update-mime-database >/dev/null 2>&1; then
    cp -r "$work/root/usr/share/mime" "$work/mime"
    chmod -R u+w "$work/mime"
    update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database"
    grep -q 'application/x-touchflash-ldr:\*\.ldr' "$work/mime/globs" || fail "the type's globs"
fi
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$metainfo" \
    || fail "appstreamcli"
for size in 16 24 32 48 64 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/touchflash.png"
    # Width and height stand in the PNG header at bytes 16 to 23.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "icon $size is ${width}x$height"
done
# The project's own domain in the id, the homepage and the Maintainer field
# alike (the id is that domain reversed).
domain=$(tr '.' '\n' <<<"$id" | tac | paste -sd.)
grep -q "<url type=\"homepage\">https://$domain</url>" "$work/root/usr/share/metainfo/$metainfo" \
    || fail "the homepage is not under $domain"
dpkg-deb -f "$deb" Maintainer | grep -q "@$domain>\$" || fail "the Maintainer is not under $domain"
[ "$(grep -c '<screenshot' "$work/root/usr/share/metainfo/$metainfo")" -ge 2 ] \
    || fail "the metainfo shows no screenshots"

# The user's documents: every relative link of the installed ones leads to an
# installed file, but for the developer's guide, which the package leaves out.
doc="$work/root/usr/share/doc/touchflash"
for page in README.md docs/user-guide.md docs/command-line.md; do
    links=$(grep -o '](\([^)#:]*\)[)#]' "$doc/$page" | sed 's/^](//; s/[)#]$//' | sort -u)
    [ -n "$links" ] || fail "$page links to nothing"
    for link in $links; do
        target=$(realpath -m "$(dirname "$doc/$page")/$link")
        if [ "$target" = "$(realpath -m "$doc/docs/developing.md")" ]; then
            [ ! -e "$target" ] || fail "the developer's guide is installed"
            continue
        fi
        [ -f "$target" ] || fail "$page links to $link, which is not installed"
    done
done
grep -q '70-touchflash.rules' "$doc/README.md" || fail "the README does not name the udev rule"
grep -q 'GROUP="touchflash"' "$doc/examples/71-touchflash-group.rules.example" \
    || fail "the group rule example"
[ ! -e "$work/root/usr/lib/udev/rules.d/71-touchflash-group.rules" ] \
    || fail "the group rule is installed as a rule"

# The manual pages: their sections in order, and what each must name.
# sections <page> prints its .SH headings one a line.
sections() {
    zcat "$work/root/usr/share/man/man1/$1.1.gz" | sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' | paste -sd,
}
zcat "$work/root/usr/share/man/man1/touchflash.1.gz" | grep -q '^\.TH TOUCHFLASH 1' \
    || fail "manual page"
zcat "$work/root/usr/share/man/man1/touchflash-cli.1.gz" | grep -q '^\.TH TOUCHFLASH-CLI 1' \
    || fail "manual page of the command line"
want="NAME,SYNOPSIS,DESCRIPTION,OPTIONS,KEYBOARD,UPDATE HISTORY,ENVIRONMENT,FILES,DIAGNOSTICS,SEE ALSO"
[ "$(sections touchflash)" = "$want" ] || fail "touchflash(1) sections: $(sections touchflash)"
want="NAME,SYNOPSIS,DESCRIPTION,COMMANDS,OPTIONS,SIGNED FIRMWARE,EXIT STATUS,ENVIRONMENT,FILES,SEE ALSO"
[ "$(sections touchflash-cli)" = "$want" ] || fail "touchflash-cli(1) sections: $(sections touchflash-cli)"
# section <page> <name> prints that section's text.
section() {
    zcat "$work/root/usr/share/man/man1/$1.1.gz" | awk -v name="$2" \
        '/^\.SH/ { inside = ($0 == ".SH " name) ; next } inside'
}
for variable in TOUCHFLASH_HISTORY XDG_STATE_HOME XDG_CONFIG_HOME; do
    section touchflash ENVIRONMENT | grep -q "^\.B $variable\$" \
        || fail "touchflash(1) ENVIRONMENT omits $variable"
done
section touchflash 'SEE ALSO' | grep -q '^\.BR touchflash\\-cli (1)' \
    || fail "touchflash(1) SEE ALSO omits touchflash-cli(1)"
section touchflash-cli 'SEE ALSO' | grep -q '^\.BR touchflash (1)' \
    || fail "touchflash-cli(1) SEE ALSO omits touchflash(1)"
for file in touchflash.ini history.sqlite 70-touchflash.rules; do
    section touchflash FILES | grep -q "$file" || fail "touchflash(1) FILES omits $file"
done

# The unpacked program, from a folder its user cannot write to, as an
# ordinary user (root may write anywhere).
home="$work/home"
mkdir -p "$home"
chmod -R a-w "$work/root/usr/bin"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
# The build folder may lie where that user cannot reach: the virtual
# controller and the agent go into the scratch folder.
mkdir -p "$work/lib"
cp "$sim_folder/libhidapi-hidraw.so.0" "$agent" "$work/lib/"
report="$home/report.txt"
(
    cd "$home"
    exec env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen \
        LD_LIBRARY_PATH="$work/lib" LD_PRELOAD="$work/lib/$(basename "$agent")" \
        TOUCHFLASH_BENCH_REPORT="$report" \
        "${as_user[@]}" "$work/root/usr/bin/touchflash"
) >"$work/output.txt" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
    grep -q '^announced_ns=' "$report" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
announced=yes
grep -q '^announced_ns=' "$report" 2>/dev/null || announced=no
kill -TERM "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
if [ "$announced" != yes ] || [ "$status" -ne 0 ]; then
    cat "$work/output.txt" "$report" 2>/dev/null || true
    fail "the unpacked program: announced=$announced, exit status $status"
fi
echo "controller announced"

# The command line from the package, against the same virtual controller.
cli_output=$(cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" LD_LIBRARY_PATH="$work/lib" \
    "${as_user[@]}" "$work/root/usr/bin/touchflash-cli" info --lang en) \
    || fail "touchflash-cli info: $cli_output"
grep -q '^Controller          "QOR-ZUMEK-BOOT"$' <<<"$cli_output" \
    || fail "touchflash-cli info: $cli_output"
echo "touchflash-cli info read the controller"

ini="$home/.config/touchflash/touchflash.ini"
[ -f "$ini" ] || { ls -laR "$home"; fail "no per-user settings file"; }
[ ! -e "$work/root/usr/bin/touchflash.ini" ] || fail "settings written beside the program"
keys=$(sed -n '/^\[MainSettings\]/,/^\[/p' "$ini" | grep -o '^[A-Za-z]*=' | tr -d '=' | tr '\n' ' ')
[ "$keys" = "MainTop MainLeft ActivePage Lang Log Debug MainWidth MainHeight " ] || { cat "$ini"; fail "keys: $keys"; }
echo "settings saved in the per-user file:"
cat "$ini"
