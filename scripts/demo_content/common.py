"""The demo content root and the small writers every content module uses: JSON, bytes and placeholder PNGs."""

import contextlib
import json
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "demo")
# The folder the writers below write into: the content root, or a content root nested in it (nested_root).
_TARGETS = [ROOT]


@contextlib.contextmanager
def nested_root(relative):
    """Makes the writers write under the folder `relative` of the content root for the duration of the block,
    for content that a subject reads from a root of its own inside the mixed demo root."""
    _TARGETS.append(os.path.join(ROOT, relative))
    try:
        yield
    finally:
        _TARGETS.pop()


def png(width, height, top, bottom, frame):
    """A PNG with a vertical two-colour gradient and a one-pixel frame: a neutral placeholder picture."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        mix = y / max(1, height - 1)
        colour = bytes(int(top[i] + (bottom[i] - top[i]) * mix) for i in range(3))
        for x in range(width):
            edge = x in (0, width - 1) or y in (0, height - 1)
            rows += bytes(frame) if edge else colour

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def write_json(relative, value):
    path = os.path.join(_TARGETS[-1], relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as handle:
        json.dump(value, handle, ensure_ascii=False, indent=2)
        handle.write("\n")


def write_image(relative, top, bottom):
    path = os.path.join(_TARGETS[-1], relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(png(320, 180, top, bottom, (120, 130, 150)))


def write_bytes(relative, data):
    path = os.path.join(_TARGETS[-1], relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data)


def declared_entry(folder, path):
    """The declared-file entry {path, sha256, size} of a file written under `folder` of the content root."""
    import hashlib
    with open(os.path.join(_TARGETS[-1], folder, path), "rb") as handle:
        data = handle.read()
    return {"path": path, "sha256": hashlib.sha256(data).hexdigest(), "size": len(data)}
