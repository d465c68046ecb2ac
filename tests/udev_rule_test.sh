#!/usr/bin/env bash
# The udev rule grants the user at the seat the bridge's hidraw interface and
# nothing more: no raw USB access, no mode or group for everyone.
#   udev_rule_test.sh <rules file>
set -euo pipefail
rules=${1:?usage: udev_rule_test.sh <rules file>}

failed=0
rule_count=0
while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    rule_count=$((rule_count + 1))
    for needed in 'SUBSYSTEM=="hidraw"' 'ATTRS{idVendor}=="ffff"' 'ATTRS{idProduct}=="2015"' \
                  'TAG+="uaccess"'; do
        if [[ $line != *"$needed"* ]]; then
            echo "rule without $needed: $line" >&2
            failed=1
        fi
    done
    if [[ $line == *MODE* || $line == *GROUP* || $line == *OWNER* ]]; then
        echo "rule that opens the device beyond the seat's user: $line" >&2
        failed=1
    fi
done <"$rules"

if [ "$rule_count" -ne 1 ]; then
    echo "expected one rule, found $rule_count" >&2
    failed=1
fi
exit $failed
