#!/usr/bin/env python3
"""Times python3's json.loads + json.dumps on the bank that bench_json_bank wrote, in the same two styles."""
import json
import sys
import time


def best_of(runs, work):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        work()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        text = handle.read()
    size = len(text.encode("utf-8"))
    canonical = dict(sort_keys=True, separators=(",", ":"), ensure_ascii=False, allow_nan=False)
    cases = {
        "loads": lambda: json.loads(text),
        "loads+dumps canonical": lambda: json.dumps(json.loads(text), **canonical),
        "loads+dumps atomic_json": lambda: json.dumps(json.loads(text), sort_keys=True),
    }
    for name, work in cases.items():
        seconds = best_of(5, work)
        print("%-26s %8.1f ms  %7.1f MB/s" % (name, seconds * 1000, size / seconds / 1e6))


if __name__ == "__main__":
    main()
