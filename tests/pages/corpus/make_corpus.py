#!/usr/bin/python3
"""Writes the cross-producer answer corpus of tests/pages/corpus/ (run by hand, never in CI).

For a selection of the demo's office questions and chapter records (at least one of every prompt template), each
producer makes from the question's material, following only the prompt's instruction text:
  full      every step of the prompt,
  half      the first step only,
  material  nothing: the material opened and saved again,
  damaged   the full answer cut to half its bytes.
Producers: LibreOffice through python3-uno (every kind), openpyxl (spreadsheets), python-docx (Word documents).
The files land in <subject>/<question id>/<producer>_<variant>.<ext>; corpus.json lists them for the table test
(test_office_corpus.cpp). Needs: libreoffice-writer, libreoffice-calc, libreoffice-impress, python3-uno,
python3-openpyxl, python3-docx, run with the system's /usr/bin/python3.

    tests/pages/corpus/make_corpus.py [CONTENT_ROOT [FILTER...]]

A filter makes only some questions again (the others keep their files and entries): a subject ("67") or a
subject and the start of question ids ("14/WPSWORD-CH").
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "..", "content", "demo"))
MS65 = os.path.join(ROOT, "subjects", "ms65", "operation_content")

# (subject, bank file under its root, question ordinals or chapter record ids). Subject 67's questions are made by
# make_level2 below. The WPS chapter records of one section share their prompt's task; the paragraph-mark
# record is read from the running word processor and has no file to make.
REVIEWED_WORD = [14, 18, 20]
SELECTION = [
    ("14", "wps_presentation_bank.json", [1, 7, 16, 17]),
    ("14", "wps_word_bank.json", [1, 2]),
    # The reviewed questions with a list and a heading style, made in Writer alone (python-docx sets neither).
    ("14", "wps_word_bank.json", REVIEWED_WORD),
    ("15", "ms_word_bank.json", [1, 2]),
    ("65", "ms_word_bank.json", [1]),
    ("15", "ms_spreadsheet_bank.json", [1, 2, 3]),
    ("65", "ms_spreadsheet_bank.json", [1, 2, 3]),
    ("15", "ms_presentation_bank.json", [1, 2, 3, 4, 31, 32]),
    ("65", "ms_presentation_bank.json", [1, 4, 31]),
    ("15", "ms_chapter_bank.json", ["MSWORD-CH001", "MSEXCEL-CH001", "MSPRESENT-CH001"]),
    ("65", "ms_chapter_bank.json", ["MSWORD-CH001", "MSEXCEL-CH001", "MSPRESENT-CH001"]),
    ("14", "wps_chapter_bank.json", ["WPSWORD-CH001", "WPSSHEET-CH001", "WPSPRESENT-CH001"]),
    # The WPS spreadsheet questions 1 to 19; question 20 and its chapters are made by make_q020 below.
    ("14", "wps_spreadsheet_bank.json", list(range(1, 20))),
]

FONT_SIZES = {"初号": 42, "小初": 36, "一号": 26, "小一": 24, "二号": 22, "小二": 18, "三号": 16, "小三": 15,
              "四号": 14, "小四": 12, "五号": 10.5}
NOT_FONTS = {"居中对齐", "加粗"}
WPS_TRANSITIONS = {"淡出": "fade", "推进": "push", "擦除": "wipe", "分割": "split", "溶解": "dissolve",
                   "百叶窗": "blinds", "棋盘": "checker", "随机线条": "randomBar"}


def quoted(text):
    return re.findall(r"“([^”]*)”", text)


def steps_of(prompt):
    """The numbered instruction lines of a prompt, without their numbers; a chapter record's prompt gives its
    task after the colon, its steps numbered in one line."""
    if "\n" not in prompt and "：" in prompt:
        task = prompt.split("：", 1)[1]
        return [part.rstrip("；;。") for part in re.split(r"（\d+）", task) if part.rstrip("；;。")]
    lines = []
    for line in prompt.split("\n")[1:]:
        match = re.match(r"^\s*(?:（\d+）|\d+\.)\s*(.*?)[；;。]?\s*$", line)
        if match:
            lines.append(match.group(1))
    return lines


# ---------------------------------------------------------------------------------------------- LibreOffice

FILTERS = {".docx": "MS Word 2007 XML", ".xlsx": "Calc MS Excel 2007 XML", ".pptx": "Impress MS PowerPoint 2007 XML"}


class Office:
    """One headless LibreOffice with a private profile, reached over a named pipe."""

    def __init__(self):
        import uno
        self.uno = uno
        self.profile = tempfile.mkdtemp(prefix="zedo-corpus-profile-")
        self.pipe = f"zedo_corpus_{os.getpid()}"
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
             f"-env:UserInstallation=file://{self.profile}", f"--accept=pipe,name={self.pipe};urp;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(200):
            try:
                self.context = resolver.resolve(f"uno:pipe,name={self.pipe};urp;StarOffice.ComponentContext")
                break
            except Exception:
                time.sleep(0.2)
        else:
            raise RuntimeError("LibreOffice did not start")
        self.desktop = self.context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                             self.context)

    def prop(self, name, value):
        from com.sun.star.beans import PropertyValue
        item = PropertyValue()
        item.Name, item.Value = name, value
        return item

    def load(self, url, filter_name=None):
        # A fresh profile is still being set up for a while after the office answers: loads give nothing. The
        # filter is named, since type detection may pick another module's filter once that module is loaded.
        options = (self.prop("Hidden", True),) + ((self.prop("FilterName", filter_name),) if filter_name else ())
        for _ in range(100):
            document = self.desktop.loadComponentFromURL(url, "_blank", 0, options)
            if document is not None:
                return document
            time.sleep(0.3)
        raise RuntimeError("LibreOffice cannot open " + url)

    def open(self, path):
        return self.load(self.uno.systemPathToFileUrl(path), FILTERS[os.path.splitext(path)[1]])

    def new(self, kind):
        return self.load(f"private:factory/{kind}")

    def save(self, document, path, filter_name):
        document.storeToURL(self.uno.systemPathToFileUrl(path), (self.prop("FilterName", filter_name),))
        document.close(True)

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        self.process.wait(timeout=60)
        shutil.rmtree(self.profile, ignore_errors=True)


def lo_transition(slide, effect):
    from com.sun.star.animations import TransitionType as T, TransitionSubType as S
    kinds = {"fade": (T.FADE, S.CROSSFADE), "push": (T.PUSHWIPE, S.FROMRIGHT), "wipe": (T.BARWIPE, S.LEFTTORIGHT),
             "split": (T.BARNDOORWIPE, S.VERTICAL), "dissolve": (T.DISSOLVE, S.DEFAULT),
             "blinds": (T.BLINDSWIPE, S.VERTICAL), "checker": (T.CHECKERBOARDWIPE, S.DOWN),
             "randomBar": (T.RANDOMBARWIPE, S.VERTICAL)}
    slide.TransitionType, slide.TransitionSubtype = kinds[effect]


def lo_new_slide(document, position, title, body_lines):
    """A "title, content" slide at `position` (from 1, at least 2) with the title and one body paragraph per line.
    Impress inserts a new slide after the one at the index it is given."""
    slide = document.DrawPages.insertNewByIndex(position - 2)
    slide.Layout = 1
    shapes = [slide.getByIndex(i) for i in range(slide.Count)]
    titles = [s for s in shapes if s.ShapeType.endswith("TitleTextShape")]
    bodies = [s for s in shapes if s.ShapeType.endswith("OutlinerShape")]
    titles[0].String = title
    if body_lines:
        bodies[0].String = "\n".join(body_lines)
    return slide


def lo_presentation(office, material, steps, count, target):
    """Does the first `count` steps of a presentation prompt in Impress."""
    if material is None:
        document = office.new("simpress")
    else:
        document = office.open(material)
    pages = document.DrawPages
    for step in steps[:count]:
        texts = quoted(step)
        number = [int(n) for n in re.findall(r"第 (\d+) 张", step)]
        if "副标题改为" in step:
            slide = pages.getByIndex(number[0] - 1)
            shapes = sorted((slide.getByIndex(i) for i in range(slide.Count)), key=lambda s: s.Position.Y)
            shapes[1].String = texts[0]
        elif step.startswith("新建演示文稿"):
            first = pages.getByIndex(0)
            first.Layout = 0
            shapes = sorted((first.getByIndex(i) for i in range(first.Count)), key=lambda s: s.Position.Y)
            shapes[0].String, shapes[1].String = texts[0], texts[1]
            lines = [line for line in open(OUTLINE).read().split("\n") if line.strip()]
            lo_new_slide(document, 2, texts[2], [line for line in lines if line != texts[2]])
        elif "之后新增" in step:
            lo_new_slide(document, number[0] + 1, texts[0], texts[1:])
        elif "末尾新增" in step:
            lo_new_slide(document, pages.Count + 1, texts[0], texts[1:])
        elif "切换效果" in step:
            lo_transition(pages.getByIndex(number[0] - 1), WPS_TRANSITIONS.get(texts[0], texts[0]))
        else:
            raise ValueError("unknown presentation step: " + step)
    office.save(document, target, FILTERS[".pptx"])


def paragraphs_of(document):
    enumeration = document.Text.createEnumeration()
    found = []
    while enumeration.hasMoreElements():
        found.append(enumeration.nextElement())
    return found


def lo_word(office, material, steps, count, target):
    from com.sun.star.awt.FontWeight import BOLD
    from com.sun.star.style.ParagraphAdjust import CENTER
    document = office.open(material)

    def selected(paragraph):
        # The paragraph's text selected, as a user selects it before setting a font.
        return document.Text.createTextCursorByRange(paragraph)

    for step in steps[:count]:
        texts = quoted(step)
        paragraphs = paragraphs_of(document)
        title = paragraphs[0]
        if "标题文字改为" in step:
            selected(title).setString(texts[0])
            title = paragraphs_of(document)[0]
        font = re.search(r"(?:设置为|字体设置为)([\u4e00-\u9fff]+?)(?:、|，|$)", step)
        if font and font.group(1) not in NOT_FONTS:
            selected(title).CharFontName = font.group(1)
            selected(title).CharFontNameAsian = font.group(1)
        if "加粗" in step:
            selected(title).CharWeight = BOLD
            selected(title).CharWeightAsian = BOLD
        if "居中" in step:
            title.ParaAdjust = CENTER
        size = re.search(r"字号设置为(\S+?)(?:；|，|$)", step)
        if size:
            selected(title).CharHeight = FONT_SIZES[size.group(1)]
            selected(title).CharHeightAsian = FONT_SIZES[size.group(1)]
        if "首行缩进 2 字符" in step:
            for body in paragraphs[1:]:
                # Two characters of the text's own size, in 1/100 mm.
                body.ParaFirstLineIndent = round(2 * selected(body).CharHeightAsian * 2540 / 72)
    office.save(document, target, FILTERS[".docx"])


def lo_sheet(office, material, steps, count, target):
    document = office.open(material)
    sheet = document.Sheets.getByIndex(0)
    for step in steps[:count]:
        apply_sheet_step(step, lambda ref, value: set_lo_cell(sheet, ref, value),
                         lambda ref: sheet.getCellRangeByName(ref).merge(True),
                         lambda column, width: setattr(sheet.Columns.getByName(column), "Width",
                                                       round(width * LO_CHARACTER)))
    office.save(document, target, FILTERS[".xlsx"])


# LibreOffice measures a column in 1/100 mm. In a workbook whose normal style has an 11-point font it reads and
# writes a width of n characters as n × 2.47 mm, which is what a user sets for n characters there.
LO_CHARACTER = 247


def set_lo_cell(sheet, ref, value):
    cell = sheet.getCellRangeByName(ref)
    if isinstance(value, str) and value.startswith("="):
        cell.Formula = value
    else:
        cell.String = value


def apply_sheet_step(step, put, merge, width):
    texts = quoted(step)
    for cell, text in re.findall(r"在 ([A-Z]+\d+) 单元格输入“([^”]*)”", step):
        put(cell, text)
    for first, last, function in re.findall(r"在 ([A-Z]+\d+):([A-Z]+\d+) 中用 ([A-Z]+) 函数", step):
        column = re.match(r"[A-Z]+", first).group(0)
        for row in range(int(first[len(column):]), int(last[len(column):]) + 1):
            put(f"{column}{row}", f"={function}(B{row}:D{row})")
    for cell, function, area in re.findall(r"在 ([A-Z]+\d+) 单元格中用 ([A-Z]+) 函数计算 ([A-Z]+\d+:[A-Z]+\d+)", step):
        put(cell, f"={function}({area})")
    for ref in re.findall(r"将 ([A-Z]+\d+:[A-Z]+\d+) 单元格合并", step):
        merge(ref)
    for column, value in re.findall(r"将 ([A-Z]+) 列列宽设置为 (\d+)", step):
        width(column, int(value))
    del texts


# ------------------------------------------------------------------------------- openpyxl and python-docx

def openpyxl_sheet(material, steps, count, target):
    import openpyxl
    book = openpyxl.load_workbook(material)
    sheet = book.worksheets[0]

    def put(ref, value):
        sheet[ref] = value

    for step in steps[:count]:
        apply_sheet_step(step, put, sheet.merge_cells,
                         lambda column, value: setattr(sheet.column_dimensions[column], "width", value))
    book.save(target)


def docx_word(material, steps, count, target):
    import docx
    from docx.enum.text import WD_ALIGN_PARAGRAPH
    from docx.oxml.ns import qn
    from docx.shared import Pt
    document = docx.Document(material)
    title = document.paragraphs[0]
    for step in steps[:count]:
        texts = quoted(step)
        if "标题文字改为" in step:
            for run in title.runs[1:]:
                run.text = ""
            title.runs[0].text = texts[0]
        font = re.search(r"(?:设置为|字体设置为)([\u4e00-\u9fff]+?)(?:、|，|$)", step)
        if font and font.group(1) not in NOT_FONTS:
            for run in title.runs:
                run.font.name = font.group(1)
                run._element.rPr.rFonts.set(qn("w:eastAsia"), font.group(1))
        if "加粗" in step:
            for run in title.runs:
                run.font.bold = True
        if "居中" in step:
            title.alignment = WD_ALIGN_PARAGRAPH.CENTER
        size = re.search(r"字号设置为(\S+?)(?:；|，|$)", step)
        if size:
            for run in title.runs:
                run.font.size = Pt(FONT_SIZES[size.group(1)])
        if "首行缩进 2 字符" in step:
            for body in document.paragraphs[1:]:
                body.paragraph_format.first_line_indent = Pt(2 * 10.5)
    document.save(target)


# ------------------------------------------------------------------------------ WPS spreadsheets of subject 14

def wps_sheet_actions(step):
    """The actions a WPS spreadsheet step asks for, read from its text alone, in text order: (action, arguments)."""
    actions = []
    for old, new in re.findall(r"将工作表“([^”]*)”重命名为“([^”]*)”", step):
        actions.append(("rename", old, new))
    for column, width in re.findall(r"将 ([A-Z]+) 列列宽设为 ([\d.]+)", step):
        actions.append(("width", column, float(width)))
    for area, font, size in re.findall(r"将 ([A-Z]+\d+:[A-Z]+\d+) 合并后居中，标题字体设为([^、]+)、(\d+) 磅", step):
        actions.append(("title", area, font, int(size)))
    for area, rgb in re.findall(r"将 ([A-Z]+\d+:[A-Z]+\d+) 的列标题设为加粗、水平居中，并填充[^（]*（([0-9A-F]{6})）", step):
        actions.append(("header", area, rgb))
    for ref, text in re.findall(r"在 ([A-Z]+\d+) 输入“([^”]*)”", step):
        actions.append(("put", ref, text))
    for area, formula in re.findall(r"在 ([A-Z]+\d+:[A-Z]+\d+) 用[^（]*（如 [A-Z]+\d+ 为 (=[^）]*)）", step):
        actions.append(("fill", area, formula))
        if "百分比格式、保留 1 位小数" in step:
            actions.append(("format", area, "0.0%"))
        elif "数值格式、保留 1 位小数" in step:
            actions.append(("format", area, "0.0"))
    for ref, formula in re.findall(r"在 ([A-Z]+\d+) 用 [A-Z]+ 函数[^（]*（(=[^）]*)）", step):
        actions.append(("put", ref, formula))
    for area, column in re.findall(r"将 ([A-Z]+\d+:[A-Z]+\d+) 的记录按[^（]*（([A-Z]) 列）数值从高到低排序", step):
        actions.append(("sort", area, column))
    for area in re.findall(r"为数据区域 ([A-Z]+\d+:[A-Z]+\d+) 设置自动筛选", step):
        actions.append(("filter", area))
    for area, limit, rgb in re.findall(r"为 ([A-Z]+\d+:[A-Z]+\d+) 设置条件格式：数值小于 (\d+) 的单元格填充[^（]*（([0-9A-F]{6})）",
                                       step):
        actions.append(("conditional", area, limit, rgb))
    for area in re.findall(r"将 ([A-Z]+\d+:[A-Z]+\d+) 的数字格式设为数值、保留 2 位小数", step):
        actions.append(("format", area, "0.00"))
    for labels, values, title in re.findall(
            r"以 ([A-Z]+\d+:[A-Z]+\d+) 和 ([A-Z]+\d+:[A-Z]+\d+) 为数据源插入簇状柱形图，图表标题为“([^”]*)”", step):
        actions.append(("chart", labels, values, title))
    for source, at, row, data in re.findall(
            r"以 ([A-Z]+\d+:[A-Z]+\d+) 为数据源，在 ([A-Z]+\d+) 单元格起插入数据透视表：行为“([^”]*)”，值为“([^”]*)”求和",
            step):
        actions.append(("pivot", source, at, row, data))
    if "纸张方向设为横向" in step:
        actions.append(("landscape",))
    for area in re.findall(r"打印区域设为 ([A-Z]+\d+:[A-Z]+\d+)", step):
        actions.append(("print_area", area))
    if "保护工作表" in step:
        actions.append(("protect",))
    for area in re.findall(r"为 ([A-Z]+\d+:[A-Z]+\d+) 的所有单元格加细实线边框", step):
        actions.append(("border", area))
    if not actions:
        raise ValueError("unknown spreadsheet step: " + step)
    return actions


def cell_position(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    index = 0
    for ch in letters:
        index = index * 26 + ord(ch) - ord("A") + 1
    return index - 1, int(ref[len(letters):]) - 1


# The width of one character, in 1/100 mm, in a Calc sheet whose default font is 宋体 11.
LO_WPS_CHARACTER = 247


def api_formula(typed):
    """A formula as typed in the program made into Calc's API form, whose argument separator is ";". Calc's
    input line takes a logical constant typed bare as its function (FALSE becomes FALSE()), and so does this."""
    parts = typed.split('"')
    return '"'.join(re.sub(r"\b(TRUE|FALSE)\b(?!\s*\()", r"\1()", part.replace(",", ";")) if n % 2 == 0 else part
                    for n, part in enumerate(parts))


def lo_less_than_fill(office, document, cells, limit, rgb):
    """A conditional format on `cells`: values less than `limit` get a cell style filled with `rgb`."""
    from com.sun.star.sheet.ConditionOperator import LESS
    style = document.createInstance("com.sun.star.style.CellStyle")
    document.StyleFamilies.getByName("CellStyles").insertByName("浅红色填充", style)
    style.CellBackColor = int(rgb, 16)
    entries = cells.ConditionalFormat
    entries.addNew((office.prop("Operator", LESS), office.prop("Formula1", limit),
                    office.prop("StyleName", "浅红色填充")))
    cells.ConditionalFormat = entries


def lo_wps_sheet(office, material, steps, count, target):
    """Does the first `count` steps of a WPS spreadsheet prompt in Calc, as a user does them in its dialogs."""
    from com.sun.star.awt.FontWeight import BOLD
    from com.sun.star.sheet.FillDirection import TO_BOTTOM
    from com.sun.star.table import BorderLine2, CellAddress, TableSortField
    from com.sun.star.table.CellHoriJustify import CENTER
    from com.sun.star.sheet.DataPilotFieldOrientation import ROW, DATA
    from com.sun.star.sheet.GeneralFunction import SUM
    from com.sun.star.awt import Rectangle
    from com.sun.star.lang import Locale
    document = office.open(material)
    sheet = document.Sheets.getByIndex(0)

    def number_format(code):
        formats = document.NumberFormats
        key = formats.queryKey(code, Locale(), False)
        return key if key != -1 else formats.addNew(code, Locale())

    def address(area):
        return sheet.getCellRangeByName(area).RangeAddress

    for step in steps[:count]:
        for action, *args in wps_sheet_actions(step):
            if action == "rename":
                document.Sheets.getByName(args[0]).Name = args[1]
            elif action == "width":
                sheet.Columns.getByName(args[0]).Width = round(args[1] * LO_WPS_CHARACTER)
            elif action == "title":
                cells = sheet.getCellRangeByName(args[0])
                cells.merge(True)
                cells.HoriJustify = CENTER
                for name in ("CharFontName", "CharFontNameAsian"):
                    setattr(cells, name, args[1])
                cells.CharHeight = cells.CharHeightAsian = args[2]
            elif action == "header":
                cells = sheet.getCellRangeByName(args[0])
                cells.CharWeight = cells.CharWeightAsian = BOLD
                cells.HoriJustify = CENTER
                cells.CellBackColor = int(args[1], 16)
            elif action == "put":
                cell = sheet.getCellRangeByName(args[0])
                if args[1].startswith("="):
                    cell.Formula = api_formula(args[1])
                else:
                    cell.String = args[1]
            elif action == "fill":
                first = args[0].split(":")[0]
                sheet.getCellRangeByName(first).Formula = api_formula(args[1])
                sheet.getCellRangeByName(args[0]).fillAuto(TO_BOTTOM, 1)
            elif action == "format":
                sheet.getCellRangeByName(args[0]).NumberFormat = number_format(args[1])
            elif action == "sort":
                cells = sheet.getCellRangeByName(args[0])
                key = TableSortField()
                key.Field = cell_position(args[1] + "1")[0] - cell_position(args[0].split(":")[0])[0]
                key.IsAscending = False
                descriptor = cells.createSortDescriptor()
                for item in descriptor:
                    if item.Name == "SortFields":
                        item.Value = office.uno.Any("[]com.sun.star.table.TableSortField", (key,))
                    elif item.Name == "ContainsHeader":
                        item.Value = False
                office.uno.invoke(cells, "sort", (office.uno.Any("[]com.sun.star.beans.PropertyValue", descriptor),))
            elif action == "filter":
                # Data > AutoFilter on the selected range.
                document.CurrentController.select(sheet.getCellRangeByName(args[0]))
                dispatcher = office.context.ServiceManager.createInstanceWithContext(
                    "com.sun.star.frame.DispatchHelper", office.context)
                dispatcher.executeDispatch(document.CurrentController.Frame, ".uno:DataFilterAutoFilter", "", 0, ())
            elif action == "conditional":
                lo_less_than_fill(office, document, sheet.getCellRangeByName(args[0]), args[1], args[2])
            elif action == "chart":
                labels, values = address(args[0]), address(args[1])
                sheet.Charts.addNewByName("图表1", Rectangle(12000, 1000, 14000, 8000), (labels, values), True, True)
                chart = sheet.Charts.getByName("图表1").EmbeddedObject
                chart.HasMainTitle = True
                chart.Title.String = args[2]
            elif action == "pivot":
                tables = sheet.DataPilotTables
                descriptor = tables.createDataPilotDescriptor()
                descriptor.SourceRange = address(args[0])
                fields = descriptor.DataPilotFields
                names = [fields.getByIndex(i).Name for i in range(fields.Count)]
                fields.getByIndex(names.index(args[2])).Orientation = ROW
                data = fields.getByIndex(names.index(args[3]))
                data.Orientation = DATA
                data.Function = SUM
                column, row = cell_position(args[1])
                tables.insertNewByName("数据透视表1", CellAddress(sheet.RangeAddress.Sheet, column, row), descriptor)
            elif action == "landscape":
                style = document.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)
                width, height = style.Width, style.Height
                style.IsLandscape = True
                style.Width, style.Height = max(width, height), min(width, height)
            elif action == "print_area":
                sheet.setPrintAreas((address(args[0]),))
            elif action == "protect":
                sheet.protect("")
            elif action == "border":
                line = BorderLine2()
                line.OuterLineWidth = 26
                line.LineWidth = 26
                cells = sheet.getCellRangeByName(args[0])
                border = cells.TableBorder2
                for side in ("TopLine", "BottomLine", "LeftLine", "RightLine", "HorizontalLine", "VerticalLine"):
                    setattr(border, side, line)
                    setattr(border, "Is" + side + "Valid", True)
                cells.TableBorder2 = border
    office.save(document, target, FILTERS[".xlsx"])


def openpyxl_wps_sheet(material, steps, count, target):
    """The same steps with openpyxl, which has no pivot tables (the questions with one are left to Calc)."""
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.formatting.rule import CellIsRule
    from openpyxl.formula.translate import Translator
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
    from openpyxl.utils.cell import range_boundaries
    book = openpyxl.load_workbook(material)
    sheet = book.worksheets[0]

    def cells(area):
        return [cell for row in sheet[area] for cell in row]

    for step in steps[:count]:
        for action, *args in wps_sheet_actions(step):
            if action == "rename":
                book[args[0]].title = args[1]
            elif action == "width":
                sheet.column_dimensions[args[0]].width = args[1]
            elif action == "title":
                sheet.merge_cells(args[0])
                first = cells(args[0])[0]
                first.alignment = Alignment(horizontal="center")
                first.font = Font(name=args[1], size=args[2])
            elif action == "header":
                for cell in cells(args[0]):
                    cell.font = Font(name=cell.font.name, size=cell.font.size, bold=True)
                    cell.alignment = Alignment(horizontal="center")
                    cell.fill = PatternFill("solid", fgColor=args[1])
            elif action == "put":
                sheet[args[0]] = args[1]
            elif action == "fill":
                first = args[0].split(":")[0]
                for cell in cells(args[0]):
                    cell.value = Translator(args[1], origin=first).translate_formula(cell.coordinate)
            elif action == "format":
                for cell in cells(args[0]):
                    cell.number_format = args[1]
            elif action == "sort":
                low_column, low_row, high_column, high_row = range_boundaries(args[0])
                key = cell_position(args[1] + "1")[0] + 1
                records = [[sheet.cell(r, c).value for c in range(low_column, high_column + 1)]
                           for r in range(low_row, high_row + 1)]
                records.sort(key=lambda record: -record[key - low_column])
                for r, record in zip(range(low_row, high_row + 1), records):
                    for c, value in zip(range(low_column, high_column + 1), record):
                        sheet.cell(r, c).value = value
            elif action == "filter":
                sheet.auto_filter.ref = args[0]
            elif action == "conditional":
                sheet.conditional_formatting.add(args[0], CellIsRule(
                    operator="lessThan", formula=[args[1]], fill=PatternFill(bgColor=args[2], fill_type="solid")))
            elif action == "chart":
                chart = BarChart()
                chart.type, chart.grouping, chart.title = "col", "clustered", args[2]
                low_column, low_row, _, high_row = range_boundaries(args[1])
                chart.add_data(Reference(sheet, min_col=low_column, min_row=low_row, max_row=high_row),
                               titles_from_data=True)
                low_column, low_row, _, high_row = range_boundaries(args[0])
                chart.set_categories(Reference(sheet, min_col=low_column, min_row=low_row + 1, max_row=high_row))
                sheet.add_chart(chart, "G2")
            elif action == "landscape":
                sheet.page_setup.orientation = "landscape"
            elif action == "print_area":
                sheet.print_area = args[0]
            elif action == "protect":
                sheet.protection.sheet = True
            elif action == "border":
                thin = Side(style="thin")
                for cell in cells(args[0]):
                    cell.border = Border(left=thin, right=thin, top=thin, bottom=thin)
            else:
                raise ValueError("openpyxl cannot do: " + action)
    book.save(target)

# ------------------------------------------------------------------------------------------------- driver

OUTLINE = None


# ------------------------------------------------------------------------------------------------ subject 67

# Subject 67's questions: every one of the 45, each three (presentations two or three) numbered steps in the
# words below, done by each producer from the step texts alone.
LEVEL2_ALIGNMENTS = {"居中": "center", "居中对齐": "center", "右对齐": "right", "两端对齐": "both"}


def level2_word_actions(step):
    """What a subject-67 document step asks for, read from its text: (action, arguments)."""
    texts = quoted(step)
    patterns = [
        (r"将标题段文字设置为([^、]+)、\S+?（(\d+)磅）(、加粗)?$",
         lambda m: ("title_font", m.group(1), int(m.group(2)), bool(m.group(3)))),
        (r"将标题段设置为(居中对齐|右对齐|两端对齐)$", lambda m: ("title_align", LEVEL2_ALIGNMENTS[m.group(1)])),
        (r"将标题段文字颜色设置为\S+?（([0-9A-F]{6})）$", lambda m: ("title_color", m.group(1))),
        (r"将标题段文字的字符间距加宽(\d+)磅$", lambda m: ("title_spacing", int(m.group(1)))),
        (r"将标题文字改为“", lambda m: ("title_text", texts[0])),
        (r"将正文各段设置为首行缩进(\d+)字符$", lambda m: ("body_indent", int(m.group(1)))),
        (r"将正文各段的段前间距设置为(\d+)磅、段后间距设置为(\d+)磅$",
         lambda m: ("body_spacing", int(m.group(1)), int(m.group(2)))),
        (r"将正文各段的行距设置为固定值(\d+)磅$", lambda m: ("body_line", int(m.group(1)))),
        (r"将正文各段文字设置为(\S+)$", lambda m: ("body_font", m.group(1))),
        (r"将正文各段设置为(两端对齐)$", lambda m: ("body_align", LEVEL2_ALIGNMENTS[m.group(1)])),
        (r"将正文第(\d+)段文字设置为倾斜$", lambda m: ("italic", int(m.group(1)))),
        (r"将纸张方向设置为横向$", lambda m: ("landscape",)),
        (r"将页面的上、下页边距设置为([\d.]+)厘米，左、右页边距设置为([\d.]+)厘米$",
         lambda m: ("margins", float(m.group(1)), float(m.group(2)))),
        (r"为文档添加页眉，页眉文字为“", lambda m: ("header", texts[0])),
        (r"在文档末尾插入一个(\d+)行(\d+)列的表格$", lambda m: ("table", int(m.group(1)), int(m.group(2)))),
    ]
    for pattern, action in patterns:
        match = re.search(pattern, step)
        if match:
            return action(match)
    raise ValueError("unknown document step: " + step)


BODY_POINTS = 10.5  # the material's body text, whose characters a first-line indent counts
POINT = 2540 / 72   # 1/100 mm of a point, LibreOffice's unit


def lo_level2_word(office, material, steps, count, target):
    from com.sun.star.awt.FontSlant import ITALIC
    from com.sun.star.awt.FontWeight import BOLD
    from com.sun.star.style.ParagraphAdjust import BLOCK, CENTER, RIGHT
    from com.sun.star.style import LineSpacing
    document = office.open(material)
    adjust = {"center": CENTER, "right": RIGHT, "both": BLOCK}

    def paragraphs():
        return [p for p in paragraphs_of(document) if p.supportsService("com.sun.star.text.Paragraph")]

    def selected(paragraph):
        return document.Text.createTextCursorByRange(paragraph)

    def page_style():
        name = document.Text.createTextCursor().PageStyleName
        return document.StyleFamilies.getByName("PageStyles").getByName(name)

    for step in steps[:count]:
        action, *args = level2_word_actions(step)
        title, body = paragraphs()[0], paragraphs()[1:4]
        if action == "title_font":
            cursor = selected(title)
            cursor.CharFontName = cursor.CharFontNameAsian = args[0]
            cursor.CharHeight = cursor.CharHeightAsian = args[1]
            if args[2]:
                cursor.CharWeight = cursor.CharWeightAsian = BOLD
        elif action in ("title_align", "body_align"):
            for paragraph in [title] if action == "title_align" else body:
                paragraph.ParaAdjust = adjust[args[0]]
        elif action == "title_color":
            selected(title).CharColor = int(args[0], 16)
        elif action == "title_spacing":
            selected(title).CharKerning = round(args[0] * POINT)
        elif action == "title_text":
            selected(title).setString(args[0])
        elif action == "body_indent":
            for paragraph in body:
                paragraph.ParaFirstLineIndent = round(args[0] * BODY_POINTS * POINT)
        elif action == "body_spacing":
            for paragraph in body:
                paragraph.ParaTopMargin, paragraph.ParaBottomMargin = round(args[0] * POINT), round(args[1] * POINT)
        elif action == "body_line":
            spacing = LineSpacing()
            spacing.Mode, spacing.Height = 3, round(args[0] * POINT)  # LineSpacingMode.FIX
            for paragraph in body:
                paragraph.ParaLineSpacing = spacing
        elif action == "body_font":
            for paragraph in body:
                cursor = selected(paragraph)
                cursor.CharFontName = cursor.CharFontNameAsian = args[0]
        elif action == "italic":
            cursor = selected(paragraphs()[args[0]])
            cursor.CharPosture = cursor.CharPostureAsian = ITALIC
        elif action == "landscape":
            style = page_style()
            width, height = style.Width, style.Height
            style.IsLandscape = True
            style.Width, style.Height = max(width, height), min(width, height)
        elif action == "margins":
            style = page_style()
            style.TopMargin = style.BottomMargin = round(args[0] * 1000)
            style.LeftMargin = style.RightMargin = round(args[1] * 1000)
        elif action == "header":
            style = page_style()
            style.HeaderIsOn = True
            style.HeaderText.setString(args[0])
        elif action == "table":
            table = document.createInstance("com.sun.star.text.TextTable")
            table.initialize(args[0], args[1])
            document.Text.insertTextContent(document.Text.getEnd(), table, False)
    office.save(document, target, FILTERS[".docx"])


def docx_level2_word(material, steps, count, target):
    import docx
    from docx.enum.section import WD_ORIENT
    from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_LINE_SPACING
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn
    from docx.shared import Cm, Pt, RGBColor
    document = docx.Document(material)
    align = {"center": WD_ALIGN_PARAGRAPH.CENTER, "right": WD_ALIGN_PARAGRAPH.RIGHT,
             "both": WD_ALIGN_PARAGRAPH.JUSTIFY}

    def set_font(paragraph, name):
        for run in paragraph.runs:
            run.font.name = name
            run._element.rPr.rFonts.set(qn("w:eastAsia"), name)

    for step in steps[:count]:
        action, *args = level2_word_actions(step)
        title, body = document.paragraphs[0], document.paragraphs[1:4]
        section = document.sections[0]
        if action == "title_font":
            set_font(title, args[0])
            for run in title.runs:
                run.font.size = Pt(args[1])
                if args[2]:
                    run.font.bold = True
        elif action in ("title_align", "body_align"):
            for paragraph in [title] if action == "title_align" else body:
                paragraph.alignment = align[args[0]]
        elif action == "title_color":
            for run in title.runs:
                run.font.color.rgb = RGBColor.from_string(args[0])
        elif action == "title_spacing":
            for run in title.runs:
                spacing = OxmlElement("w:spacing")
                spacing.set(qn("w:val"), str(args[0] * 20))
                run._element.get_or_add_rPr().append(spacing)
        elif action == "title_text":
            for run in title.runs[1:]:
                run.text = ""
            title.runs[0].text = args[0]
        elif action == "body_indent":
            for paragraph in body:
                paragraph.paragraph_format.first_line_indent = Pt(args[0] * BODY_POINTS)
        elif action == "body_spacing":
            for paragraph in body:
                paragraph.paragraph_format.space_before = Pt(args[0])
                paragraph.paragraph_format.space_after = Pt(args[1])
        elif action == "body_line":
            for paragraph in body:
                paragraph.paragraph_format.line_spacing_rule = WD_LINE_SPACING.EXACTLY
                paragraph.paragraph_format.line_spacing = Pt(args[0])
        elif action == "body_font":
            for paragraph in body:
                set_font(paragraph, args[0])
        elif action == "italic":
            for run in document.paragraphs[args[0]].runs:
                run.font.italic = True
        elif action == "landscape":
            width, height = section.page_width, section.page_height
            section.orientation = WD_ORIENT.LANDSCAPE
            section.page_width, section.page_height = max(width, height), min(width, height)
        elif action == "margins":
            section.top_margin = section.bottom_margin = Cm(args[0])
            section.left_margin = section.right_margin = Cm(args[1])
        elif action == "header":
            section.header.is_linked_to_previous = False
            section.header.paragraphs[0].text = args[0]
        elif action == "table":
            document.add_table(rows=args[0], cols=args[1])
    document.save(target)


def level2_sheet_actions(step):
    """What a subject-67 spreadsheet step asks for, read from its text: (action, arguments)."""
    patterns = [
        (r"将 ([A-Z]+\d+:[A-Z]+\d+) 单元格合并$", lambda m: ("merge", m.group(1))),
        (r"在 ([A-Z]+)(\d+):[A-Z]+(\d+) 单元格中用 ([A-Z]+) 函数计算各行 ([A-Z]+) 列至 ([A-Z]+) 列的",
         lambda m: ("rows", m.group(1), int(m.group(2)), int(m.group(3)), m.group(4), m.group(5), m.group(6))),
        (r"在 ([A-Z]+\d+) 单元格中用 ([A-Z]+) 函数计算 ([A-Z]+\d+:[A-Z]+\d+) 的",
         lambda m: ("cell", m.group(1), "=%s(%s)" % (m.group(2), m.group(3)))),
        (r"在 ([A-Z]+\d+) 单元格输入“([^”]*)”$", lambda m: ("text", m.group(1), m.group(2))),
        (r"将 ([A-Z]+\d+:[A-Z]+\d+) 单元格的文字设置为加粗$", lambda m: ("bold", m.group(1))),
        (r"将 ([A-Z]+\d+:[A-Z]+\d+) 单元格的数字格式设置为数值、保留(\d+)位小数$",
         lambda m: ("decimals", m.group(1), "0." + "0" * int(m.group(2)))),
    ]
    for pattern, action in patterns:
        match = re.search(pattern, step)
        if match:
            return action(match)
    raise ValueError("unknown spreadsheet step: " + step)


def level2_sheet_cells(action, args):
    """The (cell, value) pairs a formula or text step puts."""
    if action == "rows":
        column, first, last, function, left, right = args
        return [("%s%d" % (column, row), "=%s(%s%d:%s%d)" % (function, left, row, right, row))
                for row in range(first, last + 1)]
    return [(args[0], args[1])]


def lo_level2_sheet(office, material, steps, count, target):
    from com.sun.star.awt.FontWeight import BOLD
    from com.sun.star.lang import Locale
    document = office.open(material)
    sheet = document.Sheets.getByIndex(0)
    for step in steps[:count]:
        action, *args = level2_sheet_actions(step)
        if action == "merge":
            sheet.getCellRangeByName(args[0]).merge(True)
        elif action == "bold":
            cells = sheet.getCellRangeByName(args[0])
            cells.CharWeight = cells.CharWeightAsian = BOLD
        elif action == "decimals":
            formats = document.NumberFormats
            key = formats.queryKey(args[1], Locale(), False)
            sheet.getCellRangeByName(args[0]).NumberFormat = key if key != -1 else formats.addNew(args[1], Locale())
        else:
            for ref, value in level2_sheet_cells(action, args):
                set_lo_cell(sheet, ref, value)
    office.save(document, target, FILTERS[".xlsx"])


def openpyxl_level2_sheet(material, steps, count, target):
    import openpyxl
    from openpyxl.styles import Font
    book = openpyxl.load_workbook(material)
    sheet = book.worksheets[0]

    def each(area):
        for row in sheet[area]:
            yield from row

    for step in steps[:count]:
        action, *args = level2_sheet_actions(step)
        if action == "merge":
            sheet.merge_cells(args[0])
        elif action == "bold":
            for cell in each(args[0]):
                cell.font = Font(bold=True)
        elif action == "decimals":
            for cell in each(args[0]):
                cell.number_format = args[1]
        else:
            for ref, value in level2_sheet_cells(action, args):
                sheet[ref] = value
    book.save(target)


def make_level2(listing, scratch):
    bank = json.load(open(os.path.join(ROOT, "wps_office_level2_bank.json"), encoding="utf-8"))
    for component in ("word", "spreadsheet", "presentation"):
        office = Office()
        try:
            for question in bank["components"][component]:
                if not wanted("67", question["id"]):
                    continue
                material, name, _ = material_of("67", question)
                steps = steps_of(question["prompt"])
                makers = {
                    "word": {"libreoffice": lambda m, n, t, s=steps: lo_level2_word(office, m, s, n, t),
                             "python-docx": lambda m, n, t, s=steps: docx_level2_word(m, s, n, t)},
                    "spreadsheet": {"libreoffice": lambda m, n, t, s=steps: lo_level2_sheet(office, m, s, n, t),
                                    "openpyxl": lambda m, n, t, s=steps: openpyxl_level2_sheet(m, s, n, t)},
                    "presentation": {"libreoffice": lambda m, n, t, s=steps: lo_presentation(office, m, s, n, t)},
                }[component]
                write_answer_sets(office, "67", question, steps, working_copy(material, name, scratch), name,
                                  listing, makers)
        finally:
            office.close()


# ------------------------------------------------------------------------------------ reviewed WPS chapters

# The reviewed Word chapters that set a list, with the paragraphs their prompt names as a reader finds them:
# the two notices after the introduction, the four songs (the paragraphs that begin with their names, 嘎…).
REVIEWED_LISTS = {"WPSWORD-CH232": lambda texts: list(range(len(texts) - 2, len(texts))),
                  "WPSWORD-CH233": lambda texts: [i for i, text in enumerate(texts) if text.startswith("嘎")]}


def lo_set_list(document, chosen, label, indent):
    """Gives the paragraphs `chosen` one list whose labels look like `label` ("一、" or "1．": a Chinese or an
    Arabic number and its separator), and a first-line indent of two characters when `indent` asks for one."""
    import uno
    from com.sun.star.style.NumberingType import ARABIC, NUMBER_LOWER_ZH
    kind, separator = (NUMBER_LOWER_ZH, label[1]) if label[0] == "一" else (ARABIC, label[1])
    rules = document.createInstance("com.sun.star.text.NumberingRules")
    level = list(rules.getByIndex(0))
    for item in level:
        if item.Name == "NumberingType":
            item.Value = kind
        elif item.Name == "ListFormat":
            item.Value = "%1%" + separator
    uno.invoke(rules, "replaceByIndex", (0, uno.Any("[]com.sun.star.beans.PropertyValue", tuple(level))))
    for paragraph in chosen:
        paragraph.NumberingRules = rules
        if indent:
            paragraph.ParaLeftMargin = 0
            paragraph.ParaFirstLineIndent = round(
                2 * document.Text.createTextCursorByRange(paragraph).CharHeightAsian * 2540 / 72)


def lo_list(office, record_id, material, steps, count, target):
    """Sets the list the prompt asks for ("编号样式“一、二、”" or "“1．2．3．4．”"), and a first-line indent of two
    characters when it asks for one, on the paragraphs it names."""
    document = office.open(material)
    for step in steps[:count]:
        paragraphs = paragraphs_of(document)
        chosen = [paragraphs[i] for i in REVIEWED_LISTS[record_id]([p.String for p in paragraphs])]
        lo_set_list(document, chosen, quoted(step)[0], "首行缩进 2 字符" in step or "首行缩进2字符" in step)
    office.save(document, target, FILTERS[".docx"])


def lo_heading(office, material, steps, count, target):
    """Gives the title the heading style the prompt names, then changes that style as it asks: its character
    spacing widened and its paragraphs centred."""
    from com.sun.star.style.ParagraphAdjust import CENTER
    document = office.open(material)
    for step in steps[:count]:
        title = paragraphs_of(document)[0]
        style = document.StyleFamilies.getByName("ParagraphStyles").getByName("Heading 1")
        if step.startswith("为标题"):
            title.ParaStyleName = "Heading 1"
        spacing = re.search(r"字符间距加宽([\d.]+)厘米", step)
        if spacing:
            style.CharKerning = round(float(spacing.group(1)) * 1000)
        if "居中" in step:
            style.ParaAdjust = CENTER
    office.save(document, target, FILTERS[".docx"])


# The paragraphs a reviewed Word question's step names, by the words it names them with: the title, the
# introduction after it, the list items after that (two notices, four songs), or some of the items by number.
REVIEWED_SUBJECTS = {"标题": lambda count: [0], "导语": lambda count: [1], "两条须知": lambda count: list(range(2, count)),
                     "四种大歌": lambda count: list(range(2, count))}


def reviewed_clauses(step):
    """A reviewed Word step as (paragraph words, what is asked) clauses: a clause without its own paragraph
    words is about the paragraphs of the clause before ("标题文字改为…，字体设为黑体" sets the title's font);
    some items by number ("第1、4种") are named for their own clause only."""
    subject = None
    clauses = []
    for clause in re.split(r"，", step):
        match = re.match(r"(标题(?!1)|导语|两条须知|四种大歌|第[\d、]+种|该样式)?(.*)", clause)
        named = match.group(1)
        if named and not named.startswith("第"):
            subject = named
        clauses.append((named or subject, match.group(2)))
    return clauses


def lo_reviewed_word(office, material, steps, count, target):
    """Does the first `count` steps of reviewed Word question 14 or 18 in Writer, as a user does them: fonts and
    sizes on the selected text, the title centred, a list from the numbering dialog, the Heading 1 style
    applied to the title and then changed itself."""
    from com.sun.star.awt.FontWeight import BOLD
    from com.sun.star.style.ParagraphAdjust import CENTER
    document = office.open(material)
    heading = document.StyleFamilies.getByName("ParagraphStyles").getByName("Heading 1")

    def selected(paragraph):
        return document.Text.createTextCursorByRange(paragraph)

    for step in steps[:count]:
        for subject, asked in reviewed_clauses(step):
            paragraphs = paragraphs_of(document)
            if subject and subject.startswith("第"):
                chosen = [paragraphs[1 + int(n)] for n in subject[1:-1].split("、")]
            elif subject in REVIEWED_SUBJECTS:
                chosen = [paragraphs[i] for i in REVIEWED_SUBJECTS[subject](len(paragraphs))]
            else:
                chosen = []
            texts = quoted(asked)
            if asked.startswith("文字改为"):
                selected(chosen[0]).setString(texts[0])
            elif asked.startswith("应用“标题1”样式"):
                chosen[0].ParaStyleName = "Heading 1"
            elif subject == "该样式":
                for item in re.split(r"、", asked):
                    spacing = re.search(r"字符间距加宽([\d.]+)厘米", item)
                    if spacing:
                        heading.CharKerning = round(float(spacing.group(1)) * 1000)
                    elif item == "居中":
                        heading.ParaAdjust = CENTER
            elif asked.startswith("编号样式"):
                lo_set_list(document, chosen, texts[0], False)
            elif asked.startswith("首行缩进2字符"):
                for paragraph in chosen:
                    paragraph.ParaLeftMargin = 0
                    paragraph.ParaFirstLineIndent = round(2 * selected(paragraph).CharHeightAsian * 2540 / 72)
            elif asked == "居中对齐":
                chosen[0].ParaAdjust = CENTER
            elif asked.endswith("加粗"):
                for paragraph in chosen:
                    selected(paragraph).CharWeight = selected(paragraph).CharWeightAsian = BOLD
            else:
                # "字体设为黑体", "设为仿宋、四号（14磅）", "字号小四（12磅）", "字号设为小四（12磅）".
                for item in re.split(r"、", re.sub(r"^(?:字体|字号)?(?:设为)?", "", asked)):
                    size = FONT_SIZES.get(re.sub(r"（.*）$", "", item))
                    for paragraph in chosen:
                        cursor = selected(paragraph)
                        if size:
                            cursor.CharHeight = cursor.CharHeightAsian = size
                        else:
                            cursor.CharFontName = cursor.CharFontNameAsian = item
    office.save(document, target, FILTERS[".docx"])


def lo_mountains(office, material, steps, count, target):
    """Does the first `count` steps of Word question 20 (four famous mountains) in Writer: page margins, the
    title's font, bold headings and indented bodies, a caption over the table with its sums typed in and its
    columns sized, a header and a "第X页 共Y页" footer of page fields, and the rounded text box."""
    from com.sun.star.awt import Size
    from com.sun.star.awt.FontWeight import BOLD
    from com.sun.star.style.ParagraphAdjust import CENTER
    from com.sun.star.text.HoriOrientation import CENTER as H_CENTER
    from com.sun.star.text.RelOrientation import PAGE_FRAME
    from com.sun.star.text.TextContentAnchorType import AT_PARAGRAPH
    from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK
    document = office.open(material)
    text = document.Text
    page = document.StyleFamilies.getByName("PageStyles").getByName("Standard")

    def selected(paragraph):
        return text.createTextCursorByRange(paragraph)

    def body_paragraphs():
        return [p for p in paragraphs_of(document) if p.supportsService("com.sun.star.text.Paragraph")]

    for step in steps[:count]:
        numbers = [float(n) for n in re.findall(r"([\d.]+)厘米", step)]
        if step.startswith("上、下页边距"):
            page.TopMargin = page.BottomMargin = round(numbers[0] * 1000)
        elif step.startswith("标题设为"):
            font, size = re.match(r"标题设为([^、]+)、\S+（(\d+)磅）", step).groups()
            cursor = selected(body_paragraphs()[0])
            cursor.CharFontName = cursor.CharFontNameAsian = font
            cursor.CharHeight = cursor.CharHeightAsian = float(size)
        elif step.startswith("四个小标题加粗"):
            for paragraph in body_paragraphs()[1:]:
                if paragraph.String in ("庐山", "龙虎山", "黄山", "九华山"):
                    selected(paragraph).CharWeight = selected(paragraph).CharWeightAsian = BOLD
                else:
                    # Two characters of the size Writer saves for the text (its Western size).
                    paragraph.ParaFirstLineIndent = round(2 * selected(paragraph).CharHeight * 2540 / 72)
        elif step.startswith("表格上方插入题注") or step.startswith("将表格居中对齐"):
            table = document.TextTables.getByIndex(0)
            if step.startswith("表格上方插入题注"):
                # The caption: a new paragraph after the last body paragraph, which stands right above the table.
                cursor = text.createTextCursorByRange(body_paragraphs()[-1].End)
                text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
                text.insertString(cursor, quoted(step)[0], False)
                body_paragraphs()[-1].ParaAdjust = CENTER
            # A column and a row for the sums, unless an earlier step made them.
            if table.Columns.Count == 5:
                table.Columns.insertByIndex(5, 1)
                table.Rows.insertByIndex(table.Rows.Count, 1)
            rows = table.Rows.Count
            table.getCellByName("F1").String = "合计"
            table.getCellByName(f"A{rows}").String = "合计"

            def number(ref):
                return float(table.getCellByName(ref).String)

            if "计算各行和各列的合计" in step:
                for row in range(2, rows):
                    table.getCellByName(f"F{row}").String = str(int(sum(number(f"{c}{row}") for c in "BCDE")))
            # The totals row: each year's total, and that of all years.
            for column in "BCDE":
                table.getCellByName(f"{column}{rows}").String = str(int(sum(number(f"{column}{row}")
                                                                            for row in range(2, rows))))
            table.getCellByName(f"F{rows}").String = str(int(sum(number(f"{c}{rows}") for c in "BCDE")))
            widths = [float(w) for w in re.findall(r"宽([\d.]+)厘米", step)]
            widths = [widths[0]] + [widths[1]] * 4 + [widths[2]]
            table.HoriOrient = H_CENTER
            table.Width = round(sum(widths) * 1000)
            relative = table.TableColumnRelativeSum
            separators = table.TableColumnSeparators
            position = 0
            for index, separator in enumerate(separators):
                position += widths[index]
                separator.Position = round(position / sum(widths) * relative)
            table.TableColumnSeparators = separators
        elif step.startswith("页眉输入"):
            # Writer measures a margin to the header or footer; the body keeps the distance from the page's
            # edges step 1 gave it when the header and footer sit 1.5 cm from the edges, as Word lays them out.
            page.HeaderIsOn = page.FooterIsOn = True
            page.HeaderIsDynamicHeight = page.FooterIsDynamicHeight = False
            top, bottom = page.TopMargin, page.BottomMargin
            page.TopMargin = page.BottomMargin = 1500
            page.HeaderHeight, page.FooterHeight = top - 1500, bottom - 1500
            page.HeaderBodyDistance = page.FooterBodyDistance = 300
            page.HeaderText.String = quoted(step)[0]
            page.FooterIsOn = True
            footer = page.FooterText
            cursor = footer.createTextCursor()
            footer.insertString(cursor, "第", False)
            field = document.createInstance("com.sun.star.text.TextField.PageNumber")
            field.NumberingType = 4
            field.SubType = 1
            footer.insertTextContent(cursor, field, False)
            footer.insertString(cursor, "页 共", False)
            count_field = document.createInstance("com.sun.star.text.TextField.PageCount")
            count_field.NumberingType = 4
            footer.insertTextContent(cursor, count_field, False)
            footer.insertString(cursor, "页", False)
        elif step.startswith("插入"):
            width, height = [float(n) for n in re.match(r"插入([\d.]+)×([\d.]+)厘米", step).groups()]
            shape = document.createInstance("com.sun.star.drawing.CustomShape")
            shape.AnchorType = AT_PARAGRAPH
            text.insertTextContent(text.createTextCursorByRange(body_paragraphs()[-1].End), shape, False)
            shape.CustomShapeGeometry = (office.prop("Type", "round-rectangle"),)
            shape.TextAutoGrowHeight = False
            shape.HoriOrient = H_CENTER
            shape.HoriOrientRelation = PAGE_FRAME
            shape.LineWidth = round(1.5 * 2540 / 72)
            shape.LineColor = 0x2E75B6
            shape.String = quoted(step)[0]
            cursor = shape.Text.createTextCursor()
            cursor.gotoEnd(True)
            cursor.CharFontName = cursor.CharFontNameAsian = "华文行楷"
            cursor.CharHeight = cursor.CharHeightAsian = 26
            cursor.CharWeight = cursor.CharWeightAsian = BOLD
            cursor.CharColor = 0xC00000
            cursor.ParaAdjust = CENTER
            shape.Size = Size(round(width * 1000), round(height * 1000))
        else:
            raise ValueError("unknown step: " + step)
    office.save(document, target, FILTERS[".docx"])


MOUNTAIN_CHAPTERS = ("WPSWORD-CH235", "WPSWORD-CH236")


def make_reviewed_lists(listing, scratch):
    bank = json.load(open(os.path.join(ROOT, "wps_chapter_bank.json"), encoding="utf-8"))
    office = Office()
    try:
        for record in bank["questions"]:
            if record["id"] not in REVIEWED_LISTS and record["id"] not in ("WPSWORD-CH234",) + MOUNTAIN_CHAPTERS \
                    or not wanted("14", record["id"]):
                continue
            material, name, _ = material_of("14", record)
            if record["id"] in MOUNTAIN_CHAPTERS:
                # The table and text-box tasks of question 20, one step each.
                steps = [record["prompt"].rstrip("。")]
                maker = {"libreoffice": lambda m, n, t, s=steps: lo_mountains(office, m, s, n, t)}
                write_answer_sets(office, "14", record, steps, working_copy(material, name, scratch), name, listing,
                                  maker)
                continue
            if record["id"] == "WPSWORD-CH234":
                # Two steps: the style applied, then the style changed.
                steps = record["prompt"].rstrip("。").split("，并")
                maker = {"libreoffice": lambda m, n, t, s=steps: lo_heading(office, m, s, n, t)}
                write_answer_sets(office, "14", record, steps, working_copy(material, name, scratch), name, listing,
                                  maker)
                continue
            # One sentence, one rule: the list with its indent is a single step.
            steps = [record["prompt"].rstrip("。")]
            maker = {"libreoffice": lambda m, n, t, r=record["id"]: lo_list(office, r, m, steps, n, t)}
            write_answer_sets(office, "14", record, steps, working_copy(material, name, scratch), name, listing, maker)
    finally:
        office.close()


# ---------------------------------------------------------- WPS spreadsheet question 20 and its chapters

# The picker's words for a theme colour's tint: "淡色40%" is 40 % lighter, "深色25%" 25 % darker.
PICKER_SHADES = {"淡色": 1, "深色": -1}
RANGE = r"[A-Z]+\d+:[A-Z]+\d+"


def q020_actions(step):
    """The actions of a step of question 20 or of one of its chapters, read from its text alone, clause by
    clause (a clause ends at "；"): (action, sheet, arguments). A clause that names a sheet ("“期评成绩”的")
    works on it, the others on the sheet named last."""
    actions = []
    sheet = "期评成绩"
    for clause in step.split("；"):
        named = re.findall(r"“([^”]+)”的 ", clause)
        if named and "重命名" not in clause:
            sheet = named[0]
        rename = re.search(r"将工作表((?:“[^”]*”)+)依次重命名为((?:“[^”]*”)+)", clause)
        if rename:
            for old, new in zip(quoted(rename.group(1)), quoted(rename.group(2))):
                actions.append(("rename", None, old, new))
            sheet = quoted(rename.group(2))[0]
        for accent, shade, amount, rgb in re.findall(
                r"工作表标签颜色设为主题颜色“个性色(\d)，(淡色|深色)(\d+)%”（RGB ([0-9A-F]{6})）", clause):
            actions.append(("tab_color", sheet, 3 + int(accent), PICKER_SHADES[shade] * int(amount) / 100, rgb))
        for area in re.findall(rf"({RANGE}) 合并后居中", clause):
            actions.append(("merge_center", sheet, area))
        two_lines = re.search(r"[在的] ([A-Z]+\d+)(?: 单元格)? ?输入分两行的标题[：]?(?:第一行)?“([^”]*)”[，]?(?:第二行)?“([^”]*)”", clause)
        if two_lines:
            actions.append(("two_lines", sheet, two_lines.group(1), two_lines.group(2) + "\n" + two_lines.group(3)))
        font = re.search(r"设为([^、，]+)、(\d+) 磅、主题颜色“个性色(\d)，(淡色|深色)(\d+)%”（RGB ([0-9A-F]{6})）", clause)
        if font:
            actions.append(("title_font", sheet, "A1", font.group(1), int(font.group(2)), 3 + int(font.group(3)),
                            PICKER_SHADES[font.group(4)] * int(font.group(5)) / 100, font.group(6)))
        for row, height in re.findall(r"第 (\d+) 行行高设为 (\d+) 磅", clause):
            actions.append(("row_height", sheet, int(row), int(height)))
        filled = []
        for target, area, formula in re.findall(rf"在(?:“([^”]+)”的)? ?({RANGE}) 用[^（]*（如 [A-Z]+\d+ 为 (=[^）]*)）", clause):
            sheet = target or sheet
            actions.append(("fill", sheet, area, formula))
            filled.append(area)
        for cell, formula in re.findall(r"在“[^”]+”的 ([A-Z]+\d+) 单元格用 VLOOKUP 函数[^（]*（(=[^）]*)）", clause):
            actions.append(("put", sheet, cell, formula))
        if "数值格式、保留 1 位小数" in clause:
            for area in re.findall(rf"将 ({RANGE})(?: 的平均值)? ?设为数值格式", clause) or filled:
                actions.append(("format", sheet, area, "0.0"))
        for area in re.findall(rf"将“[^”]+”的 ({RANGE}) 设为水平居中、垂直居中", clause):
            actions.append(("center", sheet, area))
        for area in re.findall(rf"表格区域 ({RANGE}) 的外边框设为双线", clause):
            actions.append(("outer_double", sheet, area))
        for area, limit, rgb in re.findall(rf"为 ({RANGE}) 设置条件格式：小于 (\d+) 的单元格设为浅红色填充（([0-9A-F]{{6}})）", clause):
            actions.append(("conditional", sheet, area, limit, rgb))
        pivot = re.search(rf"在“[^”]+”的 ([A-Z]+\d+) 单元格起插入数据透视表（数据源为(?:“[^”]+”的)? ?({RANGE})，"
                          r"(不加筛选行)?.*?）：行为“([^”]*)”（依次为((?:“[^”]*”)+)）[^，]*，值为“([^”]*)”的平均值"
                          r"(?:，值字段名称为“([^”]*)”)?", clause)
        if pivot:
            actions.append(("pivot", sheet, pivot.group(1), pivot.group(2), bool(pivot.group(3)), pivot.group(4),
                            quoted(pivot.group(5)), pivot.group(6), pivot.group(7)))
        for caption in re.findall(r"将值字段名称改为“([^”]*)”", clause):
            actions.append(("caption", sheet, caption))
        for area in re.findall(rf"打印区域设为 ({RANGE})", clause):
            actions.append(("print_area", sheet, area))
        if "页面水平居中" in clause:
            actions.append(("center_page", sheet))
        for row in re.findall(r"顶端标题行设为第 (\d+) 行", clause):
            actions.append(("title_row", sheet, int(row)))
        if "奇数页页脚左侧、偶数页页脚右侧插入页码" in clause:
            actions.append(("odd_even_footers", sheet))
    if not actions:
        raise ValueError("unknown question 20 step: " + step)
    return actions


def lo_q020(office, material, steps, count, target):
    """Does the first `count` steps of question 20 (or one of its chapters) in Calc, as a user does them in its
    dialogs. Calc has no theme colours: the colour is typed as the RGB value the text gives."""
    from com.sun.star.awt.FontWeight import NORMAL
    from com.sun.star.lang import Locale
    from com.sun.star.sheet import DataPilotFieldSortInfo
    from com.sun.star.sheet.DataPilotFieldOrientation import DATA, ROW
    from com.sun.star.sheet.DataPilotFieldSortMode import NAME
    from com.sun.star.sheet.FillDirection import TO_BOTTOM
    from com.sun.star.sheet.GeneralFunction import AVERAGE
    from com.sun.star.table import BorderLine2, CellAddress, CellRangeAddress
    from com.sun.star.table.BorderLineStyle import DOUBLE_THIN
    from com.sun.star.table.CellHoriJustify import CENTER
    from com.sun.star.table.CellVertJustify2 import CENTER as MIDDLE
    document = office.open(material)
    sheets = document.Sheets
    pivot = None  # the pivot table's layout once made: the dialog keeps it

    def number_format(code):
        formats = document.NumberFormats
        key = formats.queryKey(code, Locale(), False)
        return key if key != -1 else formats.addNew(code, Locale())

    def page_style(sheet):
        return document.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)

    def calc_formula(typed):
        # Calc writes a reference to another sheet as $上机成绩.$A$2:$E$103 where the text has 上机成绩!$A$2:$E$103.
        return api_formula(re.sub(r"([^\W\d]\w*)!", r"$\1.", typed))

    for step in steps[:count]:
        for action, name, *args in q020_actions(step):
            sheet = sheets.getByName(name) if name else None
            if action == "rename":
                sheets.getByName(args[0]).Name = args[1]
            elif action == "tab_color":
                sheet.TabColor = int(args[2], 16)
            elif action == "merge_center":
                cells = sheet.getCellRangeByName(args[0])
                cells.merge(True)
                cells.HoriJustify = CENTER
            elif action == "two_lines":
                cell = sheet.getCellRangeByName(args[0])
                cell.String = args[1]
                cell.IsTextWrapped = True
            elif action == "title_font":
                cell = sheet.getCellRangeByName(args[0])
                cell.CharFontName = cell.CharFontNameAsian = args[1]
                cell.CharHeight = cell.CharHeightAsian = args[2]
                cell.CharWeight = NORMAL
                cell.CharColor = int(args[5], 16)
            elif action == "row_height":
                # A height in points, which Calc keeps in 1/100 mm.
                sheet.Rows.getByIndex(args[0] - 1).Height = round(args[1] * 2540 / 72)
            elif action == "fill":
                first = args[0].split(":")[0]
                sheet.getCellRangeByName(first).Formula = calc_formula(args[1])
                sheet.getCellRangeByName(args[0]).fillAuto(TO_BOTTOM, 1)
            elif action == "put":
                sheet.getCellRangeByName(args[0]).Formula = calc_formula(args[1])
            elif action == "format":
                sheet.getCellRangeByName(args[0]).NumberFormat = number_format(args[1])
            elif action == "center":
                cells = sheet.getCellRangeByName(args[0])
                cells.HoriJustify = CENTER
                cells.VertJustify = MIDDLE
            elif action == "outer_double":
                # Calc's "Double (thin)" line, the style it saves as a double border.
                line = BorderLine2()
                line.LineStyle = DOUBLE_THIN
                line.LineWidth = 53
                cells = sheet.getCellRangeByName(args[0])
                border = cells.TableBorder2
                for side in ("TopLine", "BottomLine", "LeftLine", "RightLine"):
                    setattr(border, side, line)
                    setattr(border, "Is" + side + "Valid", True)
                cells.TableBorder2 = border
            elif action == "conditional":
                lo_less_than_fill(office, document, sheet.getCellRangeByName(args[0]), args[1], args[2])
            elif action in ("pivot", "caption"):
                if action == "pivot":
                    pivot = list(args)
                else:
                    # Renaming the data field in the layout dialog lays the table out again.
                    pivot[-1] = args[0]
                    sheet.DataPilotTables.removeByName("数据透视表1")
                at, source, no_filter, row_name, order, data_name, caption = pivot
                tables = sheet.DataPilotTables
                column, row = cell_position(at)

                def insert(descending):
                    # The layout dialog: the row and data fields, the data field's name and function, the row
                    # field's sort order, and the option "添加筛选" (Add filter) off, so that no filter row
                    # stands above the table.
                    descriptor = tables.createDataPilotDescriptor()
                    descriptor.SourceRange = sheet.getCellRangeByName(source).RangeAddress
                    descriptor.ShowFilterButton = not no_filter
                    fields = descriptor.DataPilotFields
                    names = [fields.getByIndex(i).Name for i in range(fields.Count)]
                    rows = fields.getByIndex(names.index(row_name))
                    rows.Orientation = ROW
                    if descending:
                        info = DataPilotFieldSortInfo()
                        info.Mode, info.IsAscending = NAME, False
                        rows.SortInfo = info
                    data = fields.getByIndex(names.index(data_name))
                    data.Orientation = DATA
                    data.Function = AVERAGE
                    if caption:
                        data.setName(caption)
                    tables.insertNewByName("数据透视表1", CellAddress(sheet.RangeAddress.Sheet, column, row),
                                           descriptor)

                insert(False)
                # Calc's ascending order may differ from the order the text gives: the table is made again with
                # the row field sorted the other way.
                if sheet.getCellByPosition(column, row + 1).String != order[0]:
                    tables.removeByName("数据透视表1")
                    insert(True)
            elif action == "print_area":
                sheet.setPrintAreas((sheet.getCellRangeByName(args[0]).RangeAddress,))
            elif action == "center_page":
                page_style(sheet).CenterHorizontally = True
            elif action == "title_row":
                titles = CellRangeAddress()
                titles.Sheet, titles.StartRow, titles.EndRow = sheet.RangeAddress.Sheet, args[0] - 1, args[0] - 1
                sheet.PrintTitleRows = True
                sheet.TitleRows = titles
            elif action == "odd_even_footers":
                style = page_style(sheet)
                style.FooterIsOn = True
                style.FooterIsShared = False
                # Calc's right pages are the odd ones.
                for content_name, side in (("RightPageFooterContent", "LeftText"),
                                           ("LeftPageFooterContent", "RightText")):
                    content = getattr(style, content_name)
                    for part in ("LeftText", "CenterText", "RightText"):
                        getattr(content, part).String = ""
                    text = getattr(content, side)
                    text.insertTextContent(text.getEnd(),
                                           document.createInstance("com.sun.star.text.TextField.PageNumber"), False)
                    setattr(style, content_name, content)
    office.save(document, target, FILTERS[".xlsx"])


def openpyxl_q020(material, steps, count, target):
    """The steps that openpyxl can do (everything but making a pivot table, which it only keeps), with the
    theme colours as theme and tint."""
    import openpyxl
    from openpyxl.formula.translate import Translator
    from openpyxl.styles import Alignment, Border, Color, Font, Side
    from openpyxl.utils.cell import range_boundaries
    book = openpyxl.load_workbook(material)

    def cells(sheet, area):
        return [cell for row in sheet[area] for cell in row]

    for step in steps[:count]:
        for action, name, *args in q020_actions(step):
            sheet = book[name] if name else None
            if action == "rename":
                book[args[0]].title = args[1]
            elif action == "tab_color":
                sheet.sheet_properties.tabColor = Color(theme=args[0], tint=args[1])
            elif action == "merge_center":
                sheet.merge_cells(args[0])
                first = cells(sheet, args[0])[0]
                first.alignment = Alignment(horizontal="center", vertical=first.alignment.vertical,
                                            wrap_text=first.alignment.wrap_text)
            elif action == "two_lines":
                cell = sheet[args[0]]
                cell.value = args[1]
                cell.alignment = Alignment(horizontal=cell.alignment.horizontal, vertical=cell.alignment.vertical,
                                           wrap_text=True)
            elif action == "title_font":
                sheet[args[0]].font = Font(name=args[1], size=args[2], color=Color(theme=args[3], tint=args[4]))
            elif action == "row_height":
                sheet.row_dimensions[args[0]].height = args[1]
            elif action == "fill":
                first = args[0].split(":")[0]
                for cell in cells(sheet, args[0]):
                    cell.value = Translator(args[1], origin=first).translate_formula(cell.coordinate)
            elif action == "put":
                sheet[args[0]] = args[1]
            elif action == "format":
                for cell in cells(sheet, args[0]):
                    cell.number_format = args[1]
            elif action == "center":
                for cell in cells(sheet, args[0]):
                    cell.alignment = Alignment(horizontal="center", vertical="center",
                                               wrap_text=cell.alignment.wrap_text)
            elif action == "outer_double":
                low_column, low_row, high_column, high_row = range_boundaries(args[0])
                double = Side(style="double")
                for cell in cells(sheet, args[0]):
                    old = cell.border
                    cell.border = Border(left=double if cell.column == low_column else old.left,
                                         right=double if cell.column == high_column else old.right,
                                         top=double if cell.row == low_row else old.top,
                                         bottom=double if cell.row == high_row else old.bottom)
            elif action == "print_area":
                sheet.print_area = args[0]
            elif action == "center_page":
                sheet.print_options.horizontalCentered = True
            elif action == "title_row":
                sheet.print_title_rows = f"{args[0]}:{args[0]}"
            elif action == "odd_even_footers":
                sheet.HeaderFooter.differentOddEven = True
                sheet.oddFooter.left.text = "&P"
                sheet.evenFooter.right.text = "&P"
            else:
                raise ValueError("openpyxl cannot do: " + action)
    book.save(target)


# The chapters cut from question 20, each with its task in clauses (a half answer does the first clause).
Q020_CHAPTERS = ["WPSSHEET-CH237", "WPSSHEET-CH238", "WPSSHEET-CH239", "WPSSHEET-CH240"]


def make_q020(listing, scratch):
    office = Office()
    try:
        bank = json.load(open(os.path.join(ROOT, "wps_spreadsheet_bank.json"), encoding="utf-8"))
        question = next(q for q in bank["questions"] if q["id"] == "WPSSHEET-Q020")
        if wanted("14", question["id"]):
            material, name, _ = material_of("14", question)
            steps = steps_of(question["prompt"])
            makers = {"libreoffice": lambda m, n, t: lo_q020(office, m, steps, n, t)}
            write_answer_sets(office, "14", question, steps, working_copy(material, name, scratch), name, listing,
                              makers)
        chapters = json.load(open(os.path.join(ROOT, "wps_chapter_bank.json"), encoding="utf-8"))
        for record in chapters["questions"]:
            if record["id"] not in Q020_CHAPTERS or not wanted("14", record["id"]):
                continue
            material, name, _ = material_of("14", record)
            steps = [part for part in record["prompt"].rstrip("。").split("；") if part]
            makers = {"libreoffice": lambda m, n, t, s=steps: lo_q020(office, m, s, n, t)}
            if "数据透视表" not in record["prompt"]:
                makers["openpyxl"] = lambda m, n, t, s=steps: openpyxl_q020(m, s, n, t)
            write_answer_sets(office, "14", record, steps, working_copy(material, name, scratch), name, listing,
                              makers)
    finally:
        office.close()


# ------------------------------------------------------------------------------------------------- driver

OUTLINE = None


def material_of(subject, question):
    root = MS65 if subject == "65" else ROOT
    folder = question.get("materials_dir")
    name = (question.get("candidate_presentation") or question.get("candidate_workbook")
            or question.get("candidate_document") or question.get("candidate_file") or "WPS.docx")
    path = os.path.join(root, folder, name)
    return (path if os.path.exists(path) else None), name, os.path.join(root, folder)


def write_answer_sets(office, subject, question, steps, material, name, listing, own_makers=None):
    """Every producer's answers of one question, listed in `listing`; `own_makers` (producer → maker) replaces
    the producers of the file's kind."""
    extension = os.path.splitext(name)[1]
    folder = os.path.join(HERE, subject, question["id"])
    os.makedirs(folder, exist_ok=True)
    if own_makers:
        makers = list(own_makers.items())
    elif extension == ".pptx":
        makers = [("libreoffice", lambda m, n, t: lo_presentation(office, m, steps, n, t))]
    elif extension == ".docx":
        makers = [("libreoffice", lambda m, n, t: lo_word(office, m, steps, n, t)),
                  ("python-docx", lambda m, n, t: docx_word(m, steps, n, t))]
    else:
        makers = [("libreoffice", lambda m, n, t: lo_sheet(office, m, steps, n, t)),
                  ("openpyxl", lambda m, n, t: openpyxl_sheet(m, steps, n, t))]
    for producer, make in makers:
        files = {}
        # A task of one step has no half answer.
        variants = (("full", len(steps)),) + ((("half", 1),) if len(steps) > 1 else ()) + (("material", 0),)
        for variant, count in variants:
            # A question made from scratch has no material: its "material" is a blank file.
            target = os.path.join(folder, f"{producer}_{variant}{extension}")
            make(material, count, target)
            files[variant] = os.path.relpath(target, HERE)
        full = open(os.path.join(HERE, files["full"]), "rb").read()
        damaged = os.path.join(folder, f"{producer}_damaged{extension}")
        open(damaged, "wb").write(full[:len(full) // 2])
        files["damaged"] = os.path.relpath(damaged, HERE)
        listing.append({"subject": subject, "question": question["id"], "producer": producer, "files": files})
        print(subject, question["id"], producer, flush=True)


def working_copy(material, name, scratch):
    """The office keeps a lock file beside what it opens: it works on a copy, never in the content."""
    if material is None:
        return None
    copy = os.path.join(scratch, name)
    shutil.copyfile(material, copy)
    return copy


def wanted(subject, question_id):
    """Whether the command line asks for this question: no filter asks for all; a filter is a subject ("67") or
    a subject and the start of question ids ("14/WPSWORD-CH")."""
    filters = sys.argv[2:]
    return not filters or any(f == subject or (f"{subject}/{question_id}").startswith(f) for f in filters)


def main():
    global OUTLINE
    listing = []
    scratch = tempfile.mkdtemp(prefix="zedo-corpus-")
    for subject, bank_file, ordinals in SELECTION:
        # One office per bank: once one module has run, another one's files may no longer load in that process.
        office = Office()
        try:
            root = MS65 if subject == "65" else ROOT
            bank = json.load(open(os.path.join(root, bank_file), encoding="utf-8"))
            for question in bank["questions"]:
                if question.get("ordinal", question["id"]) not in ordinals or not wanted(subject, question["id"]):
                    continue
                material, name, material_dir = material_of(subject, question)
                OUTLINE = os.path.join(material_dir, "大纲.txt")
                steps = steps_of(question["prompt"])
                own_makers = None
                if bank_file == "wps_word_bank.json" and question["ordinal"] in REVIEWED_WORD:
                    maker = lo_mountains if question["ordinal"] == 20 else lo_reviewed_word
                    own_makers = {"libreoffice": lambda m, n, t, s=steps, f=maker: f(office, m, s, n, t)}
                if bank_file == "wps_spreadsheet_bank.json":
                    own_makers = {"libreoffice": lambda m, n, t, s=steps: lo_wps_sheet(office, m, s, n, t)}
                    if "数据透视表" not in question["prompt"]:
                        own_makers["openpyxl"] = lambda m, n, t, s=steps: openpyxl_wps_sheet(m, s, n, t)
                write_answer_sets(office, subject, question, steps, working_copy(material, name, scratch), name,
                                  listing, own_makers)
        finally:
            office.close()
    make_level2(listing, scratch)
    make_reviewed_lists(listing, scratch)
    make_q020(listing, scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    write_listing(listing)


def write_listing(listing):
    """corpus.json: the answers made now, and those of questions not made again this time as they were."""
    path = os.path.join(HERE, "corpus.json")
    key = lambda answer: (answer["subject"], answer["question"])  # noqa: E731
    made = {key(answer) for answer in listing}
    answers = []
    if os.path.exists(path) and sys.argv[2:]:
        # A question made again keeps its place; a new one goes to the end.
        for answer in json.load(open(path, encoding="utf-8"))["answers"]:
            if key(answer) not in made:
                answers.append(answer)
            elif not any(key(a) == key(answer) for a in answers):
                answers.extend(a for a in listing if key(a) == key(answer))
    answers.extend(a for a in listing if a not in answers)
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"answers": answers}, out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
