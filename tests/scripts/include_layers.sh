#!/bin/bash
# The layers, checked: every quoted include of a file under core/, platform/
# or programs/ must follow an arrow of the table in the README's layout
# section (a file may always include its own layer). Prints each arrow the
# table does not allow and fails. Usage: include_layers.sh [BUILD_DIR [TREE]]
# (TREE: the source tree to check, by default the one holding this script).
# tools: sed grep tr find sort
set -u
root=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
readme=$root/README.md

patterns=()
allowed=()
while IFS= read -r row; do
    mapfile -t cells < <(grep -o '`[^`]*`' <<<"$row" | tr -d '`')
    patterns+=("${cells[0]}")
    allowed+=(" ${cells[*]:1} ")
done < <(sed -n '/^## Layout$/,/^## /p' "$readme" | grep '^| `')
if [ ${#patterns[@]} -eq 0 ]; then
    echo "no layer table in the layout section of $readme" >&2
    exit 1
fi

# The row of a path: the first whose pattern matches (a pattern ending in /
# is a folder and everything below it).
layer_of() {
    local i glob
    for i in "${!patterns[@]}"; do
        glob=${patterns[$i]}
        [[ $glob == */ ]] && glob+='*'
        # shellcheck disable=SC2053  # the pattern is a glob on purpose
        if [[ $1 == $glob ]]; then
            echo "$i"
            return
        fi
    done
    echo -1
}

errors=0
cd "$root" || exit 1
while IFS= read -r file; do
    from=$(layer_of "$file")
    if [ "$from" -lt 0 ]; then
        echo "$file: in no layer of the table"
        errors=$((errors + 1))
        continue
    fi
    while IFS=: read -r line target; do
        to=$(layer_of "$target")
        [ "$to" -eq "$from" ] && continue
        if [ "$to" -lt 0 ]; then
            echo "$file:$line: includes \"$target\", which is in no layer of the table"
            errors=$((errors + 1))
        elif [[ ${allowed[$from]} != *" ${patterns[$to]} "* ]]; then
            echo "$file:$line: includes \"$target\": ${patterns[$from]} may not include ${patterns[$to]}"
            errors=$((errors + 1))
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find core platform programs -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$errors" -gt 0 ]; then
    echo "$errors include(s) against the layer table" >&2
    exit 1
fi
echo "includes follow the layer table (${#patterns[@]} layers)"
