"""The nine chapter questions of WPS chapter bank schema 2 that are scored by explicit reviewed rules: five
Writer chapters whose rules are copies of reviewed rules of Writer questions 14, 18 and 20, and four spreadsheet
chapters that are slices of spreadsheet question 20's reviewed rules. Each comes with its own material file and
the answer that completes exactly its task: the Writer chapters take their source question's document before
and after the step, the spreadsheet chapters question 20's finished workbook with and without their task."""

from demo_content import bank_wps_spreadsheet as sheet_bank
from demo_content import q020_workbook as q020
from demo_content.bank_wps_word import reviewed_rules
from demo_content.wps_word_reviewed import REVIEWED



def numbering_check(rule_id, prefixes, numbers, num_format, level_texts, first_line_chars):
    return {"rule_id": rule_id, "handler": "automatic_numbering", "paragraph_prefixes": prefixes, "numbers": numbers,
            "num_format": num_format, "level_texts": level_texts, "first_line_chars": first_line_chars}


def reference_checks(prefix, first, last):
    return [{"rule_id": f"{prefix}{n:02d}", "handler": "reference14"} for n in range(first, last + 1)]


# Writer chapters: id, internal id, source ordinal, (section, category, position, topic), prompt, the source
# document states before and after, and the reviewed checks, one per copied rule.
WORD_CHAPTERS = [
    ("WPSWORD-CH232", 37525, 14, ("开始", 37, "项目符号和编号"), "为两条考生须知设置编号样式“一、二、”。", 3, 4,
     [numbering_check("Q014-S04-R04", ["本人在考前14天如实填写", "考试过程中"], [1, 2], "chineseCounting", ["%1、"], None)]),
    ("WPSWORD-CH233", 37526, 18, ("开始", 38, "项目符号和编号"),
     "为四种大歌所在段落设置编号样式“1．2．3．4．”，并设置首行缩进2字符。", 3, 4,
     [numbering_check("Q018-S04-R07", ["嘎所又被称为声音大歌", "嘎嘛被称柔声大歌", "嘎想又称伦理大歌", "嘎吉又叫叙事大歌"],
                      [1, 2, 3, 4], "decimal", ["%1.", "%1．"], 2)]),
    ("WPSWORD-CH234", 37527, 18, ("开始", 25, "段落设置"),
     "为标题“侗族大歌”应用“标题1”样式，并将标题1样式修改为字符间距加宽0.4厘米、居中对齐。", 2, 3,
     [{"rule_id": "Q018-S03-R01", "handler": "heading_style", "title": "侗族大歌"},
      {"rule_id": "Q018-S03-R02", "handler": "heading_spacing", "title": "侗族大歌", "minimum_pt": 11.3,
       "maximum_pt": 11.4},
      {"rule_id": "Q018-S03-R03", "handler": "heading_alignment", "title": "侗族大歌", "expected": "center"}]),
    ("WPSWORD-CH235", 37523, 20, ("插入", 20, "表格"),
     "将表格居中对齐，第1列宽3厘米、第2至5列宽2.2厘米、第6列宽2.5厘米，并在合计行中计算各年份和全部年份的合计。", 3, 4, reference_checks("Q020-S04-R", 6, 13)),
    ("WPSWORD-CH236", 37524, 20, ("插入", 28, "文本框"),
     "插入12×2厘米的圆角矩形文本框，输入“中国四大名山”，设为华文行楷、26磅、加粗、深红色、居中，轮廓为1.5磅实线"
     "（蓝色，个性色1，深色25%），相对页面水平居中。", 5, 6, reference_checks("Q020-S06-R", 1, 13)),
]

# Spreadsheet chapters: id, internal id, (category, position, topic), prompt, reviewed rule ids.
SHEET_CHAPTERS = [
    ("WPSSHEET-CH237", 37519, ("开始", 7, "对齐方式"),
     "在“期评成绩”的 A1 单元格输入分两行的标题：第一行“大学计算机期末考试”，第二行“成绩表”（在单元格内换行）。",
     ["Q020-S01-R08"]),
    ("WPSSHEET-CH238", 37521, ("插入", 11, "数据透视表"),
     "在“期评成绩”的 H2 单元格起插入数据透视表（数据源为 A2:F104，不加筛选行，透视表占 H2:I5）：行为“性别”"
     f"（依次为“男”“女”），值为“期评成绩”的平均值；将值字段名称改为“{q020.DATA_CAPTION}”；将 I3:I5 的平均值设为"
     "数值格式、保留 1 位小数（男 69.9、女 73.2、总计 71.3）。",
     ["Q020-S04-R16", "Q020-S04-R17", "Q020-S04-R18", "Q020-S04-R19"]),
    ("WPSSHEET-CH239", 37520, ("公式和函数", 26, "函数VLOOKUP"),
     "在“期评成绩”的 D3 单元格用 VLOOKUP 函数按学号 A3 在“上机成绩”的 $A$2:$E$103 中精确查找第 5 列的平均成绩"
     "（=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)）。",
     ["Q020-S02-R10"]),
    ("WPSSHEET-CH240", 37522, ("页面布局", 6, "页面设置"),
     "将“期评成绩”的打印区域设为 A1:F104，页面水平居中，顶端标题行设为第 2 行（$2:$2）；页眉页脚设为奇偶页不同："
     "奇数页页脚左侧、偶数页页脚右侧插入页码。",
     ["Q020-S05-R20", "Q020-S05-R21", "Q020-S05-R22", "Q020-S05-R23"]),
]


def chapter_rows(topic, rules):
    """One score row per copied rule, worth what the rule is worth."""
    return [{"ordinal": n, "max_tenths": rule["score_units"], "logic": "单一", "knowledge_point": topic,
             "requirement": rule.get("requirement", topic), "standard_answer": "与满分答案一致",
             "candidate_answer": "已完成", "result": "正确"} for n, rule in enumerate(rules, 1)]


def head(record_id, section, internal_id, placement, prompt, rules, block, source_id, source_internal_id):
    category, _, topic = placement
    units = sum(rule["score_units"] for rule in rules)
    return {"id": record_id, "section_code": section, "category": category, "internal_id": internal_id,
            "prompt": prompt, "topic": topic, "score_tenths": units, "score_hundredths": units * 10,
            "scoring_rules": rules, "score_rows": chapter_rows(topic, rules), "source_question_id": source_id,
            "source_internal_id": source_internal_id, "chapter_scoring": block}


def word_chapters():
    """(record head, position in its category, material bytes, answer bytes) of the Writer chapters."""
    for record_id, internal_id, ordinal, placement, prompt, before, after, checks in WORD_CHAPTERS:
        wanted = [check["rule_id"] for check in checks]
        rules = [rule for rule in reviewed_rules(ordinal) if rule["id"] in wanted]
        block = {"schema_version": 1, "kind": "word_chapter_rules", "source_question_id": f"WPSWORD-Q{ordinal:03d}",
                 "rule_ids": wanted, "checks": checks}
        document = REVIEWED[ordinal][3]
        record = head(record_id, "wps_word", internal_id, placement, prompt, rules, block, f"WPSWORD-Q{ordinal:03d}",
                      REVIEWED[ordinal][1])
        yield record, placement[1], document(before), document(after)


def sheet_chapters():
    """The same for the spreadsheet chapters, whose rules are question 20's reviewed rules."""
    reviewed = {rule["id"]: rule for rule in sheet_bank.q020_reviewed_rules(sheet_bank.q020_native_groups())}
    for record_id, internal_id, placement, prompt, rule_ids in SHEET_CHAPTERS:
        block = {"kind": "spreadsheet_source_rules", "schema_version": 1, "source_question_id": "WPSSHEET-Q020",
                 "profile": "reviewed_native_groups_37081", "rule_ids": rule_ids}
        record = head(record_id, "wps_spreadsheet", internal_id, placement, prompt,
                      [reviewed[rule_id] for rule_id in rule_ids], block, "WPSSHEET-Q020", 37081)
        yield record, placement[1], workbook(record_id, False), workbook(record_id, True)


# --- The 期评成绩 workbooks --------------------------------------------------------------------------------

# What each spreadsheet chapter's material lacks of question 20's full answer: exactly its own task.
SHEET_TASKS = {"WPSSHEET-CH237": "title", "WPSSHEET-CH238": "pivot", "WPSSHEET-CH239": "lookup_d3",
               "WPSSHEET-CH240": "print"}


def workbook(record_id, answer):
    """The chapter's workbook: question 20's finished workbook, before or after the chapter's task."""
    return q020.book(q020.STEPS, () if answer else (SHEET_TASKS[record_id],))
