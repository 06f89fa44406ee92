"""The nine chapter questions of WPS chapter bank schema 2 that are scored by explicit reviewed rules: five
Writer chapters whose rules are copies of reviewed rules of Writer questions 14, 18 and 20, and four spreadsheet
chapters that are slices of spreadsheet question 20's reviewed rules. Each comes with its own material file and
the answer that completes exactly its task: the Writer chapters take their source question's document before
and after the step, the spreadsheet chapters small workbooks of the 期评成绩 sheet written below."""

from demo_content import bank_wps_spreadsheet as sheet_bank
from demo_content.bank_wps_word import reviewed_rules
from demo_content.ooxml import DOC_REL, content_types, ooxml_package, relationships, xml_text
from demo_content.wps_word_reviewed import REVIEWED

SHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
SML = "application/vnd.openxmlformats-officedocument.spreadsheetml"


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
    ("WPSSHEET-CH237", 37519, ("开始", 7, "对齐方式"), "在A1单元格中输入两行标题“大学计算机期末考试”“成绩表”。",
     ["Q020-S01-R08"]),
    ("WPSSHEET-CH238", 37521, ("插入", 11, "数据透视表"),
     "在H2单元格插入数据透视表，按性别统计期评成绩的平均值，保留一位小数。",
     ["Q020-S04-R16", "Q020-S04-R17", "Q020-S04-R18", "Q020-S04-R19"]),
    ("WPSSHEET-CH239", 37520, ("公式和函数", 26, "函数VLOOKUP"), "在D3单元格中用VLOOKUP函数查找该学生的上机成绩。",
     ["Q020-S02-R10"]),
    ("WPSSHEET-CH240", 37522, ("页面布局", 6, "页面设置"),
     "设置打印区域、水平居中、顶端标题行，以及奇偶页不同的页脚页码。",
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

STUDENTS = [("2023001", "男", 85, 70.5, 66.0), ("2023002", "女", 90, 76.0, 71.5), ("2023003", "男", 78, 68.0, 72.0)]
PIVOT = [("男", 69.9), ("女", 73.2), ("总计", 71.3)]


def cell_xml(ref, value, style=0):
    s = f' s="{style}"' if style else ""
    if isinstance(value, tuple):
        return f'<c r="{ref}"{s}><f>{xml_text(value[0])}</f><v>{value[1]}</v></c>'
    if isinstance(value, str):
        return f'<c r="{ref}"{s} t="inlineStr"><is><t xml:space="preserve">{xml_text(value)}</t></is></c>'
    return f'<c r="{ref}"{s}><v>{value}</v></c>'


def summary_rows(record_id, answer):
    """Rows of the 期评成绩 sheet: the title, the header, three students and, for the pivot chapter's answer,
    the pivot table's cells in H2:I5 (the averages in the one-decimal format, style 1)."""
    title = sheet_bank.Q020_TITLE if answer or record_id != "WPSSHEET-CH237" else "成绩表"
    rows = {1: [cell_xml("A1", title)],
            2: [cell_xml(f"{c}2", t) for c, t in zip("ABCDEF", ["学号", "性别", "平时成绩", "上机成绩", "期末成绩", "期评成绩"])]}
    for r, (number, sex, usual, lab, exam) in enumerate(STUDENTS, 3):
        # The lookup chapter's material holds the looked-up values without their formulas.
        lookup = (f"VLOOKUP(A{r},上机成绩!$A$2:$E$103,5,FALSE)", lab)
        cells = [cell_xml(f"A{r}", number), cell_xml(f"B{r}", sex), cell_xml(f"C{r}", usual),
                 cell_xml(f"D{r}", lookup if answer or record_id != "WPSSHEET-CH239" else lab),
                 cell_xml(f"E{r}", exam), cell_xml(f"F{r}", (f"C{r}*0.2+D{r}*0.3+E{r}*0.5",
                                                               round(usual * 0.2 + lab * 0.3 + exam * 0.5, 2)))]
        rows[r] = cells
    if answer and record_id == "WPSSHEET-CH238":
        rows[2] += [cell_xml("H2", "性别"), cell_xml("I2", "平均值项:期评成绩")]
        for r, (label, average) in enumerate(PIVOT, 3):
            rows[r] += [cell_xml(f"H{r}", label), cell_xml(f"I{r}", average, 1)]
    return "".join(f'<row r="{r}">{"".join(cells)}</row>' for r, cells in sorted(rows.items()))


def print_settings(record_id, answer):
    if not answer or record_id != "WPSSHEET-CH240":
        return ""
    return ('<printOptions horizontalCentered="1"/><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" '
            'header="0.3" footer="0.3"/><headerFooter differentOddEven="1"><oddFooter>&amp;L&amp;P</oddFooter>'
            '<evenFooter>&amp;R&amp;P</evenFooter></headerFooter>')


def pivot_parts():
    fields = "".join(f'<cacheField name="{name}" numFmtId="0"><sharedItems/></cacheField>'
                     for name in ["学号", "性别", "平时成绩", "上机成绩", "期末成绩", "期评成绩"])
    cache = (f'<pivotCacheDefinition xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}" refreshOnLoad="1" recordCount="0">'
             '<cacheSource type="worksheet"><worksheetSource ref="A2:F104" sheet="期评成绩"/></cacheSource>'
             f'<cacheFields count="6">{fields}</cacheFields></pivotCacheDefinition>')
    pivot_fields = ('<pivotField showAll="0"/><pivotField axis="axisRow" showAll="0"><items count="3"><item x="0"/>'
                    '<item x="1"/><item t="default"/></items></pivotField>' + '<pivotField showAll="0"/>' * 3
                    + '<pivotField dataField="1" showAll="0"/>')
    table = (f'<pivotTableDefinition xmlns="{SHEET_NS}" name="数据透视表1" cacheId="1" dataCaption="值" '
             'applyNumberFormats="0" applyBorderFormats="0" applyFontFormats="0" applyPatternFormats="0" '
             'applyAlignmentFormats="0" applyWidthHeightFormats="1" updatedVersion="6" createdVersion="6">'
             '<location ref="H2:I5" firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/>'
             f'<pivotFields count="6">{pivot_fields}</pivotFields><rowFields count="1"><field x="1"/></rowFields>'
             '<dataFields count="1"><dataField name="平均值项:期评成绩" fld="5" subtotal="average" baseField="0" '
             'baseItem="0" numFmtId="176"/></dataFields></pivotTableDefinition>')
    return cache, table


STYLES = (f'<styleSheet xmlns="{SHEET_NS}"><numFmts count="1"><numFmt numFmtId="176" formatCode="0.0"/></numFmts>'
          '<fonts count="1"><font><sz val="11"/><name val="宋体"/></font></fonts><fills count="2"><fill>'
          '<patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
          '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
          '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
          '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
          '<xf numFmtId="176" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
          '<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles></styleSheet>')


def workbook(record_id, answer):
    """The chapter's workbook: 期评成绩 with its two source sheets, before or after the chapter's task."""
    pivot = answer and record_id == "WPSSHEET-CH238"
    names = [sheet_bank.Q020_SHEET, sheet_bank.Q020_LAB, sheet_bank.Q020_EXAM]
    sheet_list = "".join(f'<sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>' for i, name in enumerate(names, 1))
    rels = [(f"rId{i}", "worksheet", f"worksheets/sheet{i}.xml") for i in range(1, 4)] + [("rId4", "styles", "styles.xml")]
    overrides = [("/xl/workbook.xml", SML + ".sheet.main+xml"), ("/xl/styles.xml", SML + ".styles+xml")]
    overrides += [(f"/xl/worksheets/sheet{i}.xml", SML + ".worksheet+xml") for i in range(1, 4)]
    extras = ""
    if answer and record_id == "WPSSHEET-CH240":
        extras += ('<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">期评成绩!$A$1:$F$104'
                   '</definedName><definedName name="_xlnm.Print_Titles" localSheetId="0">期评成绩!$2:$2'
                   '</definedName></definedNames>')
    if pivot:
        rels.append(("rId5", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"))
        extras += '<pivotCaches><pivotCache cacheId="1" r:id="rId5"/></pivotCaches>'
        overrides += [("/xl/pivotCache/pivotCacheDefinition1.xml", SML + ".pivotCacheDefinition+xml"),
                      ("/xl/pivotTables/pivotTable1.xml", SML + ".pivotTable+xml")]
    summary = (f'<worksheet xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}"><sheetData>{summary_rows(record_id, answer)}'
               f'</sheetData>{print_settings(record_id, answer)}</worksheet>')
    parts = [("[Content_Types].xml", content_types([], overrides)),
             ("_rels/.rels", relationships([("rId1", "officeDocument", "xl/workbook.xml")])),
             ("xl/workbook.xml", f'<workbook xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}"><sheets>{sheet_list}</sheets>'
                                 f'{extras}</workbook>'),
             ("xl/_rels/workbook.xml.rels", relationships(rels)),
             ("xl/styles.xml", STYLES),
             ("xl/worksheets/sheet1.xml", summary)]
    for i, header in [(2, ["学号", "上机一", "上机二", "上机三", "平均"]), (3, ["学号", "成绩"])]:
        cells = "".join(cell_xml(f"{chr(65 + c)}1", text) for c, text in enumerate(header))
        parts.append((f"xl/worksheets/sheet{i}.xml", f'<worksheet xmlns="{SHEET_NS}"><sheetData><row r="1">{cells}'
                                                     '</row></sheetData></worksheet>'))
    if pivot:
        cache, table = pivot_parts()
        parts += [("xl/worksheets/_rels/sheet1.xml.rels",
                   relationships([("rId1", "pivotTable", "../pivotTables/pivotTable1.xml")])),
                  ("xl/pivotCache/pivotCacheDefinition1.xml", cache),
                  ("xl/pivotTables/pivotTable1.xml", table),
                  ("xl/pivotTables/_rels/pivotTable1.xml.rels",
                   relationships([("rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml")]))]
    return ooxml_package(parts)
