#!/usr/bin/env python3
"""Writes tests/base/data/safe_json_golden.json: values and their bounded safe JSON form and stable digest.

Maps with both 1 and True as keys are left out: python merges them, the C++ map keeps both.
This is an independent reference of the encoder in src/base/safe_json.cpp, written with python3's own
int, Decimal, str, set and json. Inputs are given in a tagged JSON form that the C++ test decodes the same way:
{"$set": [...]}, {"$frozenset": [...]}, {"$tuple": [...]}, {"$decimal": "1.50"}, {"$bytes": [hex, count]},
{"$int": "digits"}, {"$float": "nan"}, {"$map": [[key, value], ...]}, {"$repeat": [item, count]} (a list),
{"$text": [piece, count]} (a repeated text), {"$nest": [item, levels]} (item wrapped in lists), {"$lone": [text, code]} (text and a lone surrogate).
"""
import hashlib
import json
import os
import struct
import sys
from decimal import Decimal

PREVIEW, ITEMS, DEPTH, BUDGET, HASH_INPUT, HASHED, ORDER = 512, 64, 8, 256, 65536, 4096, 4096


def u64(n):
    return struct.pack(">Q", n)


def D(tag, parts):
    h = hashlib.sha256(tag.encode("ascii"))
    for part in parts:
        h.update(u64(len(part)))
        h.update(part)
    return h.digest()


def M(tag, digests, count):
    x = 0
    s = 0
    for d in digests:
        v = int.from_bytes(d, "big")
        x ^= v
        s = (s + v) % (1 << 256)
    return D(tag, [u64(count), x.to_bytes(32, "big"), s.to_bytes(32, "big")])


def sha(data):
    return hashlib.sha256(data).hexdigest()


def wtf8(text):
    return text.encode("utf-8", "surrogatepass")


def summary(kind, fields, digest):
    out = {"type": kind}
    out.update(fields)
    out["content_digest_complete"] = digest is not None
    if digest is not None:
        out["sha256"] = digest
    return out


def int_summary(n):
    if n.bit_length() > 40000:
        return summary("integer", {"bits": n.bit_length(), "sign": -1 if n < 0 else 1, "truncated": "magnitude"}, None)
    digits = len(str(abs(n)))
    if digits > PREVIEW:
        return summary("integer", {"digits": digits, "truncated": True}, sha(str(n).encode()))
    return None


def dec_summary(d):
    sign, digits, exp = d.as_tuple()
    coeff = "".join(map(str, digits))
    if len(digits) > 10000:
        return summary("decimal", {"digits": len(digits), "exponent": str(exp), "truncated": "numeric_budget"}, None)
    digest = sha(("%d:%s:%s" % (sign, coeff, exp)).encode())
    text = str(d)
    if len(digits) <= PREVIEW and len(text) <= PREVIEW:
        return summary("decimal", {"value": text}, digest)
    preview = ("-" if sign else "") + coeff[:PREVIEW]
    return summary("decimal", {"digits": len(digits), "exponent": str(exp), "preview": preview, "truncated": True}, digest)


def preview_text(text):
    head = text[:PREVIEW]
    fixed = "".join("\ufffd" if 0xD800 <= ord(c) <= 0xDFFF else c for c in head)
    return fixed, fixed != head


def atomic(value):
    return json.dumps(value, sort_keys=True)


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False, allow_nan=False)


def S(v, depth, allowance):
    name = type(v).__name__
    if depth >= DEPTH or allowance <= 0:
        return D("limit", [name.encode()]), False
    if v is None:
        return hashlib.sha256(b"none").digest(), True
    if isinstance(v, bool):
        return hashlib.sha256(b"bool:1" if v else b"bool:0").digest(), True
    if isinstance(v, int):
        s = int_summary(v)
        if s is None:
            return D("integer", [sha(str(v).encode()).encode()]), True
        return D("integer", [atomic(s).encode()]), s["content_digest_complete"]
    if isinstance(v, Decimal):
        s = dec_summary(v)
        return D("decimal", [atomic(s).encode()]), s["content_digest_complete"]
    if isinstance(v, float):
        return D("float", [repr(v).encode()]), True
    if isinstance(v, str):
        if len(v) <= HASH_INPUT:
            return D("text", [wtf8(v)]), True
        return D("text-shape", [u64(len(v)), preview_text(v)[0].encode()]), False
    if isinstance(v, bytes):
        if len(v) <= HASH_INPUT:
            return D("bytes", [v]), True
        return D("bytes-shape", [u64(len(v))]), False
    if not isinstance(v, (list, tuple, set, frozenset, dict)):
        return D("type", [name.encode()]), False
    if len(v) > allowance:
        return D("collection-shape", [name.encode(), u64(len(v))]), False
    child = max(1, (allowance - 1) // max(1, len(v)))
    if isinstance(v, dict):
        half = max(1, child // 2)
        pairs, ok = [], True
        for k, x in v.items():
            kd, kc = S(k, depth + 1, half)
            vd, vc = S(x, depth + 1, half)
            ok = ok and kc and vc
            pairs.append(D("pair", [kd, vd]))
        return M("object", pairs, len(v)), ok
    results = [S(x, depth + 1, child) for x in v]
    ok = all(c for _, c in results)
    if isinstance(v, (set, frozenset)):
        return M("set" if isinstance(v, set) else "frozenset", [d for d, _ in results], len(v)), ok
    return D("list" if isinstance(v, list) else "tuple", [d for d, _ in results]), ok


def pair_digest(k, x, allowance):
    kd, kc = S(k, 0, allowance)
    vd, vc = S(x, 0, allowance)
    return D("pair", [kd, vd]), kc and vc


def L(v, allowance):
    if len(v) > HASHED:
        return None
    if isinstance(v, dict):
        ds = [pair_digest(k, x, allowance) for k, x in v.items()]
        tag = "large-object"
    else:
        ds = [S(x, 0, allowance) for x in v]
        tag = {set: "large-set", frozenset: "large-frozenset", list: "large-list", tuple: "large-tuple"}[type(v)]
    if not all(c for _, c in ds):
        return None
    digests = [d for d, _ in ds]
    if isinstance(v, (list, tuple)):
        return D(tag, digests).hex()
    return M(tag, digests, len(v)).hex()


class Encoder:
    def __init__(self):
        self.budget = BUDGET

    def large(self, kind, v):
        fp = L(v, 256)
        if fp is None:
            return summary(kind, {"length": len(v), "truncated": "work_limit"}, None)
        return summary(kind, {"length": len(v), "truncated": True}, fp)

    def encode(self, v, depth):
        name = type(v).__name__
        if self.budget <= 0:
            return summary(name, {"truncated": "budget"}, None)
        self.budget -= 1
        if depth >= DEPTH:
            return summary(name, {"truncated": "depth"}, None)
        if v is None or isinstance(v, bool):
            return v
        if isinstance(v, int):
            s = int_summary(v)
            return v if s is None else s
        if isinstance(v, Decimal):
            return dec_summary(v)
        if isinstance(v, float):
            if v == v and v not in (float("inf"), float("-inf")):
                return v
            text = repr(v)
            return summary("float", {"value": text}, sha(text.encode()))
        if isinstance(v, str):
            has_surrogate = any(0xD800 <= ord(c) <= 0xDFFF for c in v)
            if len(v) <= PREVIEW and not has_surrogate:
                return v
            preview, lost = preview_text(v)
            fields = {"length": len(v), "preview": preview, "truncated": True}
            if len(v) > HASH_INPUT:
                return summary("text", fields, None)
            if lost:
                fields["invalid_unicode"] = True
            return summary("text", fields, sha(wtf8(v)))
        if isinstance(v, bytes):
            if len(v) <= HASH_INPUT:
                return summary("bytes", {"length": len(v)}, sha(v))
            return summary("bytes", {"length": len(v), "truncated": True}, None)
        if isinstance(v, dict):
            return self.encode_map(v, depth)
        if isinstance(v, (list, tuple)):
            return self.encode_sequence(v, depth)
        return self.encode_set(v, depth)

    def encode_map(self, v, depth):
        if len(v) > ITEMS:
            return self.large("object", v)
        keyed = []
        for k, x in v.items():
            d, ok = pair_digest(k, x, ORDER)
            if not ok:
                return summary("object", {"length": len(v), "truncated": "work_limit"}, None)
            keyed.append((d, k, x))
        keyed.sort(key=lambda t: t[0])
        if len({t[0] for t in keyed}) != len(keyed):
            return summary("object", {"length": len(v), "truncated": "work_limit"}, None)
        items, stopped = [], False
        for _, k, x in keyed:
            if self.budget <= 0:
                stopped = True
                break
            ek = self.encode(k, depth + 1)
            ev = self.encode(x, depth + 1)
            items.append({"key": ek, "value": ev})
        items.sort(key=lambda e: (canonical(e["key"]), canonical(e["value"])))
        fp = L(v, ORDER)
        if stopped:
            if fp is None:
                return summary("object", {"length": len(v), "truncated": "work_limit"}, None)
            return summary("object", {"items": items, "length": len(v), "truncated": "budget"}, fp)
        return summary("object", {"items": items}, fp)

    def encode_sequence(self, v, depth):
        preview, stopped = [], False
        for x in list(v)[:ITEMS]:
            if self.budget <= 0:
                stopped = True
                break
            preview.append(self.encode(x, depth + 1))
        if len(v) > ITEMS or stopped:
            return summary("sequence", {"length": len(v), "preview": preview,
                                        "truncated": "budget" if stopped else True}, L(v, ORDER))
        return preview

    def encode_set(self, v, depth):
        if len(v) > ITEMS:
            return self.large("set", v)
        keyed = []
        for x in v:
            d, ok = S(x, 0, ORDER)
            if not ok:
                return summary("set", {"length": len(v), "truncated": "work_limit"}, None)
            keyed.append((d, x))
        keyed.sort(key=lambda t: t[0])
        if len({t[0] for t in keyed}) != len(keyed):
            return summary("set", {"length": len(v), "truncated": "work_limit"}, None)
        items, stopped = [], False
        for _, x in keyed:
            if self.budget <= 0:
                stopped = True
                break
            items.append(self.encode(x, depth + 1))
        items.sort(key=canonical)
        fp = L(v, ORDER)
        if stopped:
            if fp is None:
                return summary("set", {"length": len(v), "truncated": "work_limit"}, None)
            return summary("set", {"length": len(v), "items": items, "truncated": "budget"}, fp)
        return summary("set", {"items": items}, fp)


def decode(t):
    """The tagged JSON form described at the top, as python values."""
    if isinstance(t, list):
        return [decode(x) for x in t]
    if not isinstance(t, dict):
        return t
    if len(t) == 1:
        (tag, arg), = t.items()
        if tag == "$set":
            return set(decode(x) for x in arg)
        if tag == "$frozenset":
            return frozenset(decode(x) for x in arg)
        if tag == "$tuple":
            return tuple(decode(x) for x in arg)
        if tag == "$decimal":
            return Decimal(arg)
        if tag == "$bytes":
            return bytes.fromhex(arg[0]) * arg[1]
        if tag == "$int":
            return int(arg)
        if tag == "$float":
            return float(arg)
        if tag == "$map":
            return {decode(k): decode(x) for k, x in arg}
        if tag == "$repeat":
            return [decode(arg[0]) for _ in range(arg[1])]
        if tag == "$text":
            return arg[0] * arg[1]
        if tag == "$lone":
            return arg[0] + chr(arg[1])
        if tag == "$nest":
            value = decode(arg[0])
            for _ in range(arg[1]):
                value = [value]
            return value
    return {k: decode(x) for k, x in t.items()}


def cases():
    """The inputs; built after the limit on integer text size is lifted."""
    return [
        None, True, 0, -5, 1.5, -0.0, "text", "中文",
        {"$int": "9" * 512}, {"$int": "-" + "9" * 513}, {"$int": str(1 << 40001)},
        {"$decimal": "1.50"}, {"$decimal": "-0"}, {"$decimal": "1E+999999"}, {"$decimal": "NaN"},
        {"$decimal": "-Infinity"}, {"$decimal": "1" * 600}, {"$decimal": "2" * 10001},
        {"$float": "nan"}, {"$float": "inf"}, {"$float": "-inf"},
        {"$text": ["é", 513]}, {"$text": ["ab", 40000]}, {"$bytes": ["00ff10", 1]}, {"$bytes": ["ab", 65537]}, {"$bytes": ["cd", 65536]},
        {"b": 1, "a": [1, 2.0, "x"], "c": {"nested": None}},
        {"$map": [[1, "int"], [2.5, "float"], ["1", "text"], [False, "bool"], [{"$tuple": [1, 2]}, "tuple"], [None, 0]]},
        {"$set": [3, 1, "a", 2.5, {"$tuple": []}]}, {"$frozenset": ["x", "y"]}, {"$set": []},
        {"$tuple": [1, {"$tuple": [2]}]}, {"$repeat": [1, 65]}, {"$repeat": [{"k": "v"}, 70]},
        {"$repeat": [[1, 2, 3], 64]}, {"$repeat": [{"$repeat": [7, 30]}, 20]},
        {"$nest": [1, 7]}, {"$nest": [1, 8]}, {"$nest": [1, 12]},
        {"$map": [[str(i), i] for i in range(65)]}, {"$map": [[str(i), {"$repeat": [0, 5]}] for i in range(64)]},
        {"$set": list(range(65))}, {"$set": [{"$text": ["z", 70000]}]},
        {"$map": [["big", {"$text": ["q", 70000]}]]}, {"$map": [[str(i), {"$set": list(range(10))}] for i in range(40)]},
        {"$repeat": [{"$text": ["w", 70000]}, 65]},
        {"$map": [[str(i), {"$repeat": [i, 150]}] for i in range(30)]}, {"$repeat": [{"$repeat": [3, 100]}, 64]},
        [{"$tuple": [i, {"$nest": [i, 6]}]} for i in range(20)],
        {"a": [{"k": {"$repeat": [i, 150]}} for i in range(30)]}, {"a": [{"$nest": [i, 5 + i]} for i in range(4)]},
        {"$map": [[str(i), {"$repeat": [i, 300]}] for i in range(65)]},
        {"$lone": ["ab", 0xD800]}, {"$set": [{"$lone": ["", 0xDC00]}, "x"]},
    ]


def main():
    sys.set_int_max_str_digits(0)
    vectors = []
    for case in cases():
        value = decode(case)
        digest, complete = S(value, 0, ORDER)
        vectors.append({"input": case, "safe": Encoder().encode(value, 0),
                        "stable_digest": digest.hex(), "stable_complete": complete})
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "data", "safe_json_golden.json"), "w", encoding="utf-8") as out:
        json.dump(vectors, out, ensure_ascii=True, sort_keys=False, separators=(",", ":"))
        out.write("\n")


if __name__ == "__main__":
    main()
