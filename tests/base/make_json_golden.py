#!/usr/bin/env python3
"""Writes tests/base/data/json_golden.json: JSON inputs and what json.dumps makes of them in each writer style.

Run once with the machine's python3; the C++ writers are tested against the committed file. A style that
refuses an input (non-finite numbers in the canonical styles) is recorded as null.
"""
import json
import os

STYLES = {
    "canonical": dict(sort_keys=True, ensure_ascii=False, separators=(",", ":"), allow_nan=False),
    "canonical-ascii": dict(sort_keys=True, ensure_ascii=True, separators=(",", ":"), allow_nan=False),
    "atomic-json": dict(sort_keys=True),
    "sorted-unicode": dict(sort_keys=True, ensure_ascii=False),
    "indented": dict(indent=2, ensure_ascii=False),
    "indented-sorted": dict(indent=2, ensure_ascii=False, sort_keys=True),
}
FINAL_NEWLINE = {"indented", "indented-sorted"}

# Raw strings: the escapes are JSON's, so a surrogate pair reads as one character beyond U+FFFF.
INPUTS = [
    r'{"b": 1, "a": 2, "c": {"z": [], "y": {}}}',
    r'{"\u00e9": 1, "e": 2, "\u4e2d\u6587": 3, "\ud83d\ude00": 4, "\uffff": 5, "Z": 6, "": 7}',
    r'["plain", "quote \" backslash \\ slash /", "\n\r\t\b\f", "\u0000\u0001\u001f\u007f\u0080"]',
    r'["\u4e2d\u6587\u5b57\u7b26", "caf\u00e9", "\ud83d\ude00 astral", "\u2028\u2029", "\ufeff", "\u00ff\u0100"]',
    r'[1.0, 0.1, 0.0001, 1e-05, 1e16, 1e15, 123456789012345.6, 1.5e300, 5e-324, 2.5, -0.0, 0.0, 1e22]',
    r'[1.7976931348623157e308, 0.30000000000000004, 100.0, 3.14159, 1e-7, 12345678.9, 2e-310, 9007199254740993.0]',
    r'[0, -1, 9223372036854775807, -9223372036854775808, 18446744073709551616, 123456789012345678901234567890]',
    r'[true, false, null, [], {}, [[]], [{}], {"a": []}]',
    r'{"list": [1, [2, [3, {"deep": "x"}]]], "empty": "", "n": null}',
    r'[NaN, Infinity, -Infinity]',
    r'{"k": NaN}',
    r'"just text"',
    r'42',
    r'{"\u00e9t\u00e9": {"hiver": "\u2744"}, "ascii": "ok", "emoji": "\ud83c\udf89"}',
]


def main():
    cases = []
    for text in INPUTS:
        value = json.loads(text)
        outputs = {}
        for name, options in STYLES.items():
            try:
                out = json.dumps(value, **options)
                outputs[name] = out + ("\n" if name in FINAL_NEWLINE else "")
            except ValueError:
                outputs[name] = None
        cases.append({"input": text, "outputs": outputs})
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "data", "json_golden.json"), "w", encoding="utf-8") as out:
        json.dump(cases, out, ensure_ascii=True, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
