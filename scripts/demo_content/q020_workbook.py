"""Spreadsheet question 20 of subject 14 and the four spreadsheet chapters cut from it: the records of 102
students on three sheets and the workbook of every stage of the work, written by a small SpreadsheetML writer
of its own (theme colours, borders by side, vertical alignment, row heights, a pivot table with its cache,
print titles, odd and even footers).

The data is made so that the values the reviewed rules expect come out of the student's own formulas: the
three lab marks of the students in the lab sheet's rows 2, 22, 42, 62, 82 and 102 add up to 200, 196, 188,
176, 252 and 204 (averages 66.7, 65.3, 62.7, 58.7, 84.0 and 68.0), and the exam marks are nudged until the
averages of the term marks (平时 × 0.2 + 上机 × 0.3 + 期末 × 0.5) are 69.9 for the boys, 73.2 for the girls
and 71.3 for all of them, the pivot table's three values. The workbooks carry the standard Office theme, whose
first accent colour is 4F81BD; the step texts give the tab and title colours by their place in the colour picker
("个性色1，淡色40%") and by the RGB value they stand for in this theme, for programs without theme colours."""

import colorsys

from demo_content.ooxml import (DOC_REL, cell_order, cells_by_row, column_name, content_types,
                                merges_and_conditional_xml, ooxml_package, relationships, value_cell_xml, xml_text)

SHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
SML = "application/vnd.openxmlformats-officedocument.spreadsheetml"
DML = "http://schemas.openxmlformats.org/drawingml/2006/main"

SHEET, LAB, EXAM = "期评成绩", "上机成绩", "期末考试成绩"
TITLE = "大学计算机期末考试\n成绩表"
COUNT = 102
FIRST_ROW, LAST_ROW = 3, 104  # the students' rows of 期评成绩; the lab and exam sheets hold them in rows 2 to 103
SUMMARY_HEADER = ["学号", "性别", "平时成绩", "上机成绩", "期末成绩", "期评成绩"]
LAB_HEADER = ["学号", "上机一", "上机二", "上机三", "平均成绩"]
EXAM_HEADER = ["学号", "成绩"]
# The students whose lab marks the rules read (their row in the lab sheet is index + 2) and the sums of their
# three marks.
LAB_SUMS = {0: 200, 20: 196, 40: 188, 60: 176, 80: 252, 100: 204}
TARGETS = {"男": 69.9, "女": 73.2}
PIVOT_ITEMS = ["男", "女"]
DATA_CAPTION = "平均值项:期评成绩"

# The standard Office colour scheme (dk1, lt1, dk2, lt2, accent1 … accent6, hlink, folHlink).
SCHEME = [("dk1", "sysClr", "windowText", "000000"), ("lt1", "sysClr", "window", "FFFFFF"),
          ("dk2", "srgbClr", None, "1F497D"), ("lt2", "srgbClr", None, "EEECE1"),
          ("accent1", "srgbClr", None, "4F81BD"), ("accent2", "srgbClr", None, "C0504D"),
          ("accent3", "srgbClr", None, "9BBB59"), ("accent4", "srgbClr", None, "8064A2"),
          ("accent5", "srgbClr", None, "4BACC6"), ("accent6", "srgbClr", None, "F79646"),
          ("hlink", "srgbClr", None, "0000FF"), ("folHlink", "srgbClr", None, "800080")]
# Theme index 4 is accent1. The tints as an office program stores the picker's "淡色40%" and "深色25%".
TAB_COLOR = (4, "0.39997558519241921")
TITLE_COLOR = (4, "-0.249977111117893")


def tinted(rgb, tint):
    """A theme colour with a tint applied to its luminance, as SpreadsheetML defines it."""
    red, green, blue = (int(rgb[i:i + 2], 16) / 255 for i in (0, 2, 4))
    hue, light, saturation = colorsys.rgb_to_hls(red, green, blue)
    light = light * (1 + tint) if tint < 0 else light * (1 - tint) + tint
    return "".join(f"{round(v * 255):02X}" for v in colorsys.hls_to_rgb(hue, light, saturation))


ACCENT1 = SCHEME[4][3]
TAB_RGB = tinted(ACCENT1, 0.4)
TITLE_RGB = tinted(ACCENT1, -0.25)


# --- The students ---------------------------------------------------------------------------------------------

class _Numbers:
    """A small linear congruential generator: the same marks on every run and every Python."""

    def __init__(self, seed):
        self.state = seed

    def next(self, low, high):
        self.state = (self.state * 1103515245 + 12345) % 2 ** 31
        return low + self.state // 65536 % (high - low + 1)


def students():
    """The 102 students: (学号, 性别, 平时成绩, (上机一, 上机二, 上机三), 期末成绩)."""
    numbers = _Numbers(37081)
    records = []
    for i in range(COUNT):
        sex = "女" if i % 7 in (1, 3, 5) and i != 101 else "男"
        usual = numbers.next(62, 98)
        if i in LAB_SUMS:
            first = LAB_SUMS[i] // 3 + numbers.next(-6, 6)
            second = LAB_SUMS[i] // 3 + numbers.next(-6, 6)
            lab = (first, second, LAB_SUMS[i] - first - second)
        else:
            lab = tuple(numbers.next(42, 98) for _ in range(3))
        exam = numbers.next(35, 96) + (4 if sex == "女" else 0)
        records.append([f"2023{i + 1:03d}", sex, usual, lab, min(exam, 100)])
    for sex, target in TARGETS.items():
        group = [r for r in records if r[1] == sex]
        turn = 0
        while abs(sum(term(r) for r in group) / len(group) - target) > 0.004:
            step = 1 if sum(term(r) for r in group) / len(group) < target else -1
            record = group[turn % len(group)]
            turn += 1
            if 0 <= record[4] + step <= 100:
                record[4] += step
    return [tuple(r) for r in records]


def lab_average(record):
    return sum(record[3]) / 3


def term(record):
    return record[2] * 0.2 + lab_average(record) * 0.3 + record[4] * 0.5


def pivot_values(records):
    """The pivot table's averages: boys, girls, all."""
    values = [sum(term(r) for r in records if r[1] == sex) / sum(1 for r in records if r[1] == sex)
              for sex in PIVOT_ITEMS]
    return values + [sum(term(r) for r in records) / len(records)]


def exam_order(records):
    """The exam sheet lists the students in another order than the summary sheet, so the lookup matters."""
    return [records[(i * 37) % COUNT] for i in range(COUNT)]


# --- The stages of the work ------------------------------------------------------------------------------------

STEPS = ("names", "lookups", "layout", "pivot", "print")


def book(done, skip=()):
    """The workbook after the steps in `done` (names from STEPS), with the parts named in `skip` left out (the
    chapter materials: "title", "pivot", "lookup_d3", "print")."""
    records = students()
    named = "names" in done
    summary = {"name": SHEET if named else "Sheet1", "cells": {}, "merges": [], "rows": {}}
    lab = {"name": LAB if named else "Sheet2", "cells": {}, "merges": [], "rows": {}}
    exam = {"name": EXAM if named else "Sheet3", "cells": {}, "merges": [], "rows": {}}
    for sheet, header in ((summary, SUMMARY_HEADER), (lab, LAB_HEADER), (exam, EXAM_HEADER)):
        top = 2 if sheet is summary else 1
        for c, text in enumerate(header):
            sheet["cells"][f"{column_name(c)}{top}"] = {"value": text}
    for n, record in enumerate(records):
        r = FIRST_ROW + n
        number, sex, usual, marks, _ = record
        summary["cells"][f"A{r}"] = {"value": number}
        summary["cells"][f"B{r}"] = {"value": sex}
        summary["cells"][f"C{r}"] = {"value": usual}
        lab["cells"][f"A{n + 2}"] = {"value": number}
        for c, mark in zip("BCD", marks):
            lab["cells"][f"{c}{n + 2}"] = {"value": mark}
    for n, record in enumerate(exam_order(records)):
        exam["cells"][f"A{n + 2}"] = {"value": record[0]}
        exam["cells"][f"B{n + 2}"] = {"value": record[4]}
    if named:
        summary["tab_color"] = TAB_COLOR
        summary["merges"].append("A1:F1")
        summary["rows"][1] = 40
        summary["cells"]["A1"] = {"value": "" if "title" in skip else TITLE, "font": ("黑体", 14, TITLE_COLOR),
                                  "halign": "center", "valign": "center", "wrap": True}
    if "lookups" in done:
        for n, record in enumerate(records):
            r = FIRST_ROW + n
            lab["cells"][f"E{n + 2}"] = {"formula": f"AVERAGE(B{n + 2}:D{n + 2})", "value": lab_average(record),
                                         "format": "0.0"}
            lookup = {"formula": f"VLOOKUP(A{r},上机成绩!$A$2:$E$103,5,FALSE)", "value": lab_average(record)}
            if "lookup_d3" in skip:
                lookup = {"value": round(lab_average(record), 1)}
            summary["cells"][f"D{r}"] = lookup
            summary["cells"][f"E{r}"] = {"formula": f"VLOOKUP(A{r},期末考试成绩!$A$2:$B$103,2,FALSE)", "value": record[4]}
            summary["cells"][f"F{r}"] = {"formula": f"C{r}*0.2+D{r}*0.3+E{r}*0.5", "value": term(record)}
        for r in range(2, LAST_ROW):
            for c in "DEF":
                summary["cells"][f"{c}{r}"]["format"] = "0.0"
    if "layout" in done:
        for r in range(1, LAST_ROW + 1):
            for c in "ABCDEF":
                cell = summary["cells"].setdefault(f"{c}{r}", {})
                if r >= 2:
                    cell.update(halign="center", valign="center")
                sides = {side for side, edge in (("top", r == 1), ("bottom", r == LAST_ROW), ("left", c == "A"),
                                                 ("right", c == "F")) if edge}
                if sides:
                    cell["border"] = tuple(sorted(sides))
        summary["conditional"] = {"sqref": f"F{FIRST_ROW}:F{LAST_ROW}", "formula": "60", "fill": "FFC7CE"}
    if "pivot" in done and "pivot" not in skip:
        values = pivot_values(records)
        summary["pivot"] = True
        summary["cells"]["H2"] = {"value": "性别"}
        summary["cells"]["I2"] = {"value": DATA_CAPTION}
        for k, (label, value) in enumerate(zip(PIVOT_ITEMS + ["总计"], values)):
            summary["cells"][f"H{3 + k}"] = {"value": label}
            summary["cells"][f"I{3 + k}"] = {"value": value, "format": "0.0"}
    if "print" in done and "print" not in skip:
        summary["print"] = True
    return xlsx([summary, lab, exam], records)


# --- The writer ------------------------------------------------------------------------------------------------

STYLE_KEYS = ("font", "halign", "valign", "wrap", "format", "border")


def style_key(cell):
    return tuple(cell.get(key) for key in STYLE_KEYS)


def styles_xml(formats, with_dxf):
    codes = sorted({f[4] for f in formats if f[4]})
    fonts = [None]
    borders = [()]
    xfs = ""
    for font, halign, valign, wrap, code, border in formats:
        if font not in fonts:
            fonts.append(font)
        if (border or ()) not in borders:
            borders.append(border or ())
        attrs = (f'numFmtId="{164 + codes.index(code) if code else 0}" fontId="{fonts.index(font)}" fillId="0" '
                 f'borderId="{borders.index(border or ())}" xfId="0"')
        attrs += ' applyNumberFormat="1"' if code else ""
        attrs += ' applyFont="1"' if font else ""
        attrs += ' applyBorder="1"' if border else ""
        alignment = "".join(f' {name}="{value}"' for name, value in (("horizontal", halign), ("vertical", valign),
                                                                     ("wrapText", "1" if wrap else None)) if value)
        xfs += f'<xf {attrs} applyAlignment="1"><alignment{alignment}/></xf>' if alignment else f"<xf {attrs}/>"

    def font_xml(font):
        if font is None:
            return '<font><sz val="11"/><color theme="1"/><name val="宋体"/><family val="3"/><charset val="134"/></font>'
        name, size, (theme, tint) = font
        return (f'<font><sz val="{size}"/><color theme="{theme}" tint="{tint}"/><name val="{xml_text(name)}"/>'
                '<family val="3"/><charset val="134"/></font>')

    def border_xml(sides):
        return "<border>" + "".join(f'<{side} style="double"><color auto="1"/></{side}>' if side in sides else
                                    f"<{side}/>" for side in ("left", "right", "top", "bottom")) + "<diagonal/></border>"

    numfmts = "".join(f'<numFmt numFmtId="{164 + i}" formatCode="{xml_text(code)}"/>' for i, code in enumerate(codes))
    dxf = ('<dxfs count="1"><dxf><font><color rgb="FF9C0006"/></font><fill><patternFill patternType="solid">'
           '<bgColor rgb="FFFFC7CE"/></patternFill></fill></dxf></dxfs>') if with_dxf else ""
    return (f'<styleSheet xmlns="{SHEET_NS}">'
            + (f'<numFmts count="{len(codes)}">{numfmts}</numFmts>' if codes else "")
            + f'<fonts count="{len(fonts)}">{"".join(font_xml(f) for f in fonts)}</fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>'
            f'</fill></fills><borders count="{len(borders)}">{"".join(border_xml(b) for b in borders)}</borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            f'<cellXfs count="{len(formats)}">{xfs}</cellXfs>'
            '<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles>' + dxf
            + "</styleSheet>")


def cell_xml(ref, cell, style):
    s = f' s="{style}"' if style else ""
    value = cell.get("value")
    if "formula" in cell:
        return f'<c r="{ref}"{s}><f>{xml_text(cell["formula"])}</f><v>{value!r}</v></c>'
    if value == "":
        value = None
    return value_cell_xml(ref, s, value, ' xml:space="preserve"', repr)


def sheet_xml(sheet, formats, selected):
    rows = cells_by_row(sheet["cells"])
    data = ""
    for r in sorted(set(rows) | set(sheet["rows"])):
        height = f' ht="{sheet["rows"][r]}" customHeight="1"' if r in sheet["rows"] else ""
        data += (f'<row r="{r}"{height}>' + "".join(cell_xml(ref, sheet["cells"][ref],
                                                             formats.index(style_key(sheet["cells"][ref])))
                                                    for ref in rows.get(r, [])) + "</row>")
    tab = ""
    if sheet.get("tab_color"):
        tab = f'<sheetPr><tabColor theme="{sheet["tab_color"][0]}" tint="{sheet["tab_color"][1]}"/></sheetPr>'
    merges, conditional = merges_and_conditional_xml(sheet, 0, "lessThan")
    printing = '<pageMargins left="0.75" right="0.75" top="1" bottom="1" header="0.5" footer="0.5"/>'
    if sheet.get("print"):
        printing = ('<printOptions horizontalCentered="1"/>' + printing + '<headerFooter differentOddEven="1">'
                    "<oddFooter>&amp;L&amp;P</oddFooter><evenFooter>&amp;R&amp;P</evenFooter></headerFooter>")
    view = '<sheetViews><sheetView workbookViewId="0"' + (' tabSelected="1"' if selected else "") + "/></sheetViews>"
    return (f'<worksheet xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}">{tab}{view}<sheetFormatPr defaultRowHeight="13.5"/>'
            f"<sheetData>{data}</sheetData>"
            + (f'<mergeCells count="{len(sheet["merges"])}">{merges}</mergeCells>' if merges else "")
            + conditional + printing + "</worksheet>")


def theme_xml():
    colors = "".join(f'<a:{name}><a:sysClr val="{value}" lastClr="{rgb}"/></a:{name}>' if kind == "sysClr" else
                     f'<a:{name}><a:srgbClr val="{rgb}"/></a:{name}>' for name, kind, value, rgb in SCHEME)
    fonts = ('<a:latin typeface="{0}"/><a:ea typeface=""/><a:cs typeface=""/><a:font script="Hans" typeface="宋体"/>')
    solid = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    line = f'<a:ln w="9525">{solid}</a:ln>'
    return (f'<a:theme xmlns:a="{DML}" name="Office 主题"><a:themeElements><a:clrScheme name="Office">{colors}'
            f'</a:clrScheme><a:fontScheme name="Office"><a:majorFont>{fonts.format("Cambria")}</a:majorFont>'
            f'<a:minorFont>{fonts.format("Calibri")}</a:minorFont></a:fontScheme><a:fmtScheme name="Office">'
            f"<a:fillStyleLst>{solid * 3}</a:fillStyleLst><a:lnStyleLst>{line * 3}</a:lnStyleLst>"
            "<a:effectStyleLst>" + "<a:effectStyle><a:effectLst/></a:effectStyle>" * 3 + "</a:effectStyleLst>"
            f"<a:bgFillStyleLst>{solid * 3}</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>")


def pivot_parts(records):
    """The pivot cache over 期评成绩!A2:F104 (the sexes as shared items, boys first) and the pivot table at H2:I5:
    rows by 性别, the average of 期评成绩."""
    fields = ""
    for c, name in enumerate(SUMMARY_HEADER):
        if c == 1:
            items = "".join(f'<s v="{item}"/>' for item in PIVOT_ITEMS)
            fields += f'<cacheField name="{name}" numFmtId="0"><sharedItems count="2">{items}</sharedItems></cacheField>'
        else:
            fields += f'<cacheField name="{name}" numFmtId="0"><sharedItems/></cacheField>'
    cache = (f'<pivotCacheDefinition xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}" refreshOnLoad="1" '
             f'recordCount="{len(records)}"><cacheSource type="worksheet"><worksheetSource ref="A2:F104" '
             f'sheet="{SHEET}"/></cacheSource><cacheFields count="6">{fields}</cacheFields></pivotCacheDefinition>')
    pivot_fields = ('<pivotField showAll="0"/><pivotField axis="axisRow" showAll="0"><items count="3"><item x="0"/>'
                    '<item x="1"/><item t="default"/></items></pivotField>' + '<pivotField showAll="0"/>' * 3
                    + '<pivotField dataField="1" showAll="0"/>')
    table = (f'<pivotTableDefinition xmlns="{SHEET_NS}" name="数据透视表1" cacheId="1" dataCaption="值" '
             'applyNumberFormats="0" applyBorderFormats="0" applyFontFormats="0" applyPatternFormats="0" '
             'applyAlignmentFormats="0" applyWidthHeightFormats="1" updatedVersion="6" minRefreshableVersion="3" '
             'createdVersion="6" outline="1" outlineData="1">'
             '<location ref="H2:I5" firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/>'
             f'<pivotFields count="6">{pivot_fields}</pivotFields><rowFields count="1"><field x="1"/></rowFields>'
             '<rowItems count="3"><i><x/></i><i><x v="1"/></i><i t="grand"><x/></i></rowItems>'
             f'<colItems count="1"><i/></colItems><dataFields count="1"><dataField name="{DATA_CAPTION}" fld="5" '
             'subtotal="average" baseField="0" baseItem="0" numFmtId="164"/></dataFields></pivotTableDefinition>')
    return cache, table


def xlsx(sheets, records):
    formats = [style_key({})]
    for sheet in sheets:
        for ref in sorted(sheet["cells"], key=cell_order):
            if style_key(sheet["cells"][ref]) not in formats:
                formats.append(style_key(sheet["cells"][ref]))
    summary = sheets[0]
    sheet_list = "".join(f'<sheet name="{xml_text(s["name"])}" sheetId="{i}" r:id="rId{i}"/>'
                         for i, s in enumerate(sheets, 1))
    rels = [(f"rId{i}", "worksheet", f"worksheets/sheet{i}.xml") for i in range(1, len(sheets) + 1)]
    rels += [("rId4", "styles", "styles.xml"), ("rId5", "theme", "theme/theme1.xml")]
    overrides = [("/xl/workbook.xml", SML + ".sheet.main+xml"), ("/xl/styles.xml", SML + ".styles+xml"),
                 ("/xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml")]
    overrides += [(f"/xl/worksheets/sheet{i}.xml", SML + ".worksheet+xml") for i in range(1, len(sheets) + 1)]
    extras = ""
    if summary.get("print"):
        extras += (f'<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">{SHEET}!$A$1:$F$104'
                   f'</definedName><definedName name="_xlnm.Print_Titles" localSheetId="0">{SHEET}!$2:$2'
                   "</definedName></definedNames>")
    if summary.get("pivot"):
        rels.append(("rId6", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"))
        extras += '<pivotCaches><pivotCache cacheId="1" r:id="rId6"/></pivotCaches>'
        overrides += [("/xl/pivotCache/pivotCacheDefinition1.xml", SML + ".pivotCacheDefinition+xml"),
                      ("/xl/pivotTables/pivotTable1.xml", SML + ".pivotTable+xml")]
    parts = [("[Content_Types].xml", content_types([], overrides)),
             ("_rels/.rels", relationships([("rId1", "officeDocument", "xl/workbook.xml")])),
             ("xl/workbook.xml", f'<workbook xmlns="{SHEET_NS}" xmlns:r="{DOC_REL}"><sheets>{sheet_list}</sheets>'
                                 f"{extras}</workbook>"),
             ("xl/_rels/workbook.xml.rels", relationships(rels)),
             ("xl/styles.xml", styles_xml(formats, bool(summary.get("conditional")))),
             ("xl/theme/theme1.xml", theme_xml())]
    for i, sheet in enumerate(sheets, 1):
        parts.append((f"xl/worksheets/sheet{i}.xml", sheet_xml(sheet, formats, i == 1)))
    if summary.get("pivot"):
        cache, table = pivot_parts(records)
        parts += [("xl/worksheets/_rels/sheet1.xml.rels",
                   relationships([("rId1", "pivotTable", "../pivotTables/pivotTable1.xml")])),
                  ("xl/pivotCache/pivotCacheDefinition1.xml", cache),
                  ("xl/pivotTables/pivotTable1.xml", table),
                  ("xl/pivotTables/_rels/pivotTable1.xml.rels",
                   relationships([("rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml")]))]
    return ooxml_package(parts)


def states():
    """The materials, then the workbook after each of the five steps."""
    return [book(STEPS[:n]) for n in range(len(STEPS) + 1)]
