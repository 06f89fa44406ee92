"""The WPS spreadsheet bank of subject 14: twenty operation questions with their materials, full-score answers and
the materials and answer of every practice step, all workbooks written by the small SpreadsheetML writer below,
each question's rule rows for the semantic rule builder, and question 20's native scoring groups with the reviewed
rules rebuilt from them (the loader accepts question 20 only when the stored rules equal its own rebuild).

Questions 1 to 19 start from one small data sheet. Each source step applies one operation to its own cells (a
formula column, a bold caption, a merged caption, a value, a column width, a number format, a sheet rename), so
a step's answer holds the steps before it plus this one, and the full answer holds them all. The rule rows check
exactly what the operations did. Question 20's workbooks are small sketches of its three sheets: its reviewed
rules ask for far more (pivot table, conditional format, print settings), so its shipped snapshots count through
the registered reference totals, as the full answers of the questions with a registered full answer do.

Run as a script with `--half-right ORDINAL OUT.xlsx` it writes the materials workbook of that question with only
the first half of its steps applied (the tests use it for a half-right answer)."""

import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from demo_content.common import ROOT, png, write_bytes, write_json  # noqa: E402
from demo_content.ooxml import column_name as column, content_types, ooxml_package, relationships, xml_text  # noqa: E402

PREFIX = "assets/wps_spreadsheet"
SHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

# Step scores (tenths of a point) by question, summing to 200 (question 13: 195 plus its +5 reconciliation).
STEP_UNITS = {
    1: [50, 30, 30, 30, 25, 10, 25], 2: [30, 35, 30, 40, 40, 25], 3: [75, 50, 40, 35], 4: [82, 30, 20, 68],
    5: [50, 30, 70, 50], 6: [58, 32, 10, 100], 7: [50, 75, 33, 42], 8: [30, 100, 20, 20, 30],
    9: [30, 50, 25, 30, 50, 15], 10: [30, 40, 20, 20, 20, 30, 40], 11: [30, 30, 20, 20, 20, 20, 30, 30],
    12: [10, 125, 15, 20, 30], 13: [20, 35, 25, 30, 30, 40, 15], 14: [50, 25, 60, 25, 40],
    15: [100, 25, 15, 30, 30], 16: [15, 145, 40], 17: [83, 117], 18: [25, 20, 10, 30, 15, 45, 55],
    19: [10, 45, 20, 30, 55, 40], 20: [60, 40, 30, 30, 40],
}

# The registered whole-question totals of each practice step's materials and answer snapshots.
REFERENCE_TOTALS = {
    1: ([0, 50, 80, 110, 140, 165, 175], [50, 80, 110, 140, 165, 175, 200]),
    2: ([0, 30, 65, 95, 135, 175], [30, 65, 95, 135, 175, 200]),
    3: ([0, 75, 125, 165], [75, 125, 165, 200]), 4: ([0, 82, 112, 132], [82, 112, 132, 200]),
    5: ([0, 50, 80, 150], [50, 80, 150, 200]), 6: ([0, 58, 90, 100], [58, 90, 100, 200]),
    7: ([0, 50, 125, 158], [50, 125, 158, 200]), 8: ([0, 30, 130, 150, 170], [30, 130, 150, 170, 200]),
    9: ([0, 30, 80, 105, 135, 185], [30, 80, 105, 135, 185, 200]),
    10: ([0, 30, 70, 90, 110, 130, 160], [30, 70, 90, 110, 130, 160, 200]),
    11: ([0, 30, 60, 80, 100, 120, 140, 170], [30, 60, 80, 100, 120, 140, 170, 200]),
    12: ([0, 10, 135, 150, 170], [10, 135, 150, 170, 200]),
    13: ([0, 20, 60, 85, 115, 145, 185], [20, 60, 85, 115, 145, 185, 200]),
    14: ([0, 50, 75, 135, 160], [50, 75, 135, 160, 200]), 15: ([0, 100, 125, 140, 170], [100, 125, 140, 170, 200]),
    16: ([0, 15, 160], [15, 160, 200]), 17: ([0, 83], [83, 200]),
    18: ([0, 5, 25, 35, 65, 80, 145], [25, 25, 35, 65, 80, 145, 200]),
    19: ([0, 10, 55, 75, 105, 160], [10, 55, 75, 105, 160, 200]),
    20: ([0, 70, 110, 130, 160], [70, 110, 130, 160, 200]),
}

# Sheets that a step renames the data sheet to (the fixed sheet-name requirements of the rule tables).
RENAMES = {
    "Q001-S01": ["员工信息表"], "Q004-S02": ["期中考试成绩表"], "Q006-S03": ["设备销售情况表"],
    "Q009-S01": ["装修预算表"], "Q013-S01": ["会员消费记录", "季度销售表"], "Q014-S01": ["投资收益明细"],
    "Q016-S01": ["固定资产统计表-A018"], "Q019-S01": ["现有专业课程信息汇总"], "Q018-S01": ["销售记录"],
}
STAGES = {
    "Q004-S01": ["Sheet1", "期中考试成绩表"], "Q006-S01": ["Sheet1", "设备销售情况表"],
    "Q006-S02": ["Sheet1", "设备销售情况表"], "Q018-S01": ["Sheet1", "sheet1", "销售记录"],
    "Q018-S02": ["Sheet1", "sheet1", "销售记录"], "Q018-S03": ["Sheet1", "sheet1", "销售记录"],
    "Q018-S04": ["Sheet1", "sheet1", "销售记录"],
}
OVERRIDES = {"Q003-S01", "Q003-S02", "Q003-S03", "Q004-S01", "Q005-S03", "Q006-S01", "Q006-S02", "Q007-S01",
             "Q007-S03", "Q007-S04", "Q008-S01", "Q008-S02", "Q009-S02", "Q010-S03", "Q011-S03", "Q011-S04",
             "Q012-S01", "Q013-S03", "Q014-S02", "Q015-S01", "Q017-S01", "Q018-S01", "Q018-S02", "Q018-S03",
             "Q018-S04", "Q018-S05", "Q019-S04"}
EMPTY_OVERRIDES = {"Q003-S02", "Q018-S05"}
WITHOUT_EXTRAS = {"Q005-S03", "Q007-S04", "Q008-S01", "Q011-S04", "Q012-S01", "Q016-S01", "Q018-S01"}
ANOMALIES = {
    7: {"step_id": "S02", "kind": "reference_step_window_reports_zero_despite_total_increment",
        "maximum_score_units": 75, "observed_earned_score_units": 0, "cumulative_before_units": 50,
        "cumulative_after_units": 125,
        "reason": "The reference step window showed 0 earned units while the cumulative total rose by the step's "
                  "75 units."},
    16: {"step_id": "S03", "kind": "reference_step_window_reports_zero_despite_total_increment",
         "maximum_score_units": 40, "observed_earned_score_units": 0, "cumulative_before_units": 160,
         "cumulative_after_units": 200,
         "reason": "The reference step window showed 0 earned units while the cumulative total rose by the step's "
                   "40 units."},
}
Q018_EXCEPTIONS = [
    ("Q018-S01", "reference_answer_overapplies_next_step", "Q018-S02",
     "The first step's reference answer already applies part of the second step."),
    ("Q018-S02", "reference_step_material_omits_companion_asset", "Q018-S03",
     "The third step's materials lack a companion file that the second step's answer holds."),
    ("Q018-S03", "reference_step_material_restores_companion_asset", "Q018-S04",
     "The fourth step's materials bring back the companion file that the third step's lacked."),
]
Q018_CUMULATIVE = [0, 25, 5, 25, 25, 35, 35]
# The pictures that a registered full answer holds beside its workbook.
FULL_ANSWER_PICTURES = {11: "ET样张.jpg", 15: "图表样例.png", 16: "图表样例.JPG", 18: "统计分析样例.PNG"}
OPERATIONS = ["formula", "bold", "merge", "value", "width", "number_format"]
TOPICS = {1: "员工信息", 2: "月度数据", 3: "成绩单", 4: "期中成绩", 5: "税收统计", 6: "设备销售", 7: "课程成绩",
          8: "学生成绩", 9: "装修预算", 10: "员工酬金", 11: "年级成绩", 12: "销售数据", 13: "会员消费",
          14: "投资收益", 15: "直播报价", 16: "固定资产", 17: "家电销售", 18: "销售记录", 19: "课程信息",
          20: "期评成绩"}


# --- The workbook state and its writer ----------------------------------------------------------------------

def new_workbook(ordinal):
    """One data sheet of four records plus, for question 13, the second sheet that its first step renames."""
    header = ["项目", "一季度", "二季度", "三季度"]
    cells = {}
    for c, text in enumerate(header):
        cells[f"{column(c)}1"] = {"value": text}
    for r in range(2, 6):
        cells[f"A{r}"] = {"value": f"{TOPICS[ordinal]}{r - 1}"}
        for c in range(1, 4):
            cells[f"{column(c)}{r}"] = {"value": (ordinal * 7 + r * 3 + c * 5) % 90 + 10}
    sheets = [{"name": "Sheet1", "cells": cells, "merges": [], "widths": {}}]
    if ordinal == 13:
        sheets.append({"name": "Sheet2", "cells": {"A1": {"value": "季度"}}, "merges": [], "widths": {}})
    return {"sheets": sheets}


def copy_workbook(book):
    return {"sheets": [{"name": s["name"], "cells": {k: dict(v) for k, v in s["cells"].items()},
                        "merges": list(s["merges"]), "widths": dict(s["widths"]),
                        **{key: s[key] for key in ("filter", "orientation", "print_area", "conditional") if key in s}}
                       for s in book["sheets"]]}


def styles_of(book):
    """The cell formats the workbook uses, in first-use order: (bold, centred, number format)."""
    formats = [(False, False, None)]
    for sheet in book["sheets"]:
        for ref in sorted(sheet["cells"], key=cell_order):
            cell = sheet["cells"][ref]
            key = (cell.get("bold", False), cell.get("center", False), cell.get("number_format"))
            if key not in formats:
                formats.append(key)
    return formats


def cell_order(ref):
    letters = "".join(ch for ch in ref if ch.isalpha())
    digits = int("".join(ch for ch in ref if ch.isdigit()))
    index = 0
    for ch in letters:
        index = index * 26 + ord(ch) - ord("A") + 1
    return (digits, index)


def styles_xml(formats, conditional=False):
    codes = sorted({f[2] for f in formats if f[2]})
    numfmts = "".join(f'<numFmt numFmtId="{164 + i}" formatCode="{xml_text(code)}"/>' for i, code in enumerate(codes))
    xfs = ""
    for bold, center, code in formats:
        font = 1 if bold else 0
        numfmt = 164 + codes.index(code) if code else 0
        attrs = f'numFmtId="{numfmt}" fontId="{font}" fillId="0" borderId="0" xfId="0"'
        attrs += ' applyFont="1"' if bold else ""
        attrs += ' applyNumberFormat="1"' if code else ""
        if center:
            xfs += f'<xf {attrs} applyAlignment="1"><alignment horizontal="center"/></xf>'
        else:
            xfs += f"<xf {attrs}/>"
    return (f'<styleSheet xmlns="{SHEET_NS}">'
            + (f'<numFmts count="{len(codes)}">{numfmts}</numFmts>' if codes else "")
            + '<fonts count="2"><font><sz val="11"/><name val="宋体"/></font>'
            '<font><b/><sz val="11"/><name val="宋体"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill>'
            '<fill><patternFill patternType="gray125"/></fill></fills>'
            '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            f'<cellXfs count="{len(formats)}">{xfs}</cellXfs>'
            '<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles>'
            + ('<dxfs count="1"><dxf><fill><patternFill patternType="solid"><bgColor rgb="FFFFC7CE"/></patternFill>'
               "</fill></dxf></dxfs>" if conditional else "")
            + "</styleSheet>")


def sheet_xml(sheet, formats):
    rows = {}
    for ref in sorted(sheet["cells"], key=cell_order):
        rows.setdefault(cell_order(ref)[0], []).append(ref)
    data = ""
    for r in sorted(rows):
        cells = ""
        for ref in rows[r]:
            cell = sheet["cells"][ref]
            style = formats.index((cell.get("bold", False), cell.get("center", False), cell.get("number_format")))
            s = f' s="{style}"' if style else ""
            value = cell.get("value")
            if "formula" in cell:
                kind = ' t="str"' if isinstance(value, str) else ""
                shown = xml_text(value) if isinstance(value, str) else value
                cells += f'<c r="{ref}"{s}{kind}><f>{xml_text(cell["formula"])}</f><v>{shown}</v></c>'
            elif isinstance(value, str):
                cells += f'<c r="{ref}"{s} t="inlineStr"><is><t>{xml_text(value)}</t></is></c>'
            elif value is None:
                cells += f'<c r="{ref}"{s}/>'
            else:
                cells += f'<c r="{ref}"{s}><v>{value}</v></c>'
        data += f'<row r="{r}">{cells}</row>'
    cols = "".join(f'<col min="{i + 1}" max="{i + 1}" width="{w}" customWidth="1"/>'
                   for i, w in sorted(sheet["widths"].items()))
    merges = "".join(f'<mergeCell ref="{m}"/>' for m in sheet["merges"])
    return (f'<worksheet xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}">'
            + (f"<cols>{cols}</cols>" if cols else "")
            + f"<sheetData>{data}</sheetData>"
            + (f'<autoFilter ref="{sheet["filter"]}"/>' if sheet.get("filter") else "")
            + (f'<mergeCells count="{len(sheet["merges"])}">{merges}</mergeCells>' if merges else "")
            + (f'<conditionalFormatting sqref="{sheet["conditional"]}"><cfRule type="cellIs" dxfId="0" priority="1" '
               'operator="lessThan"><formula>60</formula></cfRule></conditionalFormatting>'
               if sheet.get("conditional") else "")
            + ('<pageMargins left="0.75" right="0.75" top="1" bottom="1" header="0.5" footer="0.5"/>'
               f'<pageSetup orientation="{sheet["orientation"]}"/>' if sheet.get("orientation") else "")
            + "</worksheet>")


def xlsx_bytes(book):
    formats = styles_of(book)
    sheets = book["sheets"]
    main = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    overrides = [("/xl/workbook.xml", main + ".sheet.main+xml"), ("/xl/styles.xml", main + ".styles+xml")]
    overrides += [(f"/xl/worksheets/sheet{i}.xml", main + ".worksheet+xml") for i in range(1, len(sheets) + 1)]
    sheet_list = "".join(f'<sheet name="{xml_text(s["name"])}" sheetId="{i}" r:id="rId{i}"/>'
                         for i, s in enumerate(sheets, 1))
    print_areas = "".join(f'<definedName name="_xlnm.Print_Area" localSheetId="{i}">'
                          f'{xml_text(sheet["name"])}!{sheet["print_area"]}</definedName>'
                          for i, sheet in enumerate(sheets) if sheet.get("print_area"))
    rels = [(f"rId{i}", "worksheet", f"worksheets/sheet{i}.xml") for i in range(1, len(sheets) + 1)]
    rels.append((f"rId{len(sheets) + 1}", "styles", "styles.xml"))
    parts = [
        ("[Content_Types].xml", content_types([], overrides)),
        ("_rels/.rels", relationships([("rId1", "officeDocument", "xl/workbook.xml")])),
        ("xl/workbook.xml", f'<workbook xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}"><sheets>{sheet_list}</sheets>'
                            + (f"<definedNames>{print_areas}</definedNames>" if print_areas else "") + "</workbook>"),
        ("xl/_rels/workbook.xml.rels", relationships(rels)),
        ("xl/styles.xml", styles_xml(formats, any(sheet.get("conditional") for sheet in sheets))),
    ]
    parts += [(f"xl/worksheets/sheet{i}.xml", sheet_xml(s, formats)) for i, s in enumerate(sheets, 1)]
    return ooxml_package(parts)


# --- Steps: the operation on the workbook and the rule row that checks it -----------------------------------

# The formula a formula step writes into rows 2 to 5, by question: a template with "{row}", what the step asks
# for, and the value of a row from its three quarter values and the column of first-quarter values. Relative
# references move with the row; the absolute ones ($B$2:$B$5) stay on the whole column.
FORMULAS = [
    ("SUM(B{row}:D{row})", "用 SUM 函数计算每行一季度至三季度的合计", lambda v, col: sum(v)),
    ("AVERAGE(B{row}:D{row})", "用 AVERAGE 函数计算每行三个季度的平均值", lambda v, col: sum(v) / 3),
    ("MAX(B{row}:D{row})", "用 MAX 函数求每行三个季度中的最大值", lambda v, col: max(v)),
    ('IF(SUM(B{row}:D{row})>=150,"达标","未达标")', "用 IF 函数判断每行三个季度的合计是否达到 150（达到为“达标”，否则为“未达标”）",
     lambda v, col: "达标" if sum(v) >= 150 else "未达标"),
    ('COUNTIF(B{row}:D{row},">=60")', "用 COUNTIF 函数统计每行三个季度中不低于 60 的个数",
     lambda v, col: sum(1 for x in v if x >= 60)),
    ('SUMIF(B{row}:D{row},">=50")', "用 SUMIF 函数计算每行三个季度中不低于 50 的数值之和",
     lambda v, col: sum(x for x in v if x >= 50)),
    ("RANK(B{row},$B$2:$B$5)", "用 RANK 函数按一季度数值从高到低排出每行的名次（引用区域用绝对引用 $B$2:$B$5）",
     lambda v, col: 1 + sum(1 for x in col if x > v[0])),
    ("B{row}/SUM($B$2:$B$5)", "用公式计算每行一季度数值占一季度总和的比例（总和区域用绝对引用 $B$2:$B$5）",
     lambda v, col: v[0] / sum(col)),
]


def formula_of(ordinal):
    return FORMULAS[ordinal % len(FORMULAS)]

def sheet_node(names, suffix, operator, expected):
    if len(names) == 1:
        return {"sheet": names[0], "suffix": suffix, "operator": operator, "expected": expected}
    return {"stage_sheets": names, "suffix": suffix, "operator": operator, "expected": expected}


def cells_node(names, cell_range, fields):
    if len(names) == 1:
        return {"cells": names[0], "range": cell_range, "fields": fields}
    return {"stage_cells": names, "range": cell_range, "fields": fields}


def operation_of(ordinal, index, step_id):
    if step_id in RENAMES:
        return "rename"
    if step_id in EMPTY_OVERRIDES:
        return "number_format"
    op = OPERATIONS[(ordinal + index) % len(OPERATIONS)]
    # A value step of every third question sets a filter on the data, of the next a landscape page instead; a
    # width step of every other question sets a print area or a conditional format.
    if op == "value" and ordinal % 3 in (0, 1):
        return "filter" if ordinal % 3 == 0 else "landscape"
    if op == "width" and ordinal % 4 in (0, 1):
        return "print_area" if ordinal % 4 == 0 else "conditional"
    return op


def apply_step(book, ordinal, index, step_id):
    """Applies step `index` (0-based) to the workbook and returns (headline, primary nodes, extra nodes): the
    row's own assertion, the nodes an override states, and the step's further checks."""
    sheet = book["sheets"][0]
    x = column(5 + index)
    names = STAGES.get(step_id, [sheet["name"]])
    op = operation_of(ordinal, index, step_id)
    if op == "rename":
        targets = RENAMES[step_id]
        for target, each in zip(targets, book["sheets"]):
            each["name"] = target
        if ordinal == 13:
            # The reconciliation check of question 13 reads the first column's width of this sheet.
            sheet["widths"][0] = 13.625
        sheet["cells"][f"{x}9"] = {"value": "已整理"}
        names = STAGES.get(step_id, [sheet["name"]])
        headline = {"selector": "sheet_names", "operator": "equals", "expected": [s["name"] for s in book["sheets"]]}
        primary = [sheet_node(names, f'.cells["{x}9"].value', "equals", "已整理")]
        return headline, primary, [sheet_node(names, f'.cells["{x}9"].value', "equals", "已整理")]
    if op == "formula":
        template, _, value_of = formula_of(ordinal)
        first_quarter = [sheet["cells"][f"B{r}"]["value"] for r in range(2, 6)]
        for r in range(2, 6):
            values = [sheet["cells"][f"{column(c)}{r}"]["value"] for c in range(1, 4)]
            value = value_of(values, first_quarter)
            value = round(value, 10) if isinstance(value, float) else value
            sheet["cells"][f"{x}{r}"] = {"formula": template.replace("{row}", str(r)), "value": value}
        headline = ("formula", f'.cells["{x}2"].formula', "formula_equals", template.replace("{row}", "2"))
        extra = cells_node(names, f"{x}2:{x}5", [{"formula": "formula_equals", "template": template, "rows": [2, 5]}])
    elif op == "bold":
        sheet["cells"][f"{x}1"] = {"value": f"说明{index + 1}", "bold": True, "center": True}
        headline = ("bold", f'.cells["{x}1"].style.font.bold', "equals", True)
        extra = cells_node(names, f"{x}1:{x}1", [
            {"path": "style.font.bold", "operator": "equals", "value": True},
            {"path": "style.alignment.horizontal", "operator": "equals", "value": "center"}])
    elif op == "merge":
        sheet["cells"][f"{x}7"] = {"value": f"合并{index + 1}", "center": True}
        sheet["merges"].append(f"{x}7:{x}8")
        headline = ("merge", ".merged_cells", "equals", [f"{x}7:{x}8"])
        extra = sheet_node(names, f'.cells["{x}7"].style.alignment.horizontal', "equals", "center")
    elif op == "print_area":
        sheet["print_area"] = "$A$1:$D$5"
        area = f"{names[-1]}!$A$1:$D$5"
        headline = ("print_area", ".print_area", "equals", area)
        extra = sheet_node(names, ".print_area", "equals", area) if len(names) == 1 else \
            {"any": [sheet_node([n], ".print_area", "equals", f"{n}!$A$1:$D$5") for n in names]}
    elif op == "conditional":
        sheet["conditional"] = "B2:D5"
        headline = ("conditional", ".conditional_formatting[0].sqref", "equals", "B2:D5")
        extra = sheet_node(names, ".conditional_formatting[0].rules[0].formulas[0]", "equals", "60")
    elif op == "filter":
        sheet["filter"] = "A1:D5"
        headline = ("filter", ".auto_filter.ref", "equals", "A1:D5")
        extra = sheet_node(names, ".auto_filter.ref", "equals", "A1:D5")
    elif op == "landscape":
        sheet["orientation"] = "landscape"
        headline = ("landscape", ".page_setup.orientation", "equals", "landscape")
        extra = sheet_node(names, ".page_setup.orientation", "equals", "landscape")
    elif op == "value":
        sheet["cells"][f"{x}9"] = {"value": f"完成{index + 1}"}
        sheet["cells"][f"{x}10"] = {"value": index + 1}
        headline = ("value", f'.cells["{x}9"].value', "equals", f"完成{index + 1}")
        extra = sheet_node(names, f'.cells["{x}10"].value', "equals", index + 1)
    elif op == "width":
        sheet["widths"][5 + index] = 15.5
        # `columns` lists the sheet's column records in column order; later steps only add columns to the right.
        position = len([i for i in sheet["widths"] if i < 5 + index])
        headline = ("width", f".columns[{position}].width", "equals", 15.5)
        extra = {"columns": names[0], "range": f"{x}:{x}", "fields": [
            {"path": "width", "operator": "equals", "value": 15.5},
            {"path": "custom_width", "operator": "equals", "value": True}]} if len(names) == 1 else \
            {"any": [{"columns": n, "range": f"{x}:{x}", "fields": [
                {"path": "width", "operator": "equals", "value": 15.5},
                {"path": "custom_width", "operator": "equals", "value": True}]} for n in names]}
    else:
        for r in (11, 12):
            sheet["cells"][f"{x}{r}"] = {"value": r * 1.5, "number_format": "0.00"}
        headline = ("number_format", f'.cells["{x}11"].style.number_format.code', "equals", "0.00")
        extra = cells_node(names, f"{x}11:{x}12",
                           [{"path": "style.number_format.code", "operator": "equals", "value": "0.00"}])
    _, suffix, operator, expected = headline
    primary_operator = "contains" if op == "merge" else operator
    primary_expected = expected[0] if op == "merge" else expected
    primary = [sheet_node(names, suffix, primary_operator, primary_expected)]
    row_headline = {"selector": f'sheets["{names[-1]}"]{suffix}', "operator": operator, "expected": expected}
    return row_headline, primary, [extra]


def instruction(book, ordinal, index, step_id):
    """What step `index` asks the student to do, with its cells and values, in the words of the spreadsheet
    program: exactly what apply_step does and the rule row checks. Call it before the step is applied."""
    sheet = book["sheets"][0]
    x = column(5 + index)
    op = operation_of(ordinal, index, step_id)
    if op == "rename":
        renamed = "，".join(f"将工作表“{each['name']}”重命名为“{target}”"
                           for target, each in zip(RENAMES[step_id], book["sheets"]))
        return f"{renamed}，并在 {x}9 单元格输入“已整理”"
    if op == "formula":
        template, asked, _ = formula_of(ordinal)
        return f"在 {x}2:{x}5 {asked}：{x}2 为 ={template.replace('{row}', '2')}，其余行依此类推"
    if op == "bold":
        return f"在 {x}1 单元格输入“说明{index + 1}”，并设为加粗、水平居中"
    if op == "merge":
        return f"在 {x}7 单元格输入“合并{index + 1}”，将 {x}7:{x}8 合并后居中"
    if op == "print_area":
        return "将 A1:D5 设为工作表的打印区域"
    if op == "conditional":
        return "为 B2:D5 设置条件格式：小于 60 的单元格填充浅红色（FFC7CE）"
    if op == "filter":
        return "为数据区域 A1:D5 设置自动筛选"
    if op == "landscape":
        return "将工作表的纸张方向设为横向"
    if op == "value":
        return f"在 {x}9 单元格输入“完成{index + 1}”，在 {x}10 单元格输入数字 {index + 1}"
    if op == "width":
        return f"将 {x} 列的列宽设为 15.5"
    return f"在 {x}11、{x}12 单元格分别输入 16.5 和 18，数字格式设为保留两位小数（0.00）"


def rule_row(step_id, headline, primary, extras):
    row = {"step_id": step_id}
    row.update(headline)
    if step_id in OVERRIDES:
        row["base_override"] = [] if step_id in EMPTY_OVERRIDES else primary
        if step_id in EMPTY_OVERRIDES:
            extras = primary + extras
    if step_id not in WITHOUT_EXTRAS:
        row["extra_assertions"] = extras
    return row


# The knowledge point of each kind of step, so that the page's knowledge-point filter has subsets to offer.
OPERATION_POINTS = {"formula": "公式计算", "bold": "字体格式", "merge": "合并单元格", "value": "数据录入",
                    "width": "列宽设置", "number_format": "数字格式", "rename": "工作表重命名", "filter": "筛选",
                    "landscape": "页面设置", "print_area": "打印设置", "conditional": "条件格式"}


def knowledge_points(ordinal):
    """The general point of every question, then one per kind of step it holds, in step order."""
    labels = ["电子表格基本操作"]
    if ordinal < 20:
        for index in range(len(STEP_UNITS[ordinal])):
            label = OPERATION_POINTS[operation_of(ordinal, index, f"Q{ordinal:03d}-S{index + 1:02d}")]
            if label not in labels:
                labels.append(label)
    return [{"ordinal": n, "label": label} for n, label in enumerate(labels, 1)]


def question_states(ordinal):
    """The workbook states (materials, then after each step) and the rule rows of a question."""
    book = new_workbook(ordinal)
    states = [xlsx_bytes(book)]
    rows, texts = [], []
    for index in range(len(STEP_UNITS[ordinal])):
        step_id = f"Q{ordinal:03d}-S{index + 1:02d}"
        texts.append(instruction(book, ordinal, index, step_id))
        headline, primary, extras = apply_step(book, ordinal, index, step_id)
        rows.append(rule_row(step_id, headline, primary, extras))
        states.append(xlsx_bytes(copy_workbook(book)))
    return states, rows, texts


# --- Question 20: native groups and reviewed rules ------------------------------------------------------------

Q020_SHEET, Q020_LAB, Q020_EXAM = "期评成绩", "上机成绩", "期末考试成绩"
Q020_TITLE = "大学计算机期末考试\n成绩表"
Q020_WEIGHTS = [60, 40, 30, 30, 40]
# Conditions and points of the 23 native groups; each step's points add up to its weight.
Q020_GROUPS = [(2, "1"), (1, "0.5"), (1, "0.5"), (1, "1"), (2, "1"), (1, "0.5"), (1, "0.5"), (1, "1"),
               (2, "1"), (1, "1"), (1, "1"), (4, "1"), (2, "1"), (1, "1"), (3, "1"), (2, "1"),
               (1, "0.5"), (1, "0.5"), (1, "1"), (1, "1"), (1, "1"), (1, "1"), (3, "1")]
Q020_DEFECT = {"kind": "reference_answer_defect", "scope": "exact_full_answer_snapshot_only",
               "ordinary_candidate_scoring": "strict_prompt_semantics",
               "prompt_requirement": "D2:F103 单元格格式设置为数值并显示一位小数",
               "captured_reference_behavior": "官方答案 D2:F2 纯文本表头仍为 General；显示无差异，但未执行显式格式要求"}


# What each of question 20's five steps asks for, with the values its native groups check.
Q020_STEP_TEXTS = [
    "将三个工作表依次重命名为“期评成绩”“上机成绩”“期末考试成绩”，“期评成绩”的工作表标签设为蓝色（个性色1，淡色40%）；"
    "将“期评成绩”的 A1:F1 合并后居中，输入分两行的标题“大学计算机期末考试”“成绩表”，设为黑体、14 磅、"
    "蓝色（个性色1，深色25%），第 1 行行高设为 40",
    "在“上机成绩”的 E2:E103 用 AVERAGE 函数计算三次上机的平均分；在“期评成绩”的 D3:D104 和 E3:E104 用 VLOOKUP "
    "函数按学号从“上机成绩”“期末考试成绩”查出上机成绩和期末成绩（如 D3 为 =VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)），"
    "F3:F104 用公式 =C3*0.2+D3*0.3+E3*0.5 计算期评成绩；上机平均分和 D2:F103 设为数值格式、一位小数",
    "“期评成绩”的 A2:F104 水平、垂直均居中，表格四周外框设为双线；F3:F104 中小于 60 的成绩用条件格式填充浅红色",
    "在“期评成绩”的 H2 起插入数据透视表（源数据 A2:F104），行为“性别”，值为“期评成绩”的平均值，"
    "显示一位小数，如图1",
    "“期评成绩”的打印区域设为 A1:F104，打印时水平居中，每页顶端重复第 2 行",
]


def q020_group_step(group):
    return 1 if group <= 8 else 2 if group <= 12 else 3 if group <= 15 else 4 if group <= 19 else 5


def q020_assertions():
    """The assertions and condition bindings (1-based positions) of the 23 groups."""
    def sel(name, suffix):
        return f'sheets["{name}"].{suffix}'

    def a(selector, expected, op="equals"):
        out = {"selector": selector, "operator": op, "expected": expected}
        if op == "approx":
            out["tolerance"] = 0.05
        return out

    def bound(assertion):
        assertion["source_internal_id"] = 37081
        return assertion

    def rng(name, cells, path, value, op="equals"):
        field = {"path": path, "operator": op, ("values" if isinstance(value, list) else "value"): value}
        return a(sel(name, "cells"), {"range": cells, "fields": [field]}, "cell_range_equals")

    def formula_range(name, cells, pattern, first, last):
        return bound(rng(name, cells, "formula", [pattern.replace("{0}", str(r)) for r in range(first, last + 1)],
                         "formula_source37081"))

    def number_format(name, cells):
        return [rng(name, cells, "style.number_format.kind", "number"),
                rng(name, cells, "style.number_format.decimal_places", 1),
                rng(name, cells, "style.number_format.is_percent", False)]

    s, a1 = Q020_SHEET, 'cells["A1"].'
    lab = [a(sel(Q020_LAB, f'cells["{c}"].value'), v, "approx")
           for c, v in [("E2", 66.7), ("E22", 65.3), ("E42", 62.7), ("E62", 58.7), ("E82", 84.0), ("E102", 68.0)]]
    cf = [bound(a(sel(s, "conditional_formatting[0]." + p), v, "source37081_cf_property")) for p, v in [
        ("sqref", "F3:F104"), ("rules[0].type", "cellIs"), ("rules[0].operator", "lessThan"),
        ("rules[0].formulas[0]", "60"), ("rules[0].differential_format.fill.pattern_type", "solid"),
        ("rules[0].differential_format.fill.background_color.rgb", "FFFFC7CE")]]
    pivot = [a(sel(s, f'cells["{c}"].value'), v, "approx") for c, v in [("I3", 69.9), ("I4", 73.2), ("I5", 71.3)]]
    return [
        ([a("sheet_names", [Q020_SHEET, Q020_LAB, Q020_EXAM], "set_equals")], [[1], [1]]),
        ([a(sel(s, "sheet_properties.tab_color.theme"), 4), a(sel(s, "sheet_properties.tab_color.tint"), 0.4)],
         [[1, 2]]),
        ([a(sel(s, "merged_cells"), "A1:F1", "contains"), a(sel(s, a1 + "style.alignment.horizontal"), "center")],
         [[1, 2]]),
        ([a(sel(s, a1 + "value"), [Q020_TITLE, "大学计算机期末考试成绩表"], "one_of")], [[1]]),
        ([a(sel(s, a1 + "style.font.name"), "黑体"), a(sel(s, a1 + "style.font.size"), 14.0)], [[1], [2]]),
        ([a(sel(s, a1 + "style.font.color.theme"), 4), a(sel(s, a1 + "style.font.color.tint"), -0.25)], [[1, 2]]),
        ([a(sel(s, 'rows["1"].height'), 40.0)], [[1]]),
        ([a(sel(s, a1 + "value"), Q020_TITLE)], [[1]]),
        ([formula_range(Q020_LAB, "E2:E103", "AVERAGE(B{0}:D{0})", 2, 103)] + lab + number_format(Q020_LAB, "E2:E103"),
         [[1], list(range(2, 11))]),
        ([formula_range(s, "D3:D104", "VLOOKUP(A{0},上机成绩!$A$2:$E$103,5,FALSE)", 3, 104)], [[1]]),
        ([formula_range(s, "E3:E104", "VLOOKUP(A{0},期末考试成绩!$A$2:$B$103,2,FALSE)", 3, 104)], [[1]]),
        ([formula_range(s, "F3:F104", "C{0}*0.2+D{0}*0.3+E{0}*0.5", 3, 104)] + number_format(s, "D2:F103"),
         [[1], [1], [1], [1]]),
        ([rng(s, "A2:F104", "style.alignment.horizontal", "center"), rng(s, "A2:F104", "style.alignment.vertical", "center")],
         [[1], [2]]),
        ([rng(s, "A1:F1", "style.border.top.style", "double"), rng(s, "A104:F104", "style.border.bottom.style", "double"),
          rng(s, "A1:A104", "style.border.left.style", "double"), rng(s, "F1:F104", "style.border.right.style", "double")],
         [[1, 2, 3, 4]]),
        (cf, [[1, 2], [3, 4], [5, 6]]),
        ([a(sel(s, "pivot_tables[0].location.ref"), "H2:I5"), a("pivot_caches[0].source.sheet", Q020_SHEET),
          a("pivot_caches[0].source.ref", "A2:F104")], [[1, 2, 3], [1]]),
        ([a(sel(s, "pivot_tables[0].row_fields[0].x"), "1"), a("pivot_caches[0].fields[1].name", "性别")], [[1, 2]]),
        ([a(sel(s, "pivot_tables[0].data_fields[0].fld"), "5"), a(sel(s, "pivot_tables[0].data_fields[0].aggregation"), "average"),
          a("pivot_caches[0].fields[5].name", "期评成绩")], [[1, 2, 3]]),
        (pivot + number_format(s, "I3:I5"), [[1, 2, 3, 4, 5, 6]]),
        ([a(sel(s, "print_area"), "期评成绩!$A$1:$F$104")], [[1]]),
        ([a(sel(s, "print_options.horizontal_centered"), True)], [[1]]),
        ([a(sel(s, "print_titles"), "期评成绩!$2:$2")], [[1]]),
        ([a(sel(s, "header_footer.different_odd_even"), True),
          bound(a(sel(s, "header_footer.even_footer"), "&R&P", "source37081_footer")),
          bound(a(sel(s, "header_footer.odd_footer"), "&L&P", "source37081_footer"))], [[1], [2], [3]]),
    ]


def q020_native_groups():
    groups = []
    for g, (conditions, points) in enumerate(Q020_GROUPS, 1):
        rows = [{"logic": ["并且"], "knowledge_point": [f"第{g}组知识点{c}"], "requirement": [f"第{g}组要求{c}"],
                 "standard_answer": [f"第{g}组标准答案{c}"]} for c in range(1, conditions + 1)]
        groups.append({"source_ordinal": g, "logic": ["并且" if conditions > 1 else "单一"], "points": points,
                       "rows": rows})
    return groups


def q020_reviewed_rules(groups):
    """The reviewed rules as the loader rebuilds them from the native groups."""
    rules, counter, step = [], 0, 0
    for number, ((assertions, bindings), group) in enumerate(zip(q020_assertions(), groups), 1):
        if q020_group_step(number) != step:
            step, counter = q020_group_step(number), 0
        ids = []
        numbered = []
        for assertion in assertions:
            counter += 1
            ids.append(f"Q020-S{step:02d}-A{counter:03d}")
            numbered.append(dict(assertion, assertion_id=ids[-1]))
        requirement = "；".join(row["requirement"][0] for row in group["rows"])
        if number == 12:
            requirement += "；D2:F103设置为数值格式并显示一位小数（含D2:F2文本表头）"
        rule = {
            "id": f"Q020-S{step:02d}-R{number:02d}", "step_id": f"Q020-S{step:02d}",
            "practice_step_id": f"Q020-P{step:02d}", "source_ordinal": number,
            "score_units": int(float(group["points"]) * 10), "operator": "all", "logic": "all",
            "assertions": numbered, "standard_answer": [dict(x) for x in numbered],
            "knowledge_point": "；".join(row["knowledge_point"][0] for row in group["rows"]),
            "requirement": requirement, "native_conditions": group["rows"], "native_logic": group["logic"],
            "native_condition_assertion_ids": [[ids[p - 1] for p in binding] for binding in bindings],
            "source_step_score_units": Q020_WEIGHTS[step - 1],
        }
        if number == 12:
            rule["reference_answer_defect"] = dict(Q020_DEFECT)
        rules.append(rule)
    return rules


def q020_states():
    """Sketches of question 20's three sheets: the materials (sheets not yet named), then one more piece per step,
    the first naming the sheets."""
    def sheet(name, header):
        return {"name": name, "cells": {f"{column(c)}1": {"value": t} for c, t in enumerate(header)},
                "merges": [], "widths": {}}
    book = {"sheets": [sheet("Sheet1", ["学号", "姓名", "性别", "上机成绩", "期末成绩", "期评成绩"]),
                       sheet("Sheet2", ["学号", "上机一", "上机二", "上机三", "平均"]),
                       sheet("Sheet3", ["学号", "成绩"])]}
    states = [xlsx_bytes(book)]
    summary = book["sheets"][0]["cells"]
    pieces = [("A1", {"value": Q020_TITLE, "center": True}),
              ("D3", {"formula": "VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)", "value": 0}),
              ("A2", {"value": "学号", "center": True}), ("H2", {"value": "性别"}), ("A105", {"value": "打印"})]
    for step, (ref, cell) in enumerate(pieces):
        if step == 0:
            for each, name in zip(book["sheets"], [Q020_SHEET, Q020_LAB, Q020_EXAM]):
                each["name"] = name
        summary[ref] = cell
        states.append(xlsx_bytes(copy_workbook(book)))
    return states


# --- The bank ---------------------------------------------------------------------------------------------

def entry(path, data):
    return {"path": path, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()}


def write_snapshot(folder, files):
    for name, data in files:
        write_bytes(f"{folder}/{name}", data)
    return [entry(name, data) for name, data in files]


def total(units):
    return {"earned_score_units": units, "header_text": f"得分：{units / 10:g}/20", "maximum_score_units": 200}


def question_record(ordinal):
    qid = f"WPSSHEET-Q{ordinal:03d}"
    nnn = f"Q{ordinal:03d}"
    base = f"{PREFIX}/{nnn}"
    workbook = "book.xlsx" if ordinal == 6 else "ET.xlsx"
    states, rows, texts = question_states(ordinal) if ordinal < 20 else (q020_states(), None, None)
    units = STEP_UNITS[ordinal]
    full_files = [(workbook, states[-1])]
    if ordinal in FULL_ANSWER_PICTURES:
        full_files.append((FULL_ANSWER_PICTURES[ordinal], png(96, 64, (240, 244, 250), (200, 214, 236), (90, 110, 140))))
    steps, practice, captured = [], [], []
    for m, score in enumerate(units, 1):
        mm = f"{m:02d}"
        steps.append({"id": f"{nnn}-S{mm}", "ordinal": m, "practice_step_id": f"{nnn}-P{mm}", "score_units": score})
        practice.append({
            "id": f"{nnn}-P{mm}", "ordinal": m, "label": (texts or Q020_STEP_TEXTS)[m - 1],
            "step_ids": [f"{nnn}-S{mm}"],
            "score_units": score,
            "materials_dir": f"{base}/step_materials/S{mm}",
            "answer_dir": f"{base}/step_answers/S{mm}",
            "material_files": write_snapshot(f"{base}/step_materials/S{mm}", [(workbook, states[m - 1])]),
            "answer_files": write_snapshot(f"{base}/step_answers/S{mm}", [(workbook, states[m])]),
        })
        anomaly = ordinal in ANOMALIES and ANOMALIES[ordinal]["step_id"] == f"S{mm}"
        captured.append({
            "id": f"{nnn}-S{mm}-R01", "step_id": f"{nnn}-S{mm}", "practice_step_id": f"{nnn}-P{mm}",
            "source_ordinal": m, "score_units": score,
            "captured_score_header": {"earned_score_units": 0 if anomaly else score,
                                      "header_text": f"第{m}步", "maximum_score_units": score},
        })
    materials, answers = REFERENCE_TOTALS[ordinal]
    record = {
        "id": qid, "ordinal": ordinal, "score": 20, "score_units": 200,
        # Question 20 keeps the source number its reviewed rules and the chapter records are bound to.
        "source_internal_id": 37081 if ordinal == 20 else 90000 + ordinal,
        "exam_sessions": [1], "knowledge_points": knowledge_points(ordinal),
        "prompt": (f"打开考生文件夹下的“{workbook}”，按下列步骤完成{TOPICS[ordinal]}工作表的整理，完成后保存工作簿："
                   + "".join(f"\n{n}. {text}。" for n, text in enumerate(texts or [], 1))),
        "analysis": "每一步只修改该步说明的单元格，其余单元格保持不变。",
        "candidate_workbook": workbook,
        "materials_dir": f"{base}/materials", "full_answer_dir": f"{base}/full_answer",
        "material_files": write_snapshot(f"{base}/materials", [(workbook, states[0])]),
        "full_answer_files": write_snapshot(f"{base}/full_answer", full_files),
        "steps": steps, "practice_steps": practice, "scoring_rules": captured,
        "practice_step_score_delta_units": 5 if ordinal == 13 else 0,
        "prompt_images": [],
        "reference_totals": {"schema_version": 1, "unit_scale": 10,
                             "materials": [total(u) for u in materials], "answers": [total(u) for u in answers],
                             "full_answer": total(200)},
        "score_window_anomalies": [ANOMALIES[ordinal]] if ordinal in ANOMALIES else [],
    }
    if rows is not None:
        record["semantic_rule_rows"] = rows
    if ordinal == 20:
        image = f"{base}/prompt_images/pivot.png"
        data = png(160, 90, (236, 242, 250), (206, 220, 240), (110, 125, 150))
        write_bytes(image, data)
        first = ("打开考生文件夹下的“ET.xlsx”，按下列步骤整理期评成绩工作表，完成后保存工作簿："
                 + "".join(f"\n{n}. {text}。" for n, text in enumerate(Q020_STEP_TEXTS, 1)) + "\n")
        third = "图1数据透视表为按性别统计的期评成绩平均值。"
        record["prompt"] = first + third
        record["prompt_images"] = [dict(entry(image, data), description="数据透视表样例")]
        record["prompt_segments"] = [{"type": "text", "text": first},
                                     {"type": "image", "path": image, "sha256": hashlib.sha256(data).hexdigest()},
                                     {"type": "text", "text": third}]
        record["native_scoring_groups"] = q020_native_groups()
        record["reviewed_scoring_rules"] = q020_reviewed_rules(record["native_scoring_groups"])
    if ordinal == 18:
        record["state_chain_exceptions"] = [
            {"answer_step_id": a, "kind": k, "next_material_step_id": n, "observation_rounds": [1, 2], "reason": r}
            for a, k, n, r in Q018_EXCEPTIONS]
        order = ["S01_material", "S01_answer", "S02_material", "S02_answer", "S03_material", "S03_answer",
                 "S04_material"]
        record["clean_replay_observations"] = [{
            "capture_order": order,
            "clean_start": {"initial_state": "S01_material", "method": "question_search_result_reload",
                            "timer": "00:00"},
            "round": rnd,
            "states": [{
                "cumulative_score_units": Q018_CUMULATIVE[k], "maximum_score_units": 200,
                "phase": state[4:], "state_id": state, "step_id": f"Q018-{state[:3]}",
                "files": practice[int(state[1:3]) - 1]["material_files" if state.endswith("material") else "answer_files"],
            } for k, state in enumerate(order)],
        } for rnd in (1, 2)]
    return record


def write():
    questions = [question_record(ordinal) for ordinal in range(1, 21)]
    write_json("wps_spreadsheet_bank.json",
               {"schema_version": 1, "subject_code": "wps_spreadsheet", "questions": questions})


def half_right(ordinal, out):
    """The materials of a question with the first half of its steps applied."""
    book = new_workbook(ordinal)
    for index in range(len(STEP_UNITS[ordinal]) // 2):
        apply_step(book, ordinal, index, f"Q{ordinal:03d}-S{index + 1:02d}")
    with open(out, "wb") as handle:
        handle.write(xlsx_bytes(book))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--half-right":
        half_right(int(sys.argv[2]), sys.argv[3])
    else:
        sys.exit("usage: bank_wps_spreadsheet.py --half-right ORDINAL OUT.xlsx")
