"""The chapter-practice banks of the demo content: the complete WPS chapter bank (wps_chapter_bank.json, the 231
questions of bank schema 1, subject 14) and the complete MS chapter bank (ms_chapter_bank.json, all 270 questions
of the three sections, subjects 15 and 65). Every category has its own material and answer files, real .docx,
.xlsx and .pptx packages written by ooxml.py; the WPS answers are answer patches (one replaced package member)
and the MS answers whole answer folders. Deterministic: the same files and digests on every run."""

import hashlib
import io
import json
import os
import zipfile

from demo_content.common import ROOT, write_bytes, write_json
from demo_content.ooxml import docx, pptx, xlsx

WPS_SECTIONS = [
    ("wps_word", "WPSWORD", [("开始", 35), ("页面布局", 11), ("插入", 26)]),
    ("wps_spreadsheet", "WPSSHEET", [("开始", 37), ("插入", 10), ("公式和函数", 26), ("数据", 10), ("页面布局", 5),
                                     ("审阅和视图", 1)]),
    ("wps_presentation", "WPSPRESENT", [("开始", 17), ("插入", 21), ("设计", 7), ("动画和切换", 15), ("幻灯片放映", 3),
                                        ("视图和审阅", 6), ("文件", 1)]),
]

MS_SECTIONS = [
    ("ms_word", "MSWORD", [("文件", 3), ("开始", 36), ("插入", 29), ("设计", 10), ("页面布局", 8), ("引用与审阅", 6)]),
    ("ms_spreadsheet", "MSEXCEL", [("开始", 18), ("插入", 13), ("公式与函数", 53), ("数据", 14)]),
    ("ms_presentation", "MSPRESENT", [("开始", 13), ("插入", 35), ("设计", 11), ("切换与动画", 17), ("放映", 4)]),
]

# The topics of each category's questions, taken in turn; the prompt names the topic and the question's number.
TOPICS = {
    "开始": ["字体设置", "段落格式", "样式应用"], "页面布局": ["页边距", "纸张方向"], "插入": ["插入表格", "插入图片"],
    "公式和函数": ["求和函数", "条件函数"], "公式与函数": ["求和函数", "查找函数"], "数据": ["排序", "筛选"],
    "审阅和视图": ["批注"], "设计": ["主题"], "动画和切换": ["切换效果"], "切换与动画": ["动画效果"],
    "幻灯片放映": ["放映设置"], "放映": ["放映方式"], "视图和审阅": ["视图"], "文件": ["文档属性"],
    "引用与审阅": ["目录", "修订"],
}

# The paragraph-mark chapter: its task is a view setting that is read from the running word processor.
LIVE_SETTING_NUMBER = 14
LIVE_SETTING_INTERNAL_ID = 27965

CANDIDATES = {"word": "WPS.docx", "spreadsheet": "ET.xlsx", "presentation": "WPP.pptx"}
MS_CANDIDATES = {"word": "Word.docx", "spreadsheet": "Excel.xlsx", "presentation": "PowerPoint.pptx"}


def sha(data):
    return hashlib.sha256(data).hexdigest()


def kind_of(section):
    return section.split("_", 1)[1]


def package(kind, title, answer):
    """The material (answer False) or full-answer package of a category: the answer bolds and centres the
    title, fills in the total or adds the summary slide."""
    if kind == "word":
        head = {"bold": True, "align": "center", "size": 32} if answer else {}
        return docx([(title, head), ("请按题目要求完成本文档的操作。", {})])
    if kind == "spreadsheet":
        total = ("=SUM(B2:B3)", 300) if answer else ""
        return xlsx([["项目", "金额"], ["一月", 120], ["二月", 180], ["合计", total]])
    slides = [[title, "章节练习素材"]]
    if answer:
        slides.append(["小结", "已完成本章节的操作"])
    return pptx(slides)


def members(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}


def content_digest(parts):
    """The logical digest of a package: each member name with the SHA-256 of its bytes, sorted by name."""
    digest = hashlib.sha256()
    for name in sorted(parts, key=lambda n: n.encode("utf-8")):
        digest.update(name.encode("utf-8"))
        digest.update(sha(parts[name]).encode("ascii"))
    return digest.hexdigest()


def tree_digest(pairs):
    """The folder digest: each (path, hex digest) pair, sorted, concatenated without separators."""
    return sha("".join(path + digest for path, digest in sorted(pairs)).encode("utf-8"))


def file_entry(path, data):
    return {"path": path, "size": len(data), "sha256": sha(data)}


def write_files(folder, files):
    for path, data in files.items():
        write_bytes(f"{folder}/{path}", data)
    return [file_entry(path, data) for path, data in sorted(files.items())]


def score_rows(topic, tenths, exact=False):
    """Two rows sharing the maximum; with `exact` they carry hundredths that are not whole tenths."""
    first = tenths // 2 + tenths % 2
    rows = []
    for ordinal, (share, requirement) in enumerate([(first, f"完成“{topic}”的主要操作"),
                                                    (tenths - first, "保存文档")], 1):
        row = {"ordinal": ordinal, "max_tenths": share, "logic": "单一", "knowledge_point": topic,
               "requirement": requirement, "standard_answer": "与满分答案一致", "candidate_answer": "已完成",
               "result": "正确"}
        if exact:
            row["max_hundredths"] = share * 10 + (5 if ordinal == 1 else -5)
        rows.append(row)
    return rows


def wps_category_assets(section, number, category):
    """The shared material folder and answer patch of one WPS category."""
    kind = kind_of(section)
    base = f"assets/chapters/wps/{section}/c{number:02d}"
    candidate = CANDIDATES[kind]
    material = package(kind, f"{category}练习", False)
    answer = package(kind, f"{category}练习", True)
    material_files = write_files(f"{base}/materials", {candidate: material})
    before, after = members(material), members(answer)
    changed = sorted(name for name in after if before.get(name) != after[name])
    replace = []
    for index, name in enumerate(changed, 1):
        payload = f"member{index}.xml"
        write_bytes(f"{base}/patch/{payload}", after[name])
        replace.append({"path": name, "payload": payload, "size": len(after[name]), "sha256": sha(after[name])})
    answer_tree = tree_digest([(candidate, sha(answer))])
    manifest = {
        "schema_version": 1, "candidate_file": candidate, "candidate_sha256": sha(material), "replace": replace,
        "delete": sorted(name for name in before if name not in after), "file_replace": [], "file_delete": [],
        "answer_content_sha256": content_digest(after), "target_tree_sha256": answer_tree,
        "answer_tree_content_sha256": tree_digest([(candidate, content_digest(after))]),
    }
    write_json(f"{base}/patch/manifest.json", manifest)
    return {"materials_dir": f"{base}/materials", "material_files": material_files,
            "material_sha256": tree_digest([(e["path"], e["sha256"]) for e in material_files]),
            "candidate_file": candidate, "answer_patch_dir": f"{base}/patch", "answer_sha256": answer_tree}


def questions_of(sections, category_assets, internal_base, tenths):
    """The head of every question of the sections in bank order, with its category's files: id, section,
    category and position in it, internal id, prompt, topic, maximum and score rows."""
    for section_index, (section, prefix, categories) in enumerate(sections):
        number = 0
        for category_number, (category, count) in enumerate(categories, 1):
            assets = category_assets(section, category_number, category)
            for index in range(1, count + 1):
                number += 1
                topic = TOPICS[category][(index - 1) % len(TOPICS[category])]
                record = {
                    "id": f"{prefix}-CH{number:03d}", "section_code": section, "category": category,
                    "category_index": index, "internal_id": internal_base + section_index * 1000 + number,
                    "prompt": f"按要求完成“{topic}”的操作（第 {index} 题）。", "topic": topic, "score_tenths": tenths,
                    "score_rows": score_rows(topic, tenths),
                }
                record.update(assets)
                yield prefix, number, record


def wps_bank():
    questions = []
    for prefix, number, record in questions_of(WPS_SECTIONS, wps_category_assets, 30000, 10):
        record["scoring_rules"] = []
        record["source_question_id"] = f"{prefix}-Q001"
        if record["section_code"] == "wps_word" and number == LIVE_SETTING_NUMBER:
            record["internal_id"] = LIVE_SETTING_INTERNAL_ID
            record["prompt"] = "在 WPS 文字中设置显示段落标记。"
            record["topic"] = "显示段落标记"
            record["score_rows"] = score_rows("显示段落标记", 10)
        questions.append(record)
    return {"schema_version": 1, "questions": questions}


def word_rules(record_id, rows):
    """The Word session's document rules of an MS Word chapter: the title centred and bold, one rule per row."""
    checks = [("paragraphs[0].alignment", "center"), ("paragraphs[0].runs[0].bold", True)]
    return [{"id": f"{record_id}-R{n:02d}", "step_id": record_id, "engine": "ooxml", "selector": selector,
             "expected": expected, "score_units": row["max_hundredths"], "knowledge_point": row["knowledge_point"],
             "requirement": row["requirement"]}
            for n, ((selector, expected), row) in enumerate(zip(checks, rows), 1)]


def ms_category_assets(section, number, category):
    kind = kind_of(section)
    base = f"assets/chapters/ms/{section}/c{number:02d}"
    candidate = MS_CANDIDATES[kind]
    materials = write_files(f"{base}/materials", {candidate: package(kind, f"{category}练习", False)})
    answers = write_files(f"{base}/answer", {candidate: package(kind, f"{category}练习", True)})
    return {"candidate_file": candidate, "materials_dir": f"{base}/materials", "material_files": materials,
            "material_sha256": tree_digest([(e["path"], e["sha256"]) for e in materials]),
            "full_answer_dir": f"{base}/answer", "answer_files": answers,
            "answer_sha256": tree_digest([(e["path"], e["sha256"]) for e in answers])}


def ms_bank():
    """Word chapters carry exact hundredths (25 points each); spreadsheet and presentation chapters are scored
    in tenths only, so the pages must never read their units as hundredths."""
    questions = []
    for _, _, record in questions_of(MS_SECTIONS, ms_category_assets, 40000, 25):
        if record["section_code"] == "ms_word":
            record["score_rows"] = score_rows(record["topic"], 25, exact=True)
            record["score_hundredths"] = 250
            record["scoring_rules"] = word_rules(record["id"], record["score_rows"])
        questions.append(record)
    return {"questions": questions}


def write():
    write_json("wps_chapter_bank.json", wps_bank())
    write_json("ms_chapter_bank.json", ms_bank())
