#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz corpora (corpus/<target>/gen_*) and the dictionaries of the JSON
targets (<target>.dict). Deterministic: the same sources give the same bytes. Run from anywhere; the files it
writes are committed, so run it again only to change them."""
import io
import json
import pathlib
import re
import struct
import zipfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
FIXED_TIME = (2026, 1, 2, 3, 4, 6)


def put(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ("gen_" + name)).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))


def zip_bytes(members, *, method=zipfile.ZIP_DEFLATED, descriptor=False, zip64=False, comment=b""):
    """A ZIP of (name, bytes) members. `descriptor` writes through an unseekable stream so every member has a
    data descriptor; `zip64` forces ZIP64 extra records."""
    buffer = io.BytesIO()

    class Unseekable(io.RawIOBase):
        def writable(self):
            return True

        def write(self, data):
            return buffer.write(data)

    target = Unseekable() if descriptor else buffer
    with zipfile.ZipFile(target, "w", compression=method) as archive:
        archive.comment = comment
        for name, data in members:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = method
            info.create_system = 0
            if zip64:
                with archive.open(info, "w", force_zip64=True) as member:
                    member.write(data)
            else:
                archive.writestr(info, data)
    return buffer.getvalue()


def with_unicode_path_extra(data, old, new):
    """Adds an Info-ZIP Unicode Path extra record (0x7075) naming `new` to every header of member `old`."""
    crc = zlib.crc32(old.encode("cp437", "replace"))
    extra = struct.pack("<HHBI", 0x7075, 5 + len(new.encode()), 1, crc) + new.encode()
    out = bytearray()
    position = 0
    shift = 0
    central_start = None
    while position < len(data):
        signature = data[position:position + 4]
        if signature == b"PK\x03\x04":
            name_length, extra_length = struct.unpack_from("<HH", data, position + 26)
            compressed = struct.unpack_from("<I", data, position + 18)[0]
            name = data[position + 30:position + 30 + name_length].decode("utf-8", "replace")
            header = bytearray(data[position:position + 30 + name_length + extra_length])
            if name == old:
                header += extra
                struct.pack_into("<H", header, 28, extra_length + len(extra))
            out += header
            position += 30 + name_length + extra_length
            out += data[position:position + compressed]
            position += compressed
            shift = len(out) - position
        elif signature == b"PK\x01\x02":
            if central_start is None:
                central_start = len(out)
            name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, position + 28)
            name = data[position + 46:position + 46 + name_length].decode("utf-8", "replace")
            header = bytearray(data[position:position + 46 + name_length + extra_length + comment_length])
            local = struct.unpack_from("<I", header, 42)[0]
            moved = local + sum(len(extra) for _ in range(0))
            struct.pack_into("<I", header, 42, moved)
            if name == old:
                header[46 + name_length + extra_length:46 + name_length + extra_length] = extra
                struct.pack_into("<H", header, 30, extra_length + len(extra))
            out += header
            position += 46 + name_length + extra_length + comment_length
        elif signature == b"PK\x05\x06":
            end = bytearray(data[position:])
            struct.pack_into("<I", end, 12, len(out) - central_start)
            struct.pack_into("<I", end, 16, central_start)
            out += end
            break
        else:
            return data
    # Local headers grew, so the central records' offsets must follow: rebuild them from the local positions.
    return fix_offsets(bytes(out))


def fix_offsets(data):
    locals_by_name = {}
    position = 0
    while data[position:position + 4] == b"PK\x03\x04":
        name_length, extra_length = struct.unpack_from("<HH", data, position + 26)
        compressed = struct.unpack_from("<I", data, position + 18)[0]
        name = data[position + 30:position + 30 + name_length]
        locals_by_name[name] = position
        position += 30 + name_length + extra_length + compressed
    out = bytearray(data)
    while out[position:position + 4] == b"PK\x01\x02":
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", out, position + 28)
        name = bytes(out[position + 46:position + 46 + name_length])
        struct.pack_into("<I", out, position + 42, locals_by_name.get(name, 0))
        position += 46 + name_length + extra_length + comment_length
    return bytes(out)


def rename_member(data, old, new):
    """The same archive with a member's name replaced (same length) in its local and central headers."""
    assert len(old) == len(new)
    return data.replace(old.encode(), new.encode())


XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
CONTENT_TYPES = XML + (
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
    '</Types>')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
ROOT_RELS = XML + (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = XML + (
    '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
    f'xmlns:r="{REL}"><sheets><sheet name="成绩" sheetId="1" r:id="rId1"/></sheets>'
    '<definedNames><definedName name="total">成绩!$B$2</definedName></definedNames></workbook>')
WORKBOOK_RELS = XML + (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
    f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
SHEET = XML + (
    '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:C2"/>'
    '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>x&amp;y</t></is></c></row>'
    '<row r="2"><c r="A2"><v>1.5</v></c><c r="B2"><f t="shared" ref="B2:C2" si="0">A2*2</f><v>3</v></c>'
    '<c r="C2"><f t="shared" si="0"/><v>0</v></c></row></sheetData>'
    '<mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells></worksheet>')
STRINGS = XML + (
    '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1">'
    '<si><r><t xml:space="preserve"> 姓名 </t></r></si></sst>')


def xlsx_members(sheet=SHEET):
    return [("[Content_Types].xml", CONTENT_TYPES.encode()), ("_rels/.rels", ROOT_RELS.encode()),
            ("xl/workbook.xml", WORKBOOK.encode()), ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS.encode()),
            ("xl/worksheets/sheet1.xml", sheet.encode()), ("xl/sharedStrings.xml", STRINGS.encode())]


DOCTYPE = '<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "x">]><a>&e;</a>'


def xml_refusals():
    """Parts that only the refusals read: DOCTYPE and entity declarations in every encoding, deep nesting."""
    yield "doctype_utf8.xml", DOCTYPE.encode("utf-8")
    yield "doctype_utf16le.xml", b"\xff\xfe" + DOCTYPE.replace('?>', ' encoding="UTF-16"?>', 1).encode("utf-16-le")
    yield "doctype_utf16be.xml", b"\xfe\xff" + DOCTYPE.encode("utf-16-be")
    yield "doctype_utf32le.xml", b"\xff\xfe\x00\x00" + DOCTYPE.encode("utf-32-le")
    yield "doctype_utf32be.xml", b"\x00\x00\xfe\xff" + DOCTYPE.encode("utf-32-be")
    yield "entity_only.xml", b'<a><!ENTITY x SYSTEM "file:///etc/passwd"></a>'
    yield "deep.xml", ("<a>" * 300 + "</a>" * 300).encode()


def xml_seeds():
    yield "sheet.xml", SHEET.encode()
    yield "strings.xml", STRINGS.encode()
    yield "refs.xml", b'<a xmlns:p="urn:p" p:b="&#x4E2D;&lt;&#65;"><p:c>&quot;&apos;&gt;</p:c></a>'
    yield "comment.xml", b"<a><!-- c --><?pi x?><![CDATA[<b>]]></a>"
    yield "cr.xml", b'<a b="1"\r\n c="2">x\r\ny</a>'
    yield "unbound.xml", b"<p:a/>"
    yield "utf16.xml", b"\xff\xfe" + '<?xml version="1.0" encoding="UTF-16"?><a>中</a>'.encode("utf-16-le")
    yield "depth64.xml", ("<a>" * 64 + "</a>" * 64).encode()
    yield "depth65.xml", ("<a>" * 65 + "</a>" * 65).encode()
    yield from xml_refusals()


def zip_variants(members, alias):
    """The package plainly and with each container feature the readers must refuse or accept: data
    descriptors, ZIP64 extra records, a Unicode Path extra record, stored members, a comment and a name that
    differs from another only in case."""
    yield "plain.zip", zip_bytes(members)
    yield "stored.zip", zip_bytes(members, method=zipfile.ZIP_STORED, comment=b"packed")
    yield "descriptor.zip", zip_bytes(members, descriptor=True)
    yield "zip64.zip", zip_bytes(members, zip64=True)
    first = members[0][0]
    yield "unicode_path.zip", with_unicode_path_extra(zip_bytes(members), first, first)
    yield "unicode_path_other.zip", with_unicode_path_extra(zip_bytes(members), first, "other/" + first)
    yield "case_alias.zip", zip_bytes(members + [(alias, b"<x/>")])


# The bytes of the video that the fuzz target writes beside its candidate presentation (fuzz_pptx_package.cpp).
MOVIE = b"not really a movie, but bytes to compare"


def deck_playing_video(deck):
    """The deck with a picture on its first slide that plays the linked video "C:\\clips\\intro.mp4"."""
    picture = ('<p:pic><p:nvPicPr><p:cNvPr id="80" name="Movie"/><p:cNvPicPr/><p:nvPr>'
               '<a:videoFile r:link="rId80"/></p:nvPr></p:nvPicPr><p:blipFill/><p:spPr/></p:pic>')
    link = (f'<Relationship Id="rId80" Type="{REL}/video" Target="C:\\clips\\intro.mp4" '
            'TargetMode="External"/>')
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(deck)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info)
            if info.filename == "ppt/slides/slide1.xml":
                data = data.replace(b"</p:spTree>", picture.encode() + b"</p:spTree>", 1)
            elif info.filename == "ppt/slides/_rels/slide1.xml.rels":
                data = data.replace(b"</Relationships>", link.encode() + b"</Relationships>", 1)
            copy = zipfile.ZipInfo(info.filename, FIXED_TIME)
            copy.compress_type = zipfile.ZIP_DEFLATED
            target.writestr(copy, data)
    return out.getvalue()


def write_packages():
    for name, data in zip_variants(xlsx_members(), "XL/Workbook.xml"):
        put("xlsx_package", name, data)
    for name, data in xml_refusals():
        put("xlsx_package", "refusal_" + name + ".zip",
            zip_bytes(xlsx_members(sheet=data.decode("latin-1"))))
    for name, data in xml_seeds():
        put("xml_check_diff", name, data)

    deck = (HERE / "corpus" / "pptx_package" / "two_slides.pptx").read_bytes()
    video_deck = deck_playing_video(deck)
    put("pptx_package", "video_deck.pptx", video_deck)
    packed = [("WPP.pptx", video_deck), ("intro.mp4", MOVIE)]
    for name, data in zip_variants(packed, "wpp.pptx"):
        put("pptx_package", "wpp_" + name, data)
        put("chapter_zip", name, data)
    with zipfile.ZipFile(io.BytesIO(deck)) as source:
        deck_members = [(info.filename, source.read(info)) for info in source.infolist()]
    for name, data in zip_variants(deck_members, "PPT/Presentation.xml"):
        put("pptx_package", "deck_" + name, data)
    put("chapter_zip", "small.zip", zip_bytes([("WPP.pptx", b"PK small")]))
    put("chapter_zip", "renamed.zip", rename_member(zip_bytes([("WPP.pptx", b"x")]), "WPP.pptx", "WPP.PPTX"))

    docx_members = []
    with zipfile.ZipFile(ROOT / "tests/wps_word_scoring/fixtures/lo_writer.docx") as source:
        for info in source.infolist():
            docx_members.append((info.filename, source.read(info)))
    for name, data in zip_variants(docx_members, "WORD/document.xml"):
        put("docx_package", name, data)
    put("docx_package", "backslash.zip", zip_bytes(docx_members + [("word\\..\\..\\evil.xml", b"<a/>")]))


def source_keys(*globs):
    """Every short quoted word in the given sources: the keys and fixed texts the checks look for."""
    words = set()
    for pattern in globs:
        for path in sorted(ROOT.glob(pattern)):
            for word in re.findall(r'"([A-Za-z_][A-Za-z0-9_.-]{1,40})"', path.read_text("utf-8", "replace")):
                words.add(word)
    return sorted(words)


def write_dictionary(target, words):
    lines = ['"{"', '"}"', '"["', '"]"', '":"', '","', '"true"', '"false"', '"null"', '"0"', '"-1"', '"1.5"']
    lines += ['"\\"%s\\""' % word for word in words]
    (HERE / (target + ".dict")).write_text("\n".join(lines) + "\n", "utf-8")


def write_json_seeds():
    demo = ROOT / "content" / "demo"
    for name in ("wps_basic_operation_bank.json", "wps_web_question_bank.json", "wps_question_bank.json"):
        put("content_banks", name, (demo / name).read_bytes())
    put("content_banks", "questions.json", json.dumps({"schema_version": 1, "subject_code": "14", "questions": [
        {"question_id": "Q001", "internal_id": 1, "ordinal": 1, "title": "t", "score_units": 10,
         "files": [{"path": "a/b.docx", "bytes": 1, "sha256": "a" * 64}],
         "steps": [{"step_id": "S01", "score_units": 10, "rules": [
             {"rule_id": "Q001-S01-R01", "engine": "ooxml", "selector": "sections[0].orientation",
              "operator": "equals", "expected": "portrait", "score_units": 10}]}]}]}, ensure_ascii=False))
    put("network_rules", "demo.json", (demo / "network_scoring_rules.json").read_bytes())
    put("network_rules", "table.json", json.dumps({
        "application": {"1": [{"kind": "command_equals", "score": 1, "standard": "a", "expected": "a"}]},
        "router": {"2": [{"kind": "graded", "score": 2, "standard": "s", "full": ["ip route"], "partial": ["ip"],
                          "max_score": 2, "partial_score": 0.5}]},
        "router_config_answers": {"21": ["a", "b", "c", "d", "e"]}}))
    put("network_rules", "descriptor.json", json.dumps(
        {"kind": "ip_in", "score": 1.5, "standard": "x", "accepted": ["10.0.0.1", "10.0.0.2"]}))
    put("scoring_rules", "presentation.json", json.dumps(
        {"rule_id": "R1", "type": "slide_count", "selector": {}, "expected": 2, "score": 1}))
    put("scoring_rules", "artifact.json", json.dumps(
        {"rule_id": "R2", "type": "candidate_artifact", "selector": {"aspect": "media_member"}, "expected": ".mp4"}))
    put("scoring_rules", "ooxml.json", json.dumps(
        {"model": {"sections": [{"orientation": "portrait", "margins": {"top": 2.5}}]},
         "rule": {"rule_id": "R3", "engine": "ooxml", "selector": "sections[0].margins.top", "operator": "equals",
                  "expected": 2.54, "tolerance": 0.1}}))
    put("scoring_rules", "guard.json", json.dumps(
        {"rule_id": "Q004-S03-R04", "engine": "legacy_sync_guard", "ordinal": 4, "score_units": 1,
         "legacy_sync_guard": {}}))
    put("scoring_rules", "chapter.json", json.dumps(
        {"chapter_scoring": {"kind": "word_chapter_rules", "rules": [{"rule_id": "r", "operator": "equals"}]}}))
    sha = "a" * 64
    put("client_replies", "envelope.json", json.dumps({"code": 0, "message": "", "data": {"a": 1}}))
    put("client_replies", "manifest.json", json.dumps(
        {"catalog_version": 3, "latest_cursor": "12", "snapshot_version": 2, "snapshot_bytes": 9.7,
         "minimum_client_version": " 1.0.0 ", "server_time": "t", "snapshot_sha256": sha}))
    put("client_replies", "changes.json", json.dumps({"items": [
        {"cursor": 5, "entity_type": "topic", "entity_id": 7, "operation": "upsert", "revision": "2", "payload": {}},
        {"cursor": 6, "entity_type": "class", "entity_id": "8", "operation": "delete", "revision": 1}],
        "next_cursor": 9, "has_more": 1}))
    put("client_replies", "subject_update.json", json.dumps(
        {"schema_version": 1, "subject_code": "11", "version": 3, "published_at": "2026-12-01",
         "release_notes": "  说明  ", "minimum_client_version": "1.2", "archive_url": "/app/updates/subjects/11/releases/3",
         "archive_bytes": 5, "archive_sha256": sha,
         "files": [{"path": "a/b.json", "bytes": 2, "sha256": sha}], "entrypoints": {"catalog": "A/B.json"}},
        ensure_ascii=False))
    put("client_replies", "release.json", json.dumps(
        {"schema_version": 1, "version": "1.2.58", "platform": "linux-x86_64",
         "archive_url": "/static/program-updates/1.2.58/package.zip", "archive_bytes": 10, "archive_sha256": sha,
         "files": [{"path": "zedo", "bytes": 3, "sha256": sha}], "notes": "新版本"}, ensure_ascii=False))
    put("json_default", "bom.json", b"\xef\xbb\xbf{}")
    put("json_default", "deep.json", "[" * 600 + "]" * 600)
    put("json_default", "numbers.json", "[1e400, -0.0, 123456789012345678901234567890, NaN, -Infinity, 1E-400]")
    put("json_default", "escapes.json", '{"a": "\\ud83d\\ude00\\u4e2d", "a": 2, "b": "\\ud800"}')
    put("json_default", "long_number.json", "1" * 4301)
    put("json_default", "not_utf8.json", b'"\xc3\x28"')

    write_dictionary("content_banks", source_keys("src/wps_word_scoring/wps_word_bank.cpp",
                                                  "src/wps_presentation_scoring/bank/question_bank.cpp",
                                                  "src/wps_presentation_scoring/bank/bank_*.cpp",
                                                  "src/subjects/office_chapters/bank.cpp",
                                                  "src/subjects/wps_banks/office_level2_bank.cpp",
                                                  "src/subjects/ms_office/word_bank*.cpp",
                                                  "src/internet_tools/wps_*_bank.cpp",
                                                  "src/internet_tools/bank_checks.cpp"))
    write_dictionary("network_rules", source_keys("src/network/rule_content.cpp", "src/network/rule_descriptor.cpp"))
    write_dictionary("scoring_rules", source_keys("src/wps_presentation_scoring/rules/schema*.cpp",
                                                  "src/wps_presentation_scoring/rules/artifacts.cpp",
                                                  "src/wps_word_scoring/legacy_sync_guard.cpp",
                                                  "src/wps_word_scoring/ooxml_rules.cpp",
                                                  "src/subjects/office_chapters/scoring.cpp",
                                                  "src/subjects/office_chapters/word_scoring.cpp"))
    write_dictionary("client_replies", source_keys("src/services/sync/sync_contracts.cpp",
                                                   "src/services/subject_update/subject_update_contracts.cpp",
                                                   "src/services/program_update/program_release.cpp"))


def write_regex_seeds():
    for index, pattern in enumerate([
            b"\x00^(?P<year>\\d{4})-(?P=year)?\\Z", b"\x02[a-z]{,3}\\u4e2d\\U0001F600",
            b"\x08(?x) a  # comment\n b", b"\x00(?i)abc(?s).", b"\x00a*+", b"\x00(?>a)", b"\x00(?R)",
            b"\x00(*FAIL)", b"\x00\\p{L}", b"\x00\\K", b"\x00(a+)+$\x00aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
            b"\x04^\\s+$\x00 \t\n\x0b\x0c\r\x1c", b"\x00[\\d-z]", b"\x00(?<=ab)c", b"\x00(?(1)a|b)"]):
        put("regex", "%02d.txt" % index, pattern)


def main():
    write_packages()
    write_json_seeds()
    write_regex_seeds()


if __name__ == "__main__":
    main()
