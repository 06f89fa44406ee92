#!/bin/bash
# Writes what one build of zedo-cli makes of every JSON input of the repository, so that two builds can be
# compared byte for byte (diff -r OUT_A OUT_B): json-canon in every writer style over every *.json file, the fuzz
# corpora and any extra files given, and xlsx-dump of every workbook followed by json-canon of that dump.
# Failures are kept too: each output holds the exit status and the error text.
#   bench/json/canon_outputs.sh ZEDO_CLI OUT_DIR [EXTRA_INPUT...]
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 ZEDO_CLI OUT_DIR [EXTRA_INPUT...]" >&2
    exit 2
fi
cli=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
repo=$(cd "$(dirname "$0")/../.." && pwd)
styles="canonical canonical-ascii atomic-json sorted-unicode indented indented-sorted"
mkdir -p "$out"

# One output file per input and style: the status, the standard error and the standard output.
canon() {
    local input=$1 name=$2 style
    for style in $styles; do
        {
            "$cli" json-canon --style "$style" "$input" 2>"$out/$name.$style.err"
            echo "status $?"
            cat "$out/$name.$style.err"
        } >"$out/$name.$style" 2>&1
        rm -f "$out/$name.$style.err"
    done
}

dump() {
    local input=$1 name=$2
    "$cli" xlsx-dump "$input" >"$out/$name.dump.json" 2>"$out/$name.dump.err"
    echo "status $?" >>"$out/$name.dump.err"
    styles=canonical canon "$out/$name.dump.json" "$name.dump"
}

export -f canon dump
export cli out styles
cd "$repo"
{
    find . \( -path ./build -o -path ./.git \) -prune -o -type f -name '*.json' -print
    find tests/fuzz/corpus -type f
} | sort -u | sed 's|^\./||' | while read -r input; do
    printf '%s\0%s\0' "$input" "$(echo "$input" | tr '/' '%')"
done | xargs -0 -n 2 -P "${ZEDO_JOBS:-4}" bash -c 'canon "$0" "$1"'
for extra in "$@"; do
    canon "$(realpath "$extra")" "extra%$(basename "$extra")"
done
find . \( -path ./build -o -path ./.git \) -prune -o -type f -name '*.xlsx' -print | sort | sed 's|^\./||' |
    while read -r input; do
        printf '%s\0%s\0' "$input" "$(echo "$input" | tr '/' '%')"
    done | xargs -0 -n 2 -P "${ZEDO_JOBS:-4}" bash -c 'dump "$0" "$1"'
echo "$(find "$out" -type f | wc -l) outputs in $out"
