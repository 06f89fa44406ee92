#!/bin/bash
# Times JSON parse alone (BM_Parse of bench_json_bank, best of five) against python's json.loads (best of five) on
# the same bank, both in each round, so that a loaded machine slows both alike; prints each round and the median
# ratio. Give a CPU to pin both to one core with taskset.
#   bench/json/parse_with_peer.sh BENCH_JSON_BANK [ROUNDS] [CPU]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 BENCH_JSON_BANK [ROUNDS] [CPU]" >&2
    exit 2
fi
bench=$(realpath "$1")
rounds=${2:-5}
pin=()
if [ -n "${3:-}" ]; then
    pin=(taskset -c "$3")
fi
python=${PYTHON:-$(command -v /usr/bin/python3 || command -v python3)}
here=$(cd "$(dirname "$0")" && pwd)
export ZEDO_JSON_BANK=${ZEDO_JSON_BANK:-${TMPDIR:-/tmp}/zedo_json_bank.json}
ratios=()
for round in $(seq "$rounds"); do
    ours=$("${pin[@]}" "$bench" --benchmark_filter='BM_Parse/' 2>/dev/null | awk '/_min/ {print $2}')
    peer=$("${pin[@]}" "$python" "$here/python_baseline.py" "$ZEDO_JSON_BANK" | awk '/^loads / {print $2}')
    ratio=$(awk -v a="$peer" -v b="$ours" 'BEGIN {printf "%.2f", a / b}')
    ratios+=("$ratio")
    echo "round $round: ours ${ours} ms, json.loads ${peer} ms, ${ratio}x"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{r[NR] = $1} END {printf "median %.2fx over %d rounds\n", (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), NR}'
