"""The demo content root and the small writers every content module uses: JSON, bytes and placeholder PNGs."""

import contextlib
import json
import os
import struct
import zlib

# The content root written: content/demo of the repository, or the folder named by ZEDO_DEMO_CONTENT_OUT (a test
# writes a second copy there to compare it with the committed one).
ROOT = os.environ.get("ZEDO_DEMO_CONTENT_OUT") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                                "content", "demo")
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
    return png_bytes(width, height, bytes(rows))


def png_bytes(width, height, scanlines):
    """An 8-bit RGB PNG from its scanlines: `height` rows, each a filter byte 0 and `width` * 3 colour bytes."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(scanlines, 9))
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


MS65_CONTENT = "subjects/ms65/operation_content"


class SubjectCopies:
    """Which subject's copy of an MS Office bank is being written: subject 15's at the content root, then subject
    65's in its own nested content root. Subject 65's copy has the same layout with other material: its question n
    takes the topic and settings of question n + `shift` (counted round the `count` questions), its internal ids
    count from their own base, and `pick` chooses the subject's own value of a setting."""

    def __init__(self, count, shift, id_bases):
        self.count, self.shifts, self.id_bases, self.code = count, {"15": 0, "65": shift}, id_bases, "15"

    def seed(self, ordinal):
        return (ordinal - 1 + self.shifts[self.code]) % self.count + 1

    def internal_id(self, ordinal):
        return self.id_bases[self.code] + ordinal

    def pick(self, values):
        return values[self.code]

    def write_both(self, write_bank):
        write_bank()
        self.code = "65"
        try:
            with nested_root(MS65_CONTENT):
                write_bank()
        finally:
            self.code = "15"
