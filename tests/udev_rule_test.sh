#!/usr/bin/env bash
# The udev rule grants the user at the seat the bridge's hidraw interface and
# nothing more: no raw USB access, no mode or group for everyone. The opt-in
# group rule for stations without a seat gives that interface to the group
# "touchflash" alone. Every rule line must be well formed: comma-separated
# KEY{attribute} operator "value" pairs, as udev reads them.
#   udev_rule_test.sh <rules file> <group rules example>
set -euo pipefail
rules=${1:?usage: udev_rule_test.sh <rules file> <group rules example>}
group_rules=${2:?usage: udev_rule_test.sh <rules file> <group rules example>}

failed=0
complain() {
    echo "$*" >&2
    failed=1
}

# One key, an optional {attribute}, an operator and a quoted value.
pair='^[A-Z_]+(\{[^{}"]+\})?(==|!=|\+=|-=|:=|=)"[^"]*"$'

# check_rules <file> <forbidden pattern> <needed pair>...
check_rules() {
    local file=$1 forbidden=$2
    shift 2
    local rule_count=0 line token
    while IFS= read -r line; do
        case $line in '' | '#'*) continue ;; esac
        rule_count=$((rule_count + 1))
        IFS=',' read -ra tokens <<<"$line"
        for token in "${tokens[@]}"; do
            token=${token#"${token%%[![:space:]]*}"}
            token=${token%"${token##*[![:space:]]}"}
            [[ $token =~ $pair ]] || complain "$file: not a udev key and value: '$token' in: $line"
        done
        for needed in 'SUBSYSTEM=="hidraw"' 'ATTRS{idVendor}=="ffff"' 'ATTRS{idProduct}=="2015"' "$@"; do
            [[ $line == *"$needed"* ]] || complain "$file: rule without $needed: $line"
        done
        if [[ $line =~ $forbidden ]]; then
            complain "$file: rule that opens the device beyond its users: $line"
        fi
    done <"$file"
    [ "$rule_count" -eq 1 ] || complain "$file: expected one rule, found $rule_count"
}

# The installed rule: the seat's user only.
check_rules "$rules" 'MODE|GROUP|OWNER' 'TAG+="uaccess"'
# The group rule: owner and group read and write, nothing for others, no owner.
check_rules "$group_rules" 'OWNER|TAG|MODE="0?[0-7]*[1-7]"' 'GROUP="touchflash"' 'MODE="0660"'

# The files own that they are there: the installed rule says where the package
# puts it and names the group rule, and the group rule how to install it.
grep -q '/usr/lib/udev/rules.d/70-touchflash.rules' "$rules" \
    || complain "$rules: its comment does not say where the package installs it"
grep -q "$(basename "$group_rules")" "$rules" || complain "$rules: its comment omits the group rule"
grep -q 'groupadd --system touchflash' "$group_rules" \
    || complain "$group_rules: its comment does not say how to make the group"
exit $failed
