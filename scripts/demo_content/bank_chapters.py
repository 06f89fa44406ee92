"""The chapter-practice banks of the demo content: the complete WPS chapter bank (wps_chapter_bank.json, the 240
questions of bank schema 2, subject 14) and the complete MS chapter bank (ms_chapter_bank.json, all 270 questions
of the three sections, subjects 15 and 65). Every category has its own material and answer files, real .docx,
.xlsx and .pptx packages written by ooxml.py; the WPS answers are answer patches (the changed package members)
and the MS answers whole answer folders. Every prompt says what its answer does, and rules of the source session
check it in any program's file. The nine WPS questions that schema 2 adds are scored by explicit reviewed rules
and have files of their own (wps_chapter_reviewed.py); every WPS question names its reference topic for the
picker. Deterministic: the same files and digests on every run."""

import hashlib
import io
import json
import os
import zipfile

from demo_content.common import ROOT, write_bytes, write_json
from demo_content.ooxml import docx, pptx, xlsx
from demo_content.wps_chapter_reviewed import sheet_chapters, word_chapters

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

# The reference topics of each category, each with the number of its last question, as the chapter picker
# groups the MS categories (src/subjects/office_chapters/picker_topic_ranges.cpp; a test keeps the two in step). Every
# generated question carries the topic of its number; the WPS questions also name it in their reference_picker,
# from which the picker groups the longer schema-2 categories.
TOPIC_RANGES = {
    ("wps_word", "开始"): [("字体设置", 10), ("文本效果", 13), ("段落设置", 24), ("查找替换", 29), ("替换格式", 31), ("文字工具", 33),
        ("项目符号和编号", 35)],
    ("wps_word", "页面布局"): [("页面设置", 5), ("页面背景", 8), ("页面边框", 9), ("分栏", 11)],
    ("wps_word", "插入"): [("图片", 4), ("首字下沉", 6), ("页眉页脚", 9), ("表格", 19), ("水印", 21), ("表格公式", 22), ("形状", 23),
        ("艺术字", 24), ("文本框", 26)],
    ("wps_spreadsheet", "开始"): [("对齐方式", 6), ("字体设置", 10), ("数字格式", 15), ("条件格式", 18), ("表格样式", 20), ("设置单元格", 28),
        ("工作表", 32), ("边框底纹", 36), ("新建和移动工作表", 37)],
    ("wps_spreadsheet", "插入"): [("图表", 6), ("数据透视表", 10)],
    ("wps_spreadsheet", "公式和函数"): [("公式基本概念", 1), ("简单计算", 6), ("函数SUM", 12), ("函数AVERAGE", 16), ("函数COUNT", 17),
        ("绝对引用", 18), ("函数RANK、RANK.EQ", 19), ("函数COUNTIF", 20), ("函数SUMIF", 21), ("函数IF", 23), ("函数IFS", 24),
        ("函数VLOOKUP", 25), ("函数SUBTOTAL", 26)],
    ("wps_spreadsheet", "数据"): [("数据填充", 1), ("排序", 4), ("分类汇总", 7), ("筛选", 9), ("删除重复项", 10)],
    ("wps_spreadsheet", "页面布局"): [("页面设置", 5)],
    ("wps_spreadsheet", "审阅和视图"): [("保护工作表", 1)],
    ("wps_presentation", "开始"): [("幻灯片", 9), ("字体设置", 13), ("艺术效果", 15), ("段落设置", 17)],
    ("wps_presentation", "插入"): [("图片", 5), ("链接", 7), ("表格", 11), ("视频和音频", 13), ("日期和编号", 16), ("智能图形", 18),
        ("艺术字", 20), ("形状", 21)],
    ("wps_presentation", "设计"): [("模板", 2), ("背景", 5), ("页面设置", 6), ("配色方案", 7)],
    ("wps_presentation", "动画和切换"): [("动画", 9), ("切换", 15)],
    ("wps_presentation", "幻灯片放映"): [("自定义放映", 1), ("设置放映方式", 3)],
    ("wps_presentation", "视图和审阅"): [("幻灯片母版", 5), ("备注页", 6)],
    ("wps_presentation", "文件"): [("文件打包", 1)],
    ("ms_word", "文件"): [("信息属性", 3)],
    ("ms_word", "开始"): [("文本输入", 1), ("字体设置", 15), ("段落设置", 22), ("项目格式", 29), ("样式", 33), ("查找与替换", 36)],
    ("ms_word", "插入"): [("封面", 2), ("表格（布局）", 8), ("表格（设计）", 13), ("图片", 16), ("链接", 18), ("首字下沉", 21), ("页眉页脚", 29)],
    ("ms_word", "设计"): [("水印", 3), ("页面背景", 8), ("页面边框", 10)],
    ("ms_word", "页面布局"): [("页面设置", 3), ("分隔符", 6), ("分栏", 8)],
    ("ms_word", "引用与审阅"): [("脚注与尾注", 4), ("简繁体转化", 6)],
    ("ms_spreadsheet", "开始"): [("工作表", 2), ("粘贴", 3), ("对齐方式", 5), ("设置单元格", 7), ("数字格式", 9), ("条件格式", 16),
        ("表格样式", 17), ("边框与填充", 18)],
    ("ms_spreadsheet", "插入"): [("图表", 9), ("数据透视表", 13)],
    ("ms_spreadsheet", "公式与函数"): [("函数基本概念", 2), ("简单计算", 7), ("绝对引用", 10), ("函数SUM", 13), ("函数AVERAGE", 15),
        ("函数IF", 21), ("函数SUMIF", 25), ("函数MAX、MIN", 26), ("函数RANK.EQ、RANK", 29), ("函数VLOOKUP", 34),
        ("函数AVERAGEIF", 39), ("函数AVERAGEIFS", 40), ("函数COUNTIF", 43), ("函数COUNTIFS", 47), ("函数YEAR、MONTH、DAY", 48),
        ("函数TEXT", 50), ("函数ROUNDUP", 51), ("函数AND、OR", 53)],
    ("ms_spreadsheet", "数据"): [("排序", 3), ("自动筛选", 6), ("高级筛选", 10), ("分类汇总", 13), ("数据工具", 14)],
    ("ms_presentation", "开始"): [("幻灯片", 6), ("字体段落", 11), ("备注", 13)],
    ("ms_presentation", "插入"): [("图片", 7), ("形状", 9), ("SmartArt", 15), ("图表", 16), ("艺术字", 20), ("链接", 24),
        ("表格", 31), ("页眉页脚", 34), ("幻灯片编号", 35)],
    ("ms_presentation", "设计"): [("主题", 3), ("幻灯片大小", 6), ("背景格式", 11)],
    ("ms_presentation", "切换与动画"): [("动画", 12), ("切换", 17)],
    ("ms_presentation", "放映"): [("设置放映方式", 3), ("隐藏幻灯片", 4)],
}

# The paragraph-mark chapter: its task is a view setting that is read from the running word processor.
LIVE_SETTING_NUMBER = 14
LIVE_SETTING_INTERNAL_ID = 27965

CANDIDATES = {"word": "WPS.docx", "spreadsheet": "ET.xlsx", "presentation": "WPP.pptx"}
MS_CANDIDATES = {"word": "Word.docx", "spreadsheet": "Excel.xlsx", "presentation": "PowerPoint.pptx"}


def topic_of(section, category, number):
    for topic, last in TOPIC_RANGES[(section, category)]:
        if number <= last:
            return topic
    raise ValueError(f"no reference topic for {section} {category} {number}")


def sha(data):
    return hashlib.sha256(data).hexdigest()


def kind_of(section):
    return section.split("_", 1)[1]


def package(kind, title, answer, placeholders=False):
    """The material (answer False) or full-answer package of a category: the answer bolds and centres the
    title, fills in the total or adds the summary slide (with `placeholders`, from a layout's placeholders, as
    an office program adds it)."""
    if kind == "word":
        head = {"bold": True, "align": "center", "size": 32} if answer else {}
        return docx([(title, head), ("请按题目要求完成本文档的操作。", {})])
    if kind == "spreadsheet":
        total = ("=SUM(B2:B3)", 300) if answer else ""
        return xlsx([["项目", "金额"], ["一月", 120], ["二月", 180], ["合计", total]])
    slides = [[title, "章节练习素材"]]
    if answer:
        slides.append(("content", ["小结", "已完成本章节的操作"]) if placeholders else ["小结", "已完成本章节的操作"])
    return pptx(slides, placeholders=placeholders)


# What an MS chapter's answer does, as its prompt asks it: the Word rules check the title's alignment and bold
# face, the difference rules of the other kinds every value the answer changed.
MS_TASKS = {"word": "（1）将标题段设置为居中对齐；（2）将标题段文字设置为加粗。",
            "spreadsheet": "在 B4 单元格中用 SUM 函数计算 B2:B3 之和。",
            "presentation": "在末尾新增一张幻灯片，标题为“小结”，正文为“已完成本章节的操作”。"}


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


def patch_assets(base, candidate, material, answer):
    """The material folder and the answer patch (the members that differ, a manifest with every digest) of a
    candidate package."""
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


def wps_category_assets(section, number, category):
    """The shared material folder and answer patch of one WPS category."""
    kind = kind_of(section)
    return patch_assets(f"assets/chapters/wps/{section}/c{number:02d}", CANDIDATES[kind],
                        package(kind, f"{category}练习", False, True), package(kind, f"{category}练习", True, True))


# What a WPS chapter's answer does, as its prompt asks it, and the rules of the chapter's source session that
# check it in any program's file: the Word title's bold face and alignment, the spreadsheet's total formula, the
# new slide's title placeholder and body text. The rules share the source session's units evenly; the chapter
# spreads what they earn over its own score rows.
WPS_TASKS = {"word": "（1）将标题段文字设置为加粗；（2）将标题段设置为居中对齐。",
             "spreadsheet": "在 B4 单元格中用 SUM 函数计算 B2:B3 之和。",
             "presentation": "在末尾新增一张幻灯片，标题为“小结”，正文为“已完成本章节的操作”。"}


def wps_rules(record_id, kind):
    if kind == "word":
        return [{"id": f"{record_id}-R{n:02d}", "engine": "ooxml", "selector": selector, "expected": expected,
                 "score_units": 50, "knowledge_point": point, "requirement": requirement, "standard_answer": answer}
                for n, (selector, expected, point, requirement, answer) in enumerate([
                    ("paragraphs[0].runs[0].bold", True, "加粗", "标题段文字设置为加粗", "加粗"),
                    ("paragraphs[0].alignment", "center", "段落对齐", "标题段居中对齐", "居中")], 1)]
    if kind == "spreadsheet":
        return [{"id": f"{record_id}-R01", "source_ordinal": 1, "selector": 'sheets["Sheet1"].cells["B4"].formula',
                 "operator": "formula_equals", "expected": "=SUM(B2:B3)", "score_units": 100,
                 "knowledge_point": "函数", "requirement": "在 B4 用 SUM 函数计算 B2:B3 之和",
                 "standard_answer": "=SUM(B2:B3)"}]
    return [{"rule_id": f"{record_id}-R{n:03d}", "clause_id": f"C{n:03d}", "type": "text", "selector": selector,
             "expected": text, "knowledge_point": point, "requirement": requirement, "score_units": 50}
            for n, (selector, text, point, requirement) in enumerate([
                ({"slide": 2, "placeholder_type": "title"}, "小结", "新增幻灯片", "在末尾新增一张幻灯片，标题为“小结”"),
                ({"slide": 2, "text": "已完成本章节的操作"}, "已完成本章节的操作", "幻灯片文本",
                 "该幻灯片的正文为“已完成本章节的操作”")], 1)]


def questions_of(sections, category_assets, internal_base, tenths):
    """The head of every question of the sections in bank order, with its category's files: id, section,
    category and position in it, internal id, prompt, topic, maximum and score rows."""
    for section_index, (section, prefix, categories) in enumerate(sections):
        number = 0
        for category_number, (category, count) in enumerate(categories, 1):
            assets = category_assets(section, category_number, category)
            for index in range(1, count + 1):
                number += 1
                topic = topic_of(section, category, index)
                record = {
                    "id": f"{prefix}-CH{number:03d}", "section_code": section, "category": category,
                    "category_index": index, "internal_id": internal_base + section_index * 1000 + number,
                    "prompt": f"按要求完成“{topic}”的操作（第 {index} 题）。", "topic": topic, "score_tenths": tenths,
                    "score_rows": score_rows(topic, tenths),
                }
                record.update(assets)
                yield prefix, number, record


def insert_reviewed(questions, record, position):
    """Puts a reviewed record at its position (from 1) in its category."""
    group = [i for i, q in enumerate(questions)
             if (q["section_code"], q["category"]) == (record["section_code"], record["category"])]
    at = group[position - 1] if position <= len(group) else group[-1] + 1
    questions.insert(at, record)


def wps_bank():
    questions = []
    for prefix, number, record in questions_of(WPS_SECTIONS, wps_category_assets, 30000, 10):
        kind = kind_of(record["section_code"])
        # The prompt says what the answer does: a student's file can only meet what the prompt asks.
        record["prompt"] = record["prompt"][:-1] + "：" + WPS_TASKS[kind]
        record["scoring_rules"] = wps_rules(record["id"], kind)
        record["source_question_id"] = f"{prefix}-Q001"
        record["reference_picker"] = {"schema_version": 2, "topic": record["topic"]}
        if record["section_code"] == "wps_word" and number == LIVE_SETTING_NUMBER:
            record["internal_id"] = LIVE_SETTING_INTERNAL_ID
            record["prompt"] = "在 WPS 文字中设置显示段落标记。"
            record["topic"] = "显示段落标记"
            record["score_rows"] = score_rows("显示段落标记", 10)
            record["scoring_rules"] = []
        questions.append(record)
    reviewed = sorted(list(word_chapters()) + list(sheet_chapters()), key=lambda item: item[1])
    for record, position, material, answer in reviewed:
        section = record["section_code"]
        record.update(patch_assets(f"assets/chapters/wps/{section}/{record['id'].split('-')[1].lower()}",
                                   CANDIDATES[kind_of(section)], material, answer))
        record["reference_picker"] = {"schema_version": 2, "topic": record["topic"]}
        insert_reviewed(questions, record, position)
    # Schema 2 numbers every category afresh and gives each question its category's size.
    counts = {}
    for record in questions:
        key = (record["section_code"], record["category"])
        counts[key] = counts.get(key, 0) + 1
        record["category_index"] = counts[key]
    for record in questions:
        record["reference_picker"]["category_count"] = counts[(record["section_code"], record["category"])]
    return {"schema_version": 2, "questions": questions}


# The document rules of an MS Word chapter, one per score row: selector, expected value, the requirement and
# the standard answer in the word processor's words.
WORD_CHECKS = [("paragraphs[0].alignment", "center", "标题段设置为居中对齐", "居中"),
               ("paragraphs[0].runs[0].bold", True, "标题段文字设置为加粗", "加粗")]


def word_rules(record_id, rows):
    """The Word session's document rules of an MS Word chapter: the title centred and bold, one rule per row."""
    return [{"id": f"{record_id}-R{n:02d}", "step_id": record_id, "engine": "ooxml", "selector": selector,
             "expected": expected, "score_units": row["max_hundredths"], "knowledge_point": row["knowledge_point"],
             "requirement": requirement, "standard_answer": standard}
            for n, ((selector, expected, requirement, standard), row) in enumerate(zip(WORD_CHECKS, rows), 1)]


def ms_category_assets(section, number, category):
    kind = kind_of(section)
    base = f"assets/chapters/ms/{section}/c{number:02d}"
    candidate = MS_CANDIDATES[kind]
    materials = write_files(f"{base}/materials", {candidate: package(kind, f"{category}练习", False, True)})
    answers = write_files(f"{base}/answer", {candidate: package(kind, f"{category}练习", True, True)})
    return {"candidate_file": candidate, "materials_dir": f"{base}/materials", "material_files": materials,
            "material_sha256": tree_digest([(e["path"], e["sha256"]) for e in materials]),
            "full_answer_dir": f"{base}/answer", "answer_files": answers,
            "answer_sha256": tree_digest([(e["path"], e["sha256"]) for e in answers])}


def ms_bank():
    """Word chapters carry exact hundredths (25 points each); spreadsheet and presentation chapters are scored
    in tenths only, so the pages must never read their units as hundredths."""
    questions = []
    for _, _, record in questions_of(MS_SECTIONS, ms_category_assets, 40000, 25):
        # The prompt says what the answer does: a student's file can only meet what the prompt asks.
        record["prompt"] = record["prompt"][:-1] + "：" + MS_TASKS[kind_of(record["section_code"])]
        if record["section_code"] == "ms_word":
            record["score_rows"] = score_rows(record["topic"], 25, exact=True)
            for row, (_, _, requirement, standard) in zip(record["score_rows"], WORD_CHECKS):
                row.update(requirement=requirement, standard_answer=standard)
            record["score_hundredths"] = 250
            record["scoring_rules"] = word_rules(record["id"], record["score_rows"])
        questions.append(record)
    return {"questions": questions}


def write():
    write_json("wps_chapter_bank.json", wps_bank())
    write_json("ms_chapter_bank.json", ms_bank())
