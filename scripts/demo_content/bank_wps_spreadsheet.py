"""The WPS spreadsheet bank of subject 14: twenty operation questions with their materials, full-score answers and
the materials and answer of every practice step, all workbooks written by the small SpreadsheetML writer below,
each question's rule rows for the semantic rule builder, and question 20's native scoring groups with the reviewed
rules rebuilt from them (the loader accepts question 20 only when the stored rules equal its own rebuild).

Questions 1 to 19 start from one data sheet: a title row, a heading row (名称, 类别, 一季度, 二季度, 三季度) and eight
records. Each step does what an exam step does and says so with its cells and values: a merged, centred title
in a given font and size, formatted headings, formula columns filled down with relative and absolute references
(SUM, AVERAGE, IF, RANK, a share of a total), single formulas (COUNTIF, SUMIF, VLOOKUP), a sort, an automatic
filter, a conditional format, a number format, a clustered column chart, a pivot table, print settings, sheet
protection, borders and sheet renames (PLAN lists them per question). A step's answer holds the steps before it
plus this one, and the full answer holds them all; the rule rows check exactly what the step text asks. The same
texts are what tests/pages/corpus/make_corpus.py follows in LibreOffice and openpyxl. Question 20's workbooks,
three sheets of 102 students' records, are written by demo_content/q020_workbook.py; its full answer meets every
reviewed rule, and its shipped snapshots also count through the registered reference totals."""

import copy
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from demo_content.choice_common import sittings  # noqa: E402
from demo_content.common import ROOT, png, write_bytes, write_json  # noqa: E402
from demo_content import q020_workbook as q020  # noqa: E402
from demo_content.ooxml import (cell_order, cells_by_row, column_name as column, content_types,  # noqa: E402
                                merges_and_conditional_xml, ooxml_package, relationships, value_cell_xml, xml_text)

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
TOPICS = {1: "员工信息", 2: "月度数据", 3: "成绩单", 4: "期中成绩", 5: "税收统计", 6: "设备销售", 7: "课程成绩",
          8: "学生成绩", 9: "装修预算", 10: "员工酬金", 11: "年级成绩", 12: "销售数据", 13: "会员消费",
          14: "投资收益", 15: "直播报价", 16: "固定资产", 17: "家电销售", 18: "销售记录", 19: "课程信息",
          20: "期评成绩"}



# --- The workbook state and its writer ----------------------------------------------------------------------

HEADER = ["名称", "类别", "一季度", "二季度", "三季度"]
REGIONS = ["华东", "华南", "华北"]
FIRST, LAST = 3, 10  # the data records' rows; row 1 holds the title, row 2 the column headings


def new_workbook(ordinal):
    """A title row, a heading row and eight records of three quarters (all first-quarter values differ, so that
    a sort has one answer), plus for question 13 the second sheet that its first step renames."""
    cells = {"A1": {"value": f"{TOPICS[ordinal]}统计表"}}
    for c, text in enumerate(HEADER):
        cells[f"{column(c)}2"] = {"value": text}
    for n, r in enumerate(range(FIRST, LAST + 1)):
        cells[f"A{r}"] = {"value": f"{TOPICS[ordinal]}{n + 1}"}
        cells[f"B{r}"] = {"value": REGIONS[(n + ordinal) % 3]}
        cells[f"C{r}"] = {"value": 40 + (ordinal * 11 + n * 37) % 60}
        for c in (3, 4):
            cells[f"{column(c)}{r}"] = {"value": 40 + (ordinal * 7 + n * 13 + c * 29) % 60}
    sheets = [{"name": "Sheet1", "cells": cells, "merges": [], "widths": {}}]
    if ordinal == 13:
        sheets.append({"name": "Sheet2", "cells": {"A1": {"value": "季度"}}, "merges": [], "widths": {}})
    return {"sheets": sheets}


def copy_workbook(book):
    return copy.deepcopy(book)


STYLE_KEYS = ("bold", "center", "number_format", "font", "size", "fill", "border")


def style_key(cell):
    return tuple(cell.get(key) for key in STYLE_KEYS)


def styles_of(book):
    """The cell formats the workbook uses, in first-use order."""
    formats = [style_key({})]
    for sheet in book["sheets"]:
        for ref in sorted(sheet["cells"], key=cell_order):
            key = style_key(sheet["cells"][ref])
            if key not in formats:
                formats.append(key)
    return formats


def styles_xml(formats, conditional_fills):
    codes = sorted({f[2] for f in formats if f[2]})
    numfmts = "".join(f'<numFmt numFmtId="{164 + i}" formatCode="{xml_text(code)}"/>' for i, code in enumerate(codes))
    fonts = [(False, "宋体", 11)]
    fills = [None, "gray125"]
    borders = [None]
    xfs = ""
    for bold, center, code, name, size, fill, border in formats:
        font = (bool(bold), name or "宋体", size or 11)
        if font not in fonts:
            fonts.append(font)
        if fill and fill not in fills:
            fills.append(fill)
        if border and border not in borders:
            borders.append(border)
        numfmt = 164 + codes.index(code) if code else 0
        attrs = (f'numFmtId="{numfmt}" fontId="{fonts.index(font)}" fillId="{fills.index(fill) if fill else 0}" '
                 f'borderId="{borders.index(border) if border else 0}" xfId="0"')
        attrs += ' applyFont="1"' if font != fonts[0] else ""
        attrs += ' applyFill="1"' if fill else ""
        attrs += ' applyBorder="1"' if border else ""
        attrs += ' applyNumberFormat="1"' if code else ""
        if center:
            xfs += f'<xf {attrs} applyAlignment="1"><alignment horizontal="center"/></xf>'
        else:
            xfs += f"<xf {attrs}/>"
    font_xml = "".join(f'<font>{"<b/>" if bold else ""}<sz val="{size:g}"/><name val="{xml_text(name)}"/></font>'
                       for bold, name, size in fonts)
    fill_xml = "".join('<fill><patternFill patternType="none"/></fill>' if fill is None else
                       f'<fill><patternFill patternType="{fill}"/></fill>' if fill == "gray125" else
                       f'<fill><patternFill patternType="solid"><fgColor rgb="FF{fill}"/><bgColor indexed="64"/>'
                       "</patternFill></fill>" for fill in fills)
    border_xml = "".join("<border><left/><right/><top/><bottom/><diagonal/></border>" if border is None else
                         "<border>" + "".join(f'<{side} style="{border}"><color auto="1"/></{side}>'
                                              for side in ("left", "right", "top", "bottom")) + "<diagonal/></border>"
                         for border in borders)
    dxfs = "".join(f'<dxf><fill><patternFill patternType="solid"><bgColor rgb="FF{rgb}"/></patternFill></fill></dxf>'
                   for rgb in conditional_fills)
    return (f'<styleSheet xmlns="{SHEET_NS}">'
            + (f'<numFmts count="{len(codes)}">{numfmts}</numFmts>' if codes else "")
            + f'<fonts count="{len(fonts)}">{font_xml}</fonts><fills count="{len(fills)}">{fill_xml}</fills>'
            f'<borders count="{len(borders)}">{border_xml}</borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            f'<cellXfs count="{len(formats)}">{xfs}</cellXfs>'
            '<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles>'
            + (f'<dxfs count="{len(conditional_fills)}">{dxfs}</dxfs>' if conditional_fills else "")
            + "</styleSheet>")


def cell_xml(ref, cell, style):
    s = f' s="{style}"' if style else ""
    value = cell.get("value")
    if "formula" in cell:
        kind = ' t="str"' if isinstance(value, str) else ""
        shown = xml_text(value) if isinstance(value, str) else value
        return f'<c r="{ref}"{s}{kind}><f>{xml_text(cell["formula"])}</f><v>{shown}</v></c>'
    return value_cell_xml(ref, s, value)


def sheet_xml(sheet, formats, dxf_ids):
    rows = cells_by_row(sheet["cells"])
    data = "".join(f'<row r="{r}">'
                   + "".join(cell_xml(ref, sheet["cells"][ref], formats.index(style_key(sheet["cells"][ref])))
                             for ref in rows[r]) + "</row>" for r in sorted(rows))
    cols = "".join(f'<col min="{i + 1}" max="{i + 1}" width="{w}" customWidth="1"/>'
                   for i, w in sorted(sheet["widths"].items()))
    rule = sheet.get("conditional")
    merges, conditional = merges_and_conditional_xml(sheet, dxf_ids[rule["fill"]] if rule else None,
                                                     rule["operator"] if rule else None)
    page = ('<pageMargins left="0.75" right="0.75" top="1" bottom="1" header="0.5" footer="0.5"/>'
            + (f'<pageSetup orientation="{sheet["orientation"]}"/>' if sheet.get("orientation") else ""))
    return (f'<worksheet xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}">'
            + (f"<cols>{cols}</cols>" if cols else "")
            + f"<sheetData>{data}</sheetData>"
            + ('<sheetProtection sheet="1" objects="1" scenarios="1"/>' if sheet.get("protect") else "")
            + (f'<autoFilter ref="{sheet["filter"]}"/>' if sheet.get("filter") else "")
            + (f'<mergeCells count="{len(sheet["merges"])}">{merges}</mergeCells>' if merges else "")
            + conditional + page
            + ('<drawing r:id="rIdD"/>' if sheet.get("chart") else "")
            + "</worksheet>")


CHART_NS = "http://schemas.openxmlformats.org/drawingml/2006/chart"
DRAWING_NS = "http://schemas.openxmlformats.org/drawingml/2006/main"
XDR_NS = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"


def drawing_xml():
    position = "".join(f"<xdr:{end}><xdr:col>{c}</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>{r}</xdr:row>"
                       f"<xdr:rowOff>0</xdr:rowOff></xdr:{end}>" for end, c, r in (("from", 6, 1), ("to", 13, 16)))
    return (f'<xdr:wsDr xmlns:xdr="{XDR_NS}" xmlns:a="{DRAWING_NS}"><xdr:twoCellAnchor>{position}'
            '<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="2" name="图表 1"/>'
            "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
            '<a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData uri="' + CHART_NS + '">'
            f'<c:chart xmlns:c="{CHART_NS}" xmlns:r="{DOC_REL}" r:id="rId1"/></a:graphicData></a:graphic>'
            "</xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>")


def chart_xml(chart):
    title = (f'<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>{xml_text(chart["title"])}</a:t></a:r></a:p>'
             '</c:rich></c:tx><c:overlay val="0"/></c:title><c:autoTitleDeleted val="0"/>')
    series = (f'<c:ser><c:idx val="0"/><c:order val="0"/><c:tx><c:strRef><c:f>{xml_text(chart["name"])}</c:f>'
              f'</c:strRef></c:tx><c:cat><c:strRef><c:f>{xml_text(chart["categories"])}</c:f></c:strRef></c:cat>'
              f'<c:val><c:numRef><c:f>{xml_text(chart["values"])}</c:f></c:numRef></c:val></c:ser>')
    axes = ('<c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/>'
            '<c:axPos val="b"/><c:crossAx val="2"/></c:catAx><c:valAx><c:axId val="2"/><c:scaling>'
            '<c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/><c:crossAx val="1"/>'
            "</c:valAx>")
    return (f'<c:chartSpace xmlns:c="{CHART_NS}" xmlns:a="{DRAWING_NS}" xmlns:r="{DOC_REL}"><c:chart>{title}'
            '<c:plotArea><c:layout/><c:barChart><c:barDir val="col"/><c:grouping val="clustered"/>'
            f'<c:varyColors val="0"/>{series}<c:axId val="1"/><c:axId val="2"/></c:barChart>{axes}</c:plotArea>'
            '<c:legend><c:legendPos val="r"/><c:overlay val="0"/></c:legend><c:plotVisOnly val="1"/></c:chart>'
            "</c:chartSpace>")


def pivot_cache_xml(sheet, pivot):
    """The cache of a pivot table over the heading row and records: every field with its items, the row field's
    items in first-seen order."""
    fields = ""
    for c, name in enumerate(HEADER):
        if c == pivot["row_field"]:
            items = "".join(f'<s v="{xml_text(item)}"/>' for item in pivot["items"])
            fields += f'<cacheField name="{name}" numFmtId="0"><sharedItems count="{len(pivot["items"])}">{items}' \
                      "</sharedItems></cacheField>"
        else:
            fields += f'<cacheField name="{name}" numFmtId="0"><sharedItems/></cacheField>'
    return (f'<pivotCacheDefinition xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}" refreshOnLoad="1" '
            f'recordCount="{LAST - FIRST + 1}"><cacheSource type="worksheet"><worksheetSource '
            f'ref="{pivot["source"]}" sheet="{xml_text(sheet["name"])}"/></cacheSource>'
            f'<cacheFields count="{len(HEADER)}">{fields}</cacheFields></pivotCacheDefinition>')


def pivot_table_xml(pivot):
    count = len(pivot["items"])
    fields = ""
    for c in range(len(HEADER)):
        if c == pivot["row_field"]:
            items = "".join(f'<item x="{i}"/>' for i in range(count)) + '<item t="default"/>'
            fields += f'<pivotField axis="axisRow" showAll="0"><items count="{count + 1}">{items}</items></pivotField>'
        elif c == pivot["data_field"]:
            fields += '<pivotField dataField="1" showAll="0"/>'
        else:
            fields += '<pivotField showAll="0"/>'
    rows = "".join(f'<i><x v="{i}"/></i>' if i else "<i><x/></i>" for i in range(count)) + '<i t="grand"><x/></i>'
    return (f'<pivotTableDefinition xmlns="{SHEET_NS}" name="数据透视表1" cacheId="1" dataCaption="值" '
            'applyNumberFormats="0" applyBorderFormats="0" applyFontFormats="0" applyPatternFormats="0" '
            'applyAlignmentFormats="0" applyWidthHeightFormats="1" updatedVersion="3" minRefreshableVersion="3" '
            f'createdVersion="3" outline="1" outlineData="1"><location ref="{pivot["location"]}" firstHeaderRow="1" '
            f'firstDataRow="1" firstDataCol="1"/><pivotFields count="{len(HEADER)}">{fields}</pivotFields>'
            f'<rowFields count="1"><field x="{pivot["row_field"]}"/></rowFields><rowItems count="{count + 1}">{rows}'
            '</rowItems><colItems count="1"><i/></colItems><dataFields count="1"><dataField '
            f'name="求和项:{HEADER[pivot["data_field"]]}" fld="{pivot["data_field"]}" baseField="0" baseItem="0"/>'
            "</dataFields></pivotTableDefinition>")


def xlsx_bytes(book):
    formats = styles_of(book)
    sheets = book["sheets"]
    fills = []
    for sheet in sheets:
        if sheet.get("conditional") and sheet["conditional"]["fill"] not in fills:
            fills.append(sheet["conditional"]["fill"])
    dxf_ids = {fill: i for i, fill in enumerate(fills)}
    main = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    overrides = [("/xl/workbook.xml", main + ".sheet.main+xml"), ("/xl/styles.xml", main + ".styles+xml")]
    overrides += [(f"/xl/worksheets/sheet{i}.xml", main + ".worksheet+xml") for i in range(1, len(sheets) + 1)]
    sheet_list = "".join(f'<sheet name="{xml_text(s["name"])}" sheetId="{i}" r:id="rId{i}"/>'
                         for i, s in enumerate(sheets, 1))
    print_areas = "".join(f'<definedName name="_xlnm.Print_Area" localSheetId="{i}">'
                          f'{xml_text(sheet_reference(sheet["name"]))}!{sheet["print_area"]}</definedName>'
                          for i, sheet in enumerate(sheets) if sheet.get("print_area"))
    rels = [(f"rId{i}", "worksheet", f"worksheets/sheet{i}.xml") for i in range(1, len(sheets) + 1)]
    rels.append((f"rId{len(sheets) + 1}", "styles", "styles.xml"))
    pivot_sheets = [(i, s) for i, s in enumerate(sheets, 1) if s.get("pivot")]
    caches = ""
    if pivot_sheets:
        rels.append(("rIdP", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"))
        caches = '<pivotCaches><pivotCache cacheId="1" r:id="rIdP"/></pivotCaches>'
        overrides.append(("/xl/pivotCache/pivotCacheDefinition1.xml", main + ".pivotCacheDefinition+xml"))
        overrides.append(("/xl/pivotTables/pivotTable1.xml", main + ".pivotTable+xml"))
    parts = [
        ("_rels/.rels", relationships([("rId1", "officeDocument", "xl/workbook.xml")])),
        ("xl/workbook.xml", f'<workbook xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}"><sheets>{sheet_list}</sheets>'
                            + (f"<definedNames>{print_areas}</definedNames>" if print_areas else "") + caches
                            + "</workbook>"),
        ("xl/_rels/workbook.xml.rels", relationships(rels)),
        ("xl/styles.xml", styles_xml(formats, fills)),
    ]
    for i, sheet in enumerate(sheets, 1):
        parts.append((f"xl/worksheets/sheet{i}.xml", sheet_xml(sheet, formats, dxf_ids)))
        sheet_rels = []
        if sheet.get("chart"):
            sheet_rels.append(("rIdD", "drawing", "../drawings/drawing1.xml"))
            parts.append(("xl/drawings/drawing1.xml", drawing_xml()))
            parts.append(("xl/drawings/_rels/drawing1.xml.rels",
                          relationships([("rId1", "chart", "../charts/chart1.xml")])))
            parts.append(("xl/charts/chart1.xml", chart_xml(sheet["chart"])))
            overrides.append(("/xl/drawings/drawing1.xml", "application/vnd.openxmlformats-officedocument.drawing+xml"))
            overrides.append(("/xl/charts/chart1.xml",
                              "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"))
        if sheet.get("pivot"):
            sheet_rels.append(("rIdT", "pivotTable", "../pivotTables/pivotTable1.xml"))
            parts.append(("xl/pivotTables/pivotTable1.xml", pivot_table_xml(sheet["pivot"])))
            parts.append(("xl/pivotTables/_rels/pivotTable1.xml.rels",
                          relationships([("rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml")])))
            parts.append(("xl/pivotCache/pivotCacheDefinition1.xml", pivot_cache_xml(sheet, sheet["pivot"])))
        if sheet_rels:
            parts.append((f"xl/worksheets/_rels/sheet{i}.xml.rels", relationships(sheet_rels)))
    parts.insert(0, ("[Content_Types].xml", content_types([], overrides)))
    return ooxml_package(parts)


# --- Steps: what a step asks, what it does to the workbook and the checks of its rule row -------------------

def sheet_node(names, suffix, operator, expected):
    if len(names) == 1:
        return {"sheet": names[0], "suffix": suffix, "operator": operator, "expected": expected}
    return {"stage_sheets": names, "suffix": suffix, "operator": operator, "expected": expected}


def cells_node(names, cell_range, fields):
    if len(names) == 1:
        return {"cells": names[0], "range": cell_range, "fields": fields}
    return {"stage_cells": names, "range": cell_range, "fields": fields}


def field(path, value):
    return {"path": path, "operator": "equals", "value": value}


def rows():
    return range(FIRST, LAST + 1)


def row_values(sheet, r):
    return [sheet["cells"][f"{c}{r}"]["value"] for c in "CDE"]


def first_quarter(sheet):
    return [sheet["cells"][f"C{r}"]["value"] for r in rows()]


# Formula columns and cells: the formula of a row (or cell) and its value from the sheet, recomputed after every
# step, so that a sort leaves the cached values right.
ROW_FORMULAS = {
    "sum": lambda r: f"SUM(C{r}:E{r})",
    "average": lambda r: f"AVERAGE(C{r}:E{r})",
    "if": lambda r: f'IF(E{r}>=60,"达标","未达标")',
    "rank": lambda r: f"RANK(C{r},$C$3:$C$10)",
    "share": lambda r: f"C{r}/SUM($C$3:$C$10)",
}


def row_value(kind, sheet, r):
    values = row_values(sheet, r)
    column_c = first_quarter(sheet)
    if kind == "sum":
        return sum(values)
    if kind == "average":
        return round(sum(values) / 3, 10)
    if kind == "if":
        return "达标" if values[2] >= 60 else "未达标"
    if kind == "rank":
        return 1 + sum(1 for x in column_c if x > values[0])
    return round(values[0] / sum(column_c), 10)


def cell_value(kind, sheet, region, topic):
    data = [(sheet["cells"][f"A{r}"]["value"], sheet["cells"][f"B{r}"]["value"], row_values(sheet, r)) for r in rows()]
    if kind == "countif":
        return sum(1 for _, b, _ in data if b == region)
    if kind == "sumif":
        return sum(v[0] for _, b, v in data if b == region)
    return next(v[0] for a, _, v in data if a == topic)


def recalculate(sheet):
    for ref, cell in sheet["cells"].items():
        if "kind" in cell:
            r = int("".join(ch for ch in ref if ch.isdigit()))
            if cell["kind"] in ROW_FORMULAS:
                cell["value"] = row_value(cell["kind"], sheet, r)
            else:
                cell["value"] = cell_value(cell["kind"], sheet, *cell["args"])


FONTS = [("黑体", 16), ("楷体", 18), ("隶书", 20), ("微软雅黑", 16), ("宋体", 18)]


def op_title(book, ordinal, names):
    sheet = book["sheets"][0]
    font, size = FONTS[ordinal % len(FONTS)]
    sheet["merges"].append("A1:E1")
    sheet["cells"]["A1"].update(center=True, font=font, size=size)
    a1 = '.cells["A1"].style.'
    return (f"将 A1:E1 合并后居中，标题字体设为{font}、{size} 磅",
            (".merged_cells", "equals", ["A1:E1"]),
            [sheet_node(names, a1 + "alignment.horizontal", "equals", "center"),
             sheet_node(names, a1 + "font.name", "equals", font),
             sheet_node(names, a1 + "font.size", "equals", float(size))])


def op_header(book, ordinal, names):
    sheet = book["sheets"][0]
    for c in "ABCDE":
        sheet["cells"][f"{c}2"].update(bold=True, center=True, fill="FFFF00")
    return ("将 A2:E2 的列标题设为加粗、水平居中，并填充黄色（FFFF00）",
            ('.cells["A2"].style.font.bold', "equals", True),
            [cells_node(names, "A2:E2", [field("style.font.bold", True), field("style.alignment.horizontal", "center"),
                                         field("style.fill.pattern_type", "solid"),
                                         field("style.fill.foreground_color.rgb", "FFFFFF00")])])


def row_formula_step(book, names, kind, x, caption, number_format=None):
    sheet = book["sheets"][0]
    sheet["cells"][f"{x}2"] = {"value": caption}
    for r in rows():
        sheet["cells"][f"{x}{r}"] = {"formula": ROW_FORMULAS[kind](r), "kind": kind,
                                     **({"number_format": number_format} if number_format else {})}
    recalculate(sheet)
    if kind in ("sum", "average"):
        formulas = {"path": "formula", "operator": "formula_semantic",
                    "values": [{"operation": kind, "range": f"C{r}:E{r}"} for r in rows()]}
    elif kind == "rank":
        formulas = {"path": "formula", "operator": "formula_one_of",
                    "values": [[ROW_FORMULAS[kind](r), ROW_FORMULAS[kind](r)[:-1] + ",0)"] for r in rows()]}
    else:
        formulas = {"path": "formula", "operator": "formula_equals", "values": [ROW_FORMULAS[kind](r) for r in rows()]}
    checks = [cells_node(names, f"{x}{FIRST}:{x}{LAST}", [formulas])]
    if number_format:
        checks.append(cells_node(names, f"{x}{FIRST}:{x}{LAST}", [field("style.number_format.code", number_format)]))
    return (f'.cells["{x}2"].value', "equals", caption), checks


def op_sum(book, ordinal, names):
    head, checks = row_formula_step(book, names, "sum", "F", "合计")
    return ("在 F2 输入“合计”，在 F3:F10 用 SUM 函数计算每条记录一季度至三季度之和（如 F3 为 =SUM(C3:E3)）",
            head, checks)


def op_average(book, ordinal, names):
    head, checks = row_formula_step(book, names, "average", "G", "平均", "0.0")
    return ("在 G2 输入“平均”，在 G3:G10 用 AVERAGE 函数计算每条记录三个季度的平均值（如 G3 为 =AVERAGE(C3:E3)），"
            "并设为数值格式、保留 1 位小数", head, checks)


def op_if(book, ordinal, names):
    head, checks = row_formula_step(book, names, "if", "H", "评价")
    return ("在 H2 输入“评价”，在 H3:H10 用 IF 函数判断三季度数值是否达到 60：达到为“达标”，否则为“未达标”"
            '（如 H3 为 =IF(E3>=60,"达标","未达标")）', head, checks)


def op_rank(book, ordinal, names):
    head, checks = row_formula_step(book, names, "rank", "I", "名次")
    return ("在 I2 输入“名次”，在 I3:I10 用 RANK 函数按一季度数值从高到低排名，排名区域用绝对引用"
            "（如 I3 为 =RANK(C3,$C$3:$C$10)）", head, checks)


def op_share(book, ordinal, names):
    head, checks = row_formula_step(book, names, "share", "J", "占比", "0.0%")
    return ("在 J2 输入“占比”，在 J3:J10 用公式计算每条记录一季度数值占一季度总和的比例，总和区域用绝对引用"
            "（如 J3 为 =C3/SUM($C$3:$C$10)），并设为百分比格式、保留 1 位小数", head, checks)


def region_of(ordinal):
    return REGIONS[ordinal % 3]


def single_formula_step(book, names, ref, caption_ref, caption, formula, kind, args, alternatives=()):
    sheet = book["sheets"][0]
    sheet["cells"][caption_ref] = {"value": caption}
    sheet["cells"][ref] = {"formula": formula, "kind": kind, "args": args}
    recalculate(sheet)
    selector = f'.cells["{ref}"].formula'
    formula_check = sheet_node(names, selector, "formula_equals", formula)
    if alternatives:
        formula_check = {"any": [formula_check] + [sheet_node(names, selector, "formula_equals", f)
                                                   for f in alternatives]}
    return (f'.cells["{caption_ref}"].value', "equals", caption), [formula_check]


def op_countif(book, ordinal, names):
    region = region_of(ordinal)
    formula = f'COUNTIF(B3:B10,"{region}")'
    head, checks = single_formula_step(book, names, "B12", "A12", f"{region}记录数", formula, "countif",
                                       [region, None])
    return (f"在 A12 输入“{region}记录数”，在 B12 用 COUNTIF 函数统计类别为“{region}”的记录条数（={formula}）",
            head, checks)


def op_sumif(book, ordinal, names):
    region = region_of(ordinal)
    formula = f'SUMIF(B3:B10,"{region}",C3:C10)'
    head, checks = single_formula_step(book, names, "B13", "A13", f"{region}一季度合计", formula, "sumif",
                                       [region, None])
    return (f"在 A13 输入“{region}一季度合计”，在 B13 用 SUMIF 函数计算类别为“{region}”的记录一季度数值之和"
            f"（={formula}）", head, checks)


def op_vlookup(book, ordinal, names):
    topic = f"{TOPICS[ordinal]}3"
    formula = "VLOOKUP(A14,$A$3:$E$10,3,FALSE)"
    head, checks = single_formula_step(book, names, "B14", "A14", topic, formula, "vlookup", [None, topic],
                                       ["VLOOKUP(A14,$A$3:$E$10,3,0)"])
    return (f"在 A14 输入“{topic}”，在 B14 用 VLOOKUP 函数按 A14 的名称在 A3:E10 中精确查找其一季度数值"
            f"（={formula}）", head, checks)


def op_sort(book, ordinal, names):
    sheet = book["sheets"][0]
    records = sorted(([sheet["cells"][f"{c}{r}"] for c in "ABCDE"] for r in rows()),
                     key=lambda record: -record[2]["value"])
    for r, record in zip(rows(), records):
        for c, cell in zip("ABCDE", record):
            sheet["cells"][f"{c}{r}"] = cell
    recalculate(sheet)
    return (f"将 A3:E10 的记录按一季度（C 列）数值从高到低排序，排序后第 3 行为一季度最高的记录（{records[0][2]['value']}）",
            ('.cells["C3"].value', "equals", records[0][2]["value"]),
            [sheet_node(names, ".cells", "cell_range_sorted_by",
                        {"range": "A3:E10", "keys": [{"column": "C", "direction": "descending"}]})])


def op_filter(book, ordinal, names):
    book["sheets"][0]["filter"] = "A2:E10"
    return "为数据区域 A2:E10 设置自动筛选", (".auto_filter.ref", "equals", "A2:E10"), []


def op_conditional(book, ordinal, names):
    book["sheets"][0]["conditional"] = {"sqref": "C3:E10", "operator": "lessThan", "formula": "60", "fill": "FFC7CE"}
    rule = ".conditional_formatting[0].rules[0]."
    return ("为 C3:E10 设置条件格式：数值小于 60 的单元格填充浅红色（FFC7CE）",
            (rule + "type", "equals", "cellIs"),
            [sheet_node(names, ".conditional_formatting[0].sqref", "cell_range_covers", "C3:E10"),
             sheet_node(names, rule + "operator", "equals", "lessThan"),
             sheet_node(names, rule + "formulas[0]", "equals", "60"),
             sheet_node(names, rule + "differential_format.fill.background_color.rgb", "equals", "FFFFC7CE")])


def op_number_format(book, ordinal, names):
    sheet = book["sheets"][0]
    for r in rows():
        for c in "CDE":
            sheet["cells"][f"{c}{r}"]["number_format"] = "0.00"
    return ("将 C3:E10 的数字格式设为数值、保留 2 位小数",
            ('.cells["C3"].style.number_format.code', "equals", "0.00"),
            [cells_node(names, "C3:E10", [field("style.number_format.code", "0.00")])])


def sheet_reference(name):
    """A sheet name as a reference writes it: quoted unless it is letters, digits and underscores only."""
    plain = re.fullmatch(r"[^\W\d]\w*", name) and not re.fullmatch(r"[A-Za-z]{1,3}\d+", name)
    return name if plain else "'" + name.replace("'", "''") + "'"


def op_chart(book, ordinal, names):
    sheet = book["sheets"][0]
    title = f"{TOPICS[ordinal]}一季度对比"
    name = sheet_reference(names[-1])
    sheet["chart"] = {"title": title, "name": f"{name}!$C$2", "categories": f"{name}!$A$3:$A$10",
                      "values": f"{name}!$C$3:$C$10"}
    chart = ".charts[0]."
    return (f"以 A2:A10 和 C2:C10 为数据源插入簇状柱形图，图表标题为“{title}”",
            (chart + "title", "equals", title),
            [sheet_node(names, chart + "chart_type", "equals", "barChart"),
             sheet_node(names, chart + "plot_types[0].bar_direction", "equals", "col"),
             sheet_node(names, chart + "plot_types[0].grouping", "equals", "clustered"),
             sheet_node(names, chart + "series[0].category_formula", "formula_equals", f"{name}!$A$3:$A$10"),
             sheet_node(names, chart + "series[0].value_formula", "formula_equals", f"{name}!$C$3:$C$10")])


PIVOT_AT = "A18"


def op_pivot(book, ordinal, names):
    sheet = book["sheets"][0]
    items = []
    for r in rows():
        if sheet["cells"][f"B{r}"]["value"] not in items:
            items.append(sheet["cells"][f"B{r}"]["value"])
    location = f"A18:B{18 + len(items) + 1}"
    sheet["pivot"] = {"source": "A2:E10", "row_field": 1, "data_field": 2, "items": items, "location": location}
    sheet["cells"]["A18"] = {"value": "类别"}
    sheet["cells"]["B18"] = {"value": "求和项:一季度"}
    for k, item in enumerate(items):
        sheet["cells"][f"A{19 + k}"] = {"value": item}
        sheet["cells"][f"B{19 + k}"] = {"value": sum(sheet["cells"][f"C{r}"]["value"] for r in rows()
                                                     if sheet["cells"][f"B{r}"]["value"] == item)}
    sheet["cells"][f"A{19 + len(items)}"] = {"value": "总计"}
    sheet["cells"][f"B{19 + len(items)}"] = {"value": sum(first_quarter(sheet))}
    pivot = ".pivot_tables[0]."
    return ("以 A2:E10 为数据源，在 A18 单元格起插入数据透视表：行为“类别”，值为“一季度”求和",
            (pivot + "row_fields[0].x", "equals", "1"),
            # Calc puts its filter row and a blank row at the chosen cell, and the table two rows below.
            [{"any": [sheet_node(names, pivot + "location.ref", "equals", location),
                      sheet_node(names, pivot + "location.ref", "equals", f"A20:B{20 + len(items) + 1}")]},
             sheet_node(names, pivot + "data_fields[0].fld", "equals", "2"),
             sheet_node(names, pivot + "data_fields[0].aggregation", "equals", "sum"),
             {"selector": "pivot_caches[0].source.ref", "operator": "equals", "expected": "A2:E10"},
             {"selector": "pivot_caches[0].fields[1].name", "operator": "equals", "expected": "类别"},
             {"selector": "pivot_caches[0].fields[2].name", "operator": "equals", "expected": "一季度"}])


def op_print(book, ordinal, names):
    sheet = book["sheets"][0]
    sheet["orientation"] = "landscape"
    sheet["print_area"] = "$A$1:$E$10"
    return ("将纸张方向设为横向，打印区域设为 A1:E10",
            (".page_setup.orientation", "equals", "landscape"),
            [sheet_node(names, ".print_area", "equals", f"{sheet_reference(names[-1])}!$A$1:$E$10")])


def op_protect(book, ordinal, names):
    book["sheets"][0]["protect"] = True
    return "保护工作表（不设密码）", (".sheet_protection.sheet", "equals", True), []


def op_border(book, ordinal, names):
    sheet = book["sheets"][0]
    for r in range(2, LAST + 1):
        for c in "ABCDE":
            sheet["cells"][f"{c}{r}"]["border"] = "thin"
    return ("为 A2:E10 的所有单元格加细实线边框（内外框线）",
            ('.cells["A2"].style.border.top.style', "equals", "thin"),
            [cells_node(names, "A2:E10", [{"borders": [LAST - 1, 5, "thin", "thin"]}])])


def op_rename(book, ordinal, names, step_id):
    renamed = "，".join(f"将工作表“{each['name']}”重命名为“{target}”"
                       for target, each in zip(RENAMES[step_id], book["sheets"]))
    for target, each in zip(RENAMES[step_id], book["sheets"]):
        each["name"] = target
    if ordinal == 13:
        # Question 13's whole-answer check, outside every step, reads this sheet's first column width.
        book["sheets"][0]["widths"][0] = 13.625
        renamed += "，并将 A 列列宽设为 13.625"
    return renamed, ("sheet_names", "equals", [s["name"] for s in book["sheets"]]), []


OPERATIONS = {"title": op_title, "header": op_header, "sum": op_sum, "average": op_average, "if": op_if,
              "rank": op_rank, "share": op_share, "countif": op_countif, "sumif": op_sumif, "vlookup": op_vlookup,
              "sort": op_sort, "filter": op_filter, "conditional": op_conditional, "number_format": op_number_format,
              "chart": op_chart, "pivot": op_pivot, "print": op_print, "protect": op_protect, "border": op_border,
              "rename": op_rename}

# The operation of every step, by question, after the kind of operation its source step scores.
PLAN = {
    1: ["rename", "conditional", "countif", "pivot", "print", "border", "protect"],
    2: ["header", "title", "filter", "chart", "border", "print"],
    3: ["title", "number_format", "sum", "sort"],
    4: ["sum", "rename", "header", "chart"],
    5: ["title", "border", "sum", "chart"],
    6: ["sum", "share", "rename", "chart"],
    7: ["average", "chart", "if", "sum"],
    8: ["sum", "title", "conditional", "print", "pivot"],
    9: ["rename", "sumif", "conditional", "chart", "sort", "print"],
    10: ["title", "header", "rank", "average", "sum", "pivot", "chart"],
    11: ["title", "header", "average", "sum", "border", "sumif", "pivot", "chart"],
    12: ["sum", "title", "conditional", "print", "pivot"],
    13: ["rename", "title", "if", "conditional", "sort", "chart", "print"],
    14: ["rename", "if", "filter", "pivot", "print"],
    15: ["sum", "border", "print", "pivot", "chart"],
    16: ["rename", "title", "chart"],
    17: ["title", "pivot"],
    18: ["rename", "title", "header", "rank", "number_format", "sort", "pivot"],
    19: ["rename", "title", "conditional", "vlookup", "sort", "print"],
}

OPERATION_POINTS = {"title": "合并单元格", "header": "单元格格式", "sum": "公式计算", "average": "公式计算",
                    "if": "公式计算", "rank": "公式计算", "share": "公式计算", "countif": "公式计算",
                    "sumif": "公式计算", "vlookup": "公式计算", "sort": "排序", "filter": "筛选",
                    "conditional": "条件格式", "number_format": "数字格式", "chart": "图表", "pivot": "数据透视表",
                    "print": "打印设置", "protect": "工作表保护", "border": "边框", "rename": "工作表重命名"}


def apply_step(book, ordinal, index, step_id):
    """Applies step `index` (0-based) to the workbook; returns its instruction and its rule row."""
    op = PLAN[ordinal][index]
    names = STAGES.get(step_id)
    if op == "rename":
        text, head, checks = op_rename(book, ordinal, None, step_id)
        names = STAGES.get(step_id, [book["sheets"][0]["name"]])
        if step_id in OVERRIDES:
            checks = [{"selector": "sheet_names", "operator": "contains", "expected": n}
                      for n in RENAMES[step_id]] + checks
    else:
        names = names or [book["sheets"][0]["name"]]
        text, head, checks = OPERATIONS[op](book, ordinal, names)
        suffix, operator, expected = head
        first = sheet_node(names, suffix, "contains" if suffix == ".merged_cells" else operator,
                           expected[0] if suffix == ".merged_cells" else expected)
        checks = [first] + checks
    recalculate(book["sheets"][0])
    suffix, operator, expected = head
    row = {"step_id": step_id,
           "selector": suffix if op == "rename" else f'sheets["{names[-1]}"]{suffix}',
           "operator": operator, "expected": expected}
    if step_id in OVERRIDES:
        row["base_override"] = [] if step_id in EMPTY_OVERRIDES else checks
        if step_id in EMPTY_OVERRIDES:
            row["extra_assertions"] = checks
    elif op == "rename":
        if checks:
            row["extra_assertions"] = checks
    elif len(checks) > 1:
        row["extra_assertions"] = checks[1:]
    if step_id in WITHOUT_EXTRAS:
        row.pop("extra_assertions", None)
    return text, row


def knowledge_points(ordinal):
    """The general point of every question, then one per kind of step it holds, in step order."""
    labels = ["电子表格基本操作"]
    for op in PLAN.get(ordinal, []):
        if OPERATION_POINTS[op] not in labels:
            labels.append(OPERATION_POINTS[op])
    return [{"ordinal": n, "label": label} for n, label in enumerate(labels, 1)]


def question_states(ordinal):
    """The workbook states (materials, then after each step), the rule rows and the step texts of a question."""
    book = new_workbook(ordinal)
    states = [xlsx_bytes(book)]
    rows_out, texts = [], []
    for index in range(len(STEP_UNITS[ordinal])):
        text, row = apply_step(book, ordinal, index, f"Q{ordinal:03d}-S{index + 1:02d}")
        texts.append(text)
        rows_out.append(row)
        states.append(xlsx_bytes(copy_workbook(book)))
    return states, rows_out, texts


# --- Question 20: native groups and reviewed rules ------------------------------------------------------------

Q020_SHEET, Q020_LAB, Q020_EXAM = q020.SHEET, q020.LAB, q020.EXAM
Q020_TITLE = q020.TITLE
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
    "将工作表“Sheet1”“Sheet2”“Sheet3”依次重命名为“期评成绩”“上机成绩”“期末考试成绩”，“期评成绩”的工作表标签颜色设为"
    f"主题颜色“个性色1，淡色40%”（RGB {q020.TAB_RGB}）；将“期评成绩”的 A1:F1 合并后居中，在 A1 输入分两行的标题"
    "“大学计算机期末考试”“成绩表”（单元格内换行），设为黑体、14 磅、主题颜色“个性色1，深色25%”"
    f"（RGB {q020.TITLE_RGB}），第 1 行行高设为 40 磅",
    "在“上机成绩”的 E2:E103 用 AVERAGE 函数计算三次上机的平均成绩（如 E2 为 =AVERAGE(B2:D2)），设为数值格式、"
    "保留 1 位小数；在“期评成绩”的 D3:D104 用 VLOOKUP 函数按学号从“上机成绩”查出平均成绩"
    "（如 D3 为 =VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)），在 E3:E104 用 VLOOKUP 函数从“期末考试成绩”查出期末成绩"
    "（如 E3 为 =VLOOKUP(A3,期末考试成绩!$A$2:$B$103,2,FALSE)），在 F3:F104 用公式计算期评成绩：平时成绩×20%＋"
    "上机成绩×30%＋期末成绩×50%（如 F3 为 =C3*0.2+D3*0.3+E3*0.5）；将 D2:F103 设为数值格式、保留 1 位小数",
    "将“期评成绩”的 A2:F104 设为水平居中、垂直居中，表格区域 A1:F104 的外边框设为双线；为 F3:F104 设置条件格式："
    "小于 60 的单元格设为浅红色填充（FFC7CE）",
    "在“期评成绩”的 H2 单元格起插入数据透视表（数据源为“期评成绩”的 A2:F104，不加筛选行，透视表占 H2:I5）："
    f"行为“性别”（依次为“男”“女”），值为“期评成绩”的平均值，值字段名称为“{q020.DATA_CAPTION}”；"
    "将 I3:I5 的平均值设为数值格式、保留 1 位小数（男 69.9、女 73.2、总计 71.3），如图1",
    "将“期评成绩”的打印区域设为 A1:F104，页面水平居中，顶端标题行设为第 2 行（$2:$2）；页眉页脚设为奇偶页不同："
    "奇数页页脚左侧、偶数页页脚右侧插入页码",
]

# The native conditions of the 23 groups: (knowledge point, requirement, standard answer) of each, in group order.
Q020_CONDITIONS = [
    [("工作表重命名", "将 Sheet1 重命名为“期评成绩”", "期评成绩"),
     ("工作表重命名", "将 Sheet2、Sheet3 重命名为“上机成绩”“期末考试成绩”", "上机成绩、期末考试成绩")],
    [("工作表标签颜色", "“期评成绩”的工作表标签颜色为个性色1，淡色40%", "个性色1，淡色40%")],
    [("合并后居中", "A1:F1 合并后居中", "A1:F1 合并，水平居中")],
    [("输入标题", "A1 输入标题“大学计算机期末考试成绩表”", "大学计算机期末考试成绩表")],
    [("字体", "标题字体为黑体", "黑体"), ("字号", "标题字号为 14 磅", "14 磅")],
    [("字体颜色", "标题颜色为个性色1，深色25%", "个性色1，深色25%")],
    [("行高", "第 1 行行高为 40 磅", "40 磅")],
    [("单元格内换行", "标题分两行：“大学计算机期末考试”“成绩表”", "大学计算机期末考试（换行）成绩表")],
    [("AVERAGE 函数", "“上机成绩”的 E2:E103 用 AVERAGE 函数计算平均成绩", "=AVERAGE(B2:D2)"),
     ("数值格式", "平均成绩设为数值格式、保留 1 位小数", "E2 为 66.7，E22 为 65.3，E102 为 68.0")],
    [("VLOOKUP 函数", "D3:D104 用 VLOOKUP 函数查出上机成绩", "=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)")],
    [("VLOOKUP 函数", "E3:E104 用 VLOOKUP 函数查出期末成绩", "=VLOOKUP(A3,期末考试成绩!$A$2:$B$103,2,FALSE)")],
    [("公式计算", "F3:F104 用公式计算期评成绩", "=C3*0.2+D3*0.3+E3*0.5"),
     ("相对引用", "期评成绩公式使用相对引用并填充到 F104", "F104 为 =C104*0.2+D104*0.3+E104*0.5"),
     ("权重", "平时成绩占 20%、上机成绩占 30%、期末成绩占 50%", "0.2、0.3、0.5"),
     ("公式计算", "每个学生的期评成绩由公式算出", "F3:F104 均为公式")],
    [("水平居中", "A2:F104 水平居中", "居中"), ("垂直居中", "A2:F104 垂直居中", "居中")],
    [("边框", "A1:F104 外边框为双线", "双线外边框")],
    [("条件格式", "条件格式作用于 F3:F104 的单元格值", "F3:F104，单元格值"),
     ("条件格式", "条件为小于 60", "小于 60"),
     ("条件格式", "满足条件的单元格填充浅红色", "浅红色填充（FFC7CE）")],
    [("数据透视表", "在 H2 起插入数据透视表，数据源为“期评成绩”的 A2:F104", "H2:I5，期评成绩!A2:F104"),
     ("数据透视表", "数据透视表的数据源为“期评成绩”", "期评成绩")],
    [("行字段", "行为“性别”", "性别")],
    [("值字段", "值为“期评成绩”的平均值", "平均值项:期评成绩")],
    [("数据透视表", "男、女和总计的平均值显示 1 位小数", "69.9、73.2、71.3")],
    [("打印区域", "打印区域为 A1:F104", "$A$1:$F$104")],
    [("页面居中", "页面水平居中", "水平居中")],
    [("打印标题", "顶端标题行为第 2 行", "$2:$2")],
    [("页眉页脚", "页眉页脚奇偶页不同", "奇偶页不同"), ("页眉页脚", "偶数页页脚右侧插入页码", "右侧：页码"),
     ("页眉页脚", "奇数页页脚左侧插入页码", "左侧：页码")],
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
        texts = Q020_CONDITIONS[g - 1]
        if len(texts) != conditions:
            raise ValueError(f"question 20's group {g} needs {conditions} condition texts")
        rows = [{"logic": ["并且"], "knowledge_point": [point], "requirement": [requirement],
                 "standard_answer": [answer]} for point, requirement, answer in texts]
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
    states, rows, texts = question_states(ordinal) if ordinal < 20 else (q020.states(), None, None)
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
        "exam_sessions": sittings(37000 + ordinal), "knowledge_points": knowledge_points(ordinal),
        "prompt": (f"打开考生文件夹下的“{workbook}”，按下列步骤完成{TOPICS[ordinal]}工作表的整理，完成后保存工作簿："
                   + "".join(f"\n{n}. {text}。" for n, text in enumerate(texts or [], 1))),
        "analysis": "按步骤说明的单元格区域和数值操作；公式按示例填充到整个区域，其余单元格保持不变。",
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
