#!/bin/bash
# Writes what one build of zedo-cli makes of every workbook of the repository through the cell records, so that two
# builds can be compared byte for byte (diff -r OUT_A OUT_B): xlsx-dump of every workbook (fixtures, content, the
# pages' corpus, the fuzz corpus), xlsx-rules of every rule list of the fuzz corpus against every workbook,
# ms-diff-score over the MS spreadsheet fixtures, and office-score (JSON and --texts) of every answer of the
# pages' corpus. Each EXTRA_DIR adds its *.xlsx files to every workbook loop, its *.json rule lists to the
# xlsx-rules loop and its state*.xlsx files to the ms-diff-score loop (for the workbooks the benchmarks write:
# bench_xlsx --keep DIR, bench_xlsx_rules --write-inputs=DIR, bench_ms_diff --write-inputs=DIR).
# Failures are kept too: each output holds the exit status and the error text.
#   bench/xlsx/record_outputs.sh ZEDO_CLI OUT_DIR [EXTRA_DIR...]
set -u
usage="usage: $0 ZEDO_CLI OUT_DIR [EXTRA_DIR...]"
cli=$(realpath "${1:?$usage}") && out=$(realpath -m "${2:?$usage}") || exit 2
shift 2
extras=()
for extra in "$@"; do
    extras+=("$(realpath "$extra")")
done
repo=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${ZEDO_JOBS:-4}
mkdir -p "$out"/dump "$out"/rules "$out"/ms "$out"/office

# Runs the command and keeps its standard output, then its status and standard error, in one file.
keep() {
    local target=$1
    shift
    "$@" >"$target" 2>"$target.err"
    echo "status $?" >>"$target"
    cat "$target.err" >>"$target"
    rm -f "$target.err"
}
name_of() {
    echo "$1" | sed "s|^$repo/||" | tr '/' '%'
}
export -f keep name_of
export cli out repo

cd "$repo"
workbooks=$out/workbooks.txt
{
    find . \( -path ./build -o -path ./.git \) -prune -o -type f -name '*.xlsx' -print
    find tests/fuzz/corpus/xlsx_package -type f
    for extra in "${extras[@]}"; do
        find "$extra" -maxdepth 1 -type f -name '*.xlsx'
    done
} | sed 's|^\./||' | sort -u | while read -r input; do realpath "$input"; done >"$workbooks"

tr '\n' '\0' <"$workbooks" | xargs -0 -n 1 -P "$jobs" bash -c 'keep "$out/dump/$(name_of "$0")" "$cli" xlsx-dump "$0"'

{
    find tests/fuzz/corpus/xlsx_rules -type f
    for extra in "${extras[@]}"; do
        find "$extra" -maxdepth 1 -type f -name '*.json'
    done
} | sort | while read -r rules; do
    rules=$(realpath "$rules")
    while read -r input; do
        printf '%s\0%s\0' "$rules" "$input"
    done <"$workbooks"
done | xargs -0 -n 2 -P "$jobs" bash -c \
    'keep "$out/rules/$(name_of "$0")@$(name_of "$1")" "$cli" xlsx-rules "$0" "$1"'

# Every before/after pair of the fixtures and of each extra folder's states, against every candidate of the same set.
for set in "$repo/tests/subjects/data/ms_spreadsheet" "${extras[@]}"; do
    files=$(find "$set" -maxdepth 1 -type f -name '*.xlsx' | sort)
    if [ "$set" != "$repo/tests/subjects/data/ms_spreadsheet" ]; then
        files=$(find "$set" -maxdepth 1 -type f -name 'state*.xlsx' | sort)
    fi
    for before in $files; do
        for after in $files; do
            for candidate in $files; do
                printf '%s\0%s\0%s\0' "$before" "$after" "$candidate"
            done
        done
    done
done | xargs -0 -n 3 -P "$jobs" bash -c \
    'keep "$out/ms/$(name_of "$0")@$(name_of "$1")@$(name_of "$2")" "$cli" ms-diff-score xlsx "$0" "$1" "$2"'

/usr/bin/python3 - "$repo" <<'PY' | xargs -0 -n 4 -P "$jobs" bash -c \
    'keep "$out/office/$3@$(name_of "$2")" "$cli" office-score "$0" "$1" "$3" "$2"; keep "$out/office/$3@$(name_of "$2").texts" "$cli" office-score "$0" "$1" "$3" "$2" --texts'
import json, os, sys
repo = sys.argv[1]
corpus = os.path.join(repo, "tests", "pages", "corpus")
root = os.path.join(repo, "content", "demo")
for answer in json.load(open(os.path.join(corpus, "corpus.json"), encoding="utf-8"))["answers"]:
    if "-CH" in answer["question"]:
        continue
    subject_root = os.path.join(root, "subjects", "ms65", "operation_content") if answer["subject"] == "65" else root
    for path in answer["files"].values():
        sys.stdout.write("\0".join([subject_root, answer["subject"], os.path.join(corpus, path), answer["question"]]) + "\0")
PY
echo "$(find "$out" -type f | wc -l) outputs in $out"
