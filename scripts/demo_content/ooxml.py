"""Small Office Open XML writers: a .docx of paragraphs, a one-sheet .xlsx and a .pptx of text slides, each
a deterministic zip (fixed timestamps, parts in the given order)."""

XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def ooxml_package(parts):
    """The bytes of a zip of (name, text) parts, in the given order, with a fixed timestamp."""
    import io
    import zipfile
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, (XML_HEAD + text).encode("utf-8"))
    return buffer.getvalue()


def relationships(entries):
    body = "".join(f'<Relationship Id="{rid}" Type="{DOC_REL}/{kind}" Target="{target}"/>'
                   for rid, kind, target in entries)
    return f'<Relationships xmlns="{REL_NS}">{body}</Relationships>'


def content_types(defaults, overrides):
    body = '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    body += '<Default Extension="xml" ContentType="application/xml"/>'
    body += "".join(f'<Override PartName="{name}" ContentType="{kind}"/>' for name, kind in overrides)
    return f'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">{body}</Types>'


def docx(paragraphs):
    """A Word document; each paragraph is (text, properties) where properties may hold bold, font, size
    (half-points), align and first_line (first-line indent in twips)."""
    body = ""
    for text, props in paragraphs:
        run = ""
        if props.get("font"):
            run += f'<w:rFonts w:ascii="{props["font"]}" w:eastAsia="{props["font"]}" w:hAnsi="{props["font"]}"/>'
        if props.get("bold"):
            run += "<w:b/>"
        if props.get("size"):
            run += f'<w:sz w:val="{props["size"]}"/><w:szCs w:val="{props["size"]}"/>'
        para = f'<w:ind w:firstLine="{props["first_line"]}"/>' if props.get("first_line") else ""
        para += f'<w:jc w:val="{props["align"]}"/>' if props.get("align") else ""
        para = f"<w:pPr>{para}</w:pPr>" if para else ""
        run_props = f"<w:rPr>{run}</w:rPr>" if run else ""
        body += f'<w:p>{para}<w:r>{run_props}<w:t xml:space="preserve">{xml_text(text)}</w:t></w:r></w:p>'
    main = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
    return ooxml_package([
        ("[Content_Types].xml", content_types([], [("/word/document.xml", main)])),
        ("_rels/.rels", relationships([("rId1", "officeDocument", "word/document.xml")])),
        ("word/document.xml", '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                              f"<w:body>{body}<w:sectPr/></w:body></w:document>"),
    ])


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def sheet_data(rows, style_of=lambda ref: ""):
    """The rows of a worksheet: a cell is a text, a number or ("=FORMULA", cached value), None leaves it out;
    `style_of` gives a cell's style attribute (empty for the normal style)."""
    data = ""
    for r, row in enumerate(rows, 1):
        cells = ""
        for c, value in enumerate(row):
            ref = f"{column_name(c)}{r}"
            if value is None:
                continue
            s = style_of(ref)
            if isinstance(value, tuple):
                cells += f'<c r="{ref}"{s}><f>{xml_text(value[0][1:])}</f><v>{value[1]}</v></c>'
            elif isinstance(value, str):
                cells += f'<c r="{ref}"{s} t="inlineStr"><is><t>{xml_text(value)}</t></is></c>'
            else:
                cells += f'<c r="{ref}"{s}><v>{value}</v></c>'
        data += f'<row r="{r}">{cells}</row>'
    return data


def merged_cells(merges):
    merged = "".join(f'<mergeCell ref="{ref}"/>' for ref in merges)
    return f'<mergeCells count="{len(merges)}">{merged}</mergeCells>' if merges else ""


def workbook_package(sheet_body, styles, sheet_name):
    """A one-sheet workbook package around the worksheet's body and the styles part."""
    sheet_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    return ooxml_package([
        ("[Content_Types].xml", content_types([], [
            ("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
            ("/xl/worksheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"),
            ("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml")])),
        ("_rels/.rels", relationships([("rId1", "officeDocument", "xl/workbook.xml")])),
        ("xl/workbook.xml", f'<workbook xmlns="{sheet_ns}" xmlns:r="{DOC_REL}"><sheets>'
                            f'<sheet name="{xml_text(sheet_name)}" sheetId="1" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels", relationships([("rId1", "worksheet", "worksheets/sheet1.xml"),
                                                      ("rId2", "styles", "styles.xml")])),
        ("xl/worksheets/sheet1.xml", f'<worksheet xmlns="{sheet_ns}">{sheet_body}</worksheet>'),
        ("xl/styles.xml", styles),
    ])


def xlsx(rows, merges=(), column_widths=(), sheet_name="Sheet1"):
    """A one-sheet workbook; a cell is a text, a number or ("=FORMULA", cached value). `merges` lists merged
    ranges ("A1:F1"), `column_widths` (first column, last column, width) entries, both in sheet order. The cells
    take the normal style of the styles part."""
    columns = "".join(f'<col min="{first}" max="{last}" width="{width}" customWidth="1"/>'
                      for first, last, width in column_widths)
    columns = f"<cols>{columns}</cols>" if columns else ""
    return workbook_package(f"{columns}<sheetData>{sheet_data(rows)}</sheetData>{merged_cells(merges)}",
                            NORMAL_STYLES, sheet_name)


# The styles part of a workbook whose cells all have the normal style, with the usual default font (Calibri 11).
# A column's width counts characters of that font: without a styles part an office program guesses a font of its
# own to measure them, and one program reads a width with another character than it writes it with.
NORMAL_STYLES = (
    '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    '<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>'
    '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
    '</fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
    '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>')


PML = "http://schemas.openxmlformats.org/presentationml/2006/main"
DML = "http://schemas.openxmlformats.org/drawingml/2006/main"


def pptx_text_shape(shape_id, name, text, y):
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="{name}"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
            f'<p:spPr><a:xfrm><a:off x="457200" y="{y}"/><a:ext cx="8229600" cy="1143000"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>'
            f'<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="zh-CN"/><a:t>{xml_text(text)}</a:t></a:r>'
            '</a:p></p:txBody></p:sp>')


# The placeholders of a slide made from a layout, as an office program makes them: (name, placeholder
# attributes) of the title and of the body that holds the other texts, one paragraph each.
PLACEHOLDER_SHAPES = {"title": [("标题 1", 'type="ctrTitle"'), ("副标题 2", 'type="subTitle" idx="1"')],
                      "content": [("标题 1", 'type="title"'), ("内容占位符 2", 'idx="1"')]}


def pptx_paragraphs(texts):
    return "".join(f'<a:p><a:r><a:rPr lang="zh-CN"/><a:t>{xml_text(text)}</a:t></a:r></a:p>' for text in texts)


def pptx_placeholder_shape(shape_id, name, attributes, texts):
    """A placeholder that takes its place and size from the layout."""
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="{name}"/><p:cNvSpPr><a:spLocks noGrp="1"/>'
            f'</p:cNvSpPr><p:nvPr><p:ph {attributes}/></p:nvPr></p:nvSpPr><p:spPr/>'
            f'<p:txBody><a:bodyPr/><a:lstStyle/>{pptx_paragraphs(texts)}</p:txBody></p:sp>')


def pptx_layout_placeholder(shape_id, name, attributes, y, height):
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="{name}"/><p:cNvSpPr><a:spLocks noGrp="1"/>'
            f'</p:cNvSpPr><p:nvPr><p:ph {attributes}/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm>'
            f'<a:off x="457200" y="{y}"/><a:ext cx="8229600" cy="{height}"/></a:xfrm></p:spPr>'
            '<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang="zh-CN"/></a:p></p:txBody></p:sp>')


def pptx_slide_shapes(slide):
    """A slide is a list of texts, each a loose text box, the first placed as its title line; or a pair of the
    layout kind ("title" or "content") and the texts of its title and body placeholders."""
    if isinstance(slide, tuple):
        kind, texts = slide
        (title_name, title_ph), (body_name, body_ph) = PLACEHOLDER_SHAPES[kind]
        shapes = pptx_placeholder_shape(2, title_name, title_ph, texts[:1])
        return shapes + (pptx_placeholder_shape(3, body_name, body_ph, texts[1:]) if texts[1:] else "")
    return "".join(pptx_text_shape(n + 2, f"文本 {n + 1}", text, 457200 + n * 1371600) for n, text in enumerate(slide))


def pptx(slides, transitions=None, placeholders=False, speed="med"):
    """A presentation (see pptx_slide_shapes for a slide). `transitions` maps a slide number (from 1) to the name
    of its transition effect ("fade", "push" ...), written with `speed` (None: the program's default). With
    `placeholders` the layout holds a title and a body placeholder, as a program's "title and content" layout."""
    transitions = transitions or {}
    tree_head = ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
                 '<p:grpSpPr/>')
    ns = f'xmlns:a="{DML}" xmlns:r="{DOC_REL}" xmlns:p="{PML}"'
    theme = (f'<a:theme xmlns:a="{DML}" name="Demo"><a:themeElements><a:clrScheme name="Demo">'
             + "".join(f'<a:{n}><a:srgbClr val="{v}"/></a:{n}>' for n, v in [
                 ("dk1", "000000"), ("lt1", "FFFFFF"), ("dk2", "1F497D"), ("lt2", "EEECE1"), ("accent1", "4F81BD"),
                 ("accent2", "C0504D"), ("accent3", "9BBB59"), ("accent4", "8064A2"), ("accent5", "4BACC6"),
                 ("accent6", "F79646"), ("hlink", "0000FF"), ("folHlink", "800080")])
             + '</a:clrScheme><a:fontScheme name="Demo"><a:majorFont><a:latin typeface="Arial"/><a:ea typeface=""/>'
             '<a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Arial"/><a:ea typeface=""/>'
             '<a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="Demo"><a:fillStyleLst>'
             + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3 + '</a:fillStyleLst><a:lnStyleLst>'
             + '<a:ln><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>' * 3
             + '</a:lnStyleLst><a:effectStyleLst>' + '<a:effectStyle><a:effectLst/></a:effectStyle>' * 3
             + '</a:effectStyleLst><a:bgFillStyleLst>' + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3
             + '</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>')
    master = (f'<p:sldMaster {ns}>{tree_head}</p:spTree></p:cSld>'
              '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" '
              'accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" '
              'folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/>'
              '</p:sldLayoutIdLst></p:sldMaster>')
    layout_shapes = (pptx_layout_placeholder(2, "标题 1", 'type="title"', 274638, 1143000)
                     + pptx_layout_placeholder(3, "内容占位符 2", 'idx="1"', 1600200, 4525963)) if placeholders else ""
    layout_type = ' type="obj"' if placeholders else ""
    layout = (f'<p:sldLayout {ns}{layout_type}>{tree_head}{layout_shapes}</p:spTree>'
              '</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>')
    prefix = "application/vnd.openxmlformats-officedocument.presentationml."
    overrides = [("/ppt/presentation.xml", prefix + "presentation.main+xml"),
                 ("/ppt/slideMasters/slideMaster1.xml", prefix + "slideMaster+xml"),
                 ("/ppt/slideLayouts/slideLayout1.xml", prefix + "slideLayout+xml"),
                 ("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml")]
    parts = []
    slide_ids = ""
    pres_rels = [("rId1", "slideMaster", "slideMasters/slideMaster1.xml"), ("rId2", "theme", "theme/theme1.xml")]
    for index, texts in enumerate(slides, 1):
        shapes = pptx_slide_shapes(texts)
        speed_attribute = f' spd="{speed}"' if speed else ""
        effect = (f'<p:transition{speed_attribute}><p:{transitions[index]}/></p:transition>'
                  if index in transitions else "")
        parts.append((f"ppt/slides/slide{index}.xml",
                      f'<p:sld {ns}>{tree_head}{shapes}</p:spTree></p:cSld>{effect}</p:sld>'))
        parts.append((f"ppt/slides/_rels/slide{index}.xml.rels",
                      relationships([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")])))
        overrides.append((f"/ppt/slides/slide{index}.xml", prefix + "slide+xml"))
        pres_rels.append((f"rId{index + 2}", "slide", f"slides/slide{index}.xml"))
        slide_ids += f'<p:sldId id="{255 + index}" r:id="rId{index + 2}"/>'
    presentation = (f'<p:presentation {ns}><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/>'
                    f'</p:sldMasterIdLst><p:sldIdLst>{slide_ids}</p:sldIdLst>'
                    '<p:sldSz cx="9144000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>')
    return ooxml_package([
        ("[Content_Types].xml", content_types([], overrides)),
        ("_rels/.rels", relationships([("rId1", "officeDocument", "ppt/presentation.xml")])),
        ("ppt/presentation.xml", presentation),
        ("ppt/_rels/presentation.xml.rels", relationships(pres_rels)),
        ("ppt/slideMasters/slideMaster1.xml", master),
        ("ppt/slideMasters/_rels/slideMaster1.xml.rels",
         relationships([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", "theme", "../theme/theme1.xml")])),
        ("ppt/slideLayouts/slideLayout1.xml", layout),
        ("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
         relationships([("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")])),
        ("ppt/theme/theme1.xml", theme),
    ] + parts)


def cell_order(ref):
    """A cell reference's (row, column) numbers, for sorting cells in reading order."""
    letters = "".join(ch for ch in ref if ch.isalpha())
    index = 0
    for ch in letters:
        index = index * 26 + ord(ch) - ord("A") + 1
    return int(ref[len(letters):]), index


def cells_by_row(cells):
    """The references of `cells` grouped by row number, each row's in column order."""
    rows = {}
    for ref in sorted(cells, key=cell_order):
        rows.setdefault(cell_order(ref)[0], []).append(ref)
    return rows


def value_cell_xml(ref, style_attribute, value, text_attributes="", number=str):
    """A worksheet cell holding a typed value: text inline, None empty, a number written by `number`."""
    if isinstance(value, str):
        return f'<c r="{ref}"{style_attribute} t="inlineStr"><is><t{text_attributes}>{xml_text(value)}</t></is></c>'
    if value is None:
        return f'<c r="{ref}"{style_attribute}/>'
    return f'<c r="{ref}"{style_attribute}><v>{number(value)}</v></c>'


def merges_and_conditional_xml(sheet, dxf_id, operator):
    """A sheet's merged ranges (their list, without the mergeCells element) and its one conditional format,
    a cell-value rule that applies differential format `dxf_id`."""
    merges = "".join(f'<mergeCell ref="{m}"/>' for m in sheet["merges"])
    conditional = ""
    if sheet.get("conditional"):
        rule = sheet["conditional"]
        conditional = (f'<conditionalFormatting sqref="{rule["sqref"]}"><cfRule type="cellIs" dxfId="{dxf_id}" '
                       f'priority="1" operator="{operator}"><formula>{rule["formula"]}</formula></cfRule>'
                       "</conditionalFormatting>")
    return merges, conditional


WML = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def word_run_properties(props):
    """The w:rPr of a run: font (east Asian and Latin), bold, italic, underline, colour, character spacing
    (twips) and size (half-points), in the schema's order."""
    run = ""
    if props.get("font"):
        run += f'<w:rFonts w:ascii="{props["font"]}" w:eastAsia="{props["font"]}" w:hAnsi="{props["font"]}"/>'
    run += "<w:b/>" if props.get("bold") else ""
    run += "<w:i/>" if props.get("italic") else ""
    run += f'<w:color w:val="{props["color"]}"/>' if props.get("color") else ""
    run += f'<w:spacing w:val="{props["spacing"]}"/>' if props.get("spacing") else ""
    run += f'<w:sz w:val="{props["size"]}"/><w:szCs w:val="{props["size"]}"/>' if props.get("size") else ""
    run += f'<w:u w:val="{props["underline"]}"/>' if props.get("underline") else ""
    return f"<w:rPr>{run}</w:rPr>" if run else ""


def word_paragraph(text, props):
    """A paragraph of one run: spacing before and after (points), an exact line height (points), first-line
    indent (twips) and alignment, then the run's properties."""
    para = ""
    spacing = ""
    if props.get("before") is not None:
        spacing += f' w:before="{round(props["before"] * 20)}"'
    if props.get("after") is not None:
        spacing += f' w:after="{round(props["after"] * 20)}"'
    if props.get("line"):
        spacing += f' w:line="{round(props["line"] * 20)}" w:lineRule="exact"'
    para += f"<w:spacing{spacing}/>" if spacing else ""
    para += f'<w:ind w:firstLine="{props["first_line"]}"/>' if props.get("first_line") else ""
    para += f'<w:jc w:val="{props["align"]}"/>' if props.get("align") else ""
    para = f"<w:pPr>{para}</w:pPr>" if para else ""
    return f'<w:p>{para}<w:r>{word_run_properties(props)}<w:t xml:space="preserve">{xml_text(text)}</w:t></w:r></w:p>'


def word_document(paragraphs, page=None, header=None, table=None):
    """A Word document of (text, properties) paragraphs (see word_paragraph), an optional table of (rows,
    columns) empty cells after them, an optional page {width, height, orientation (cm), margins top, bottom,
    left, right (cm)} and an optional header text."""
    body = "".join(word_paragraph(text, props) for text, props in paragraphs)
    if table:
        rows, columns = table
        grid = "".join('<w:gridCol w:w="2000"/>' for _ in range(columns))
        cells = "".join('<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr><w:p/></w:tc>' for _ in range(columns))
        body += (f'<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>'
                 + f"<w:tr>{cells}</w:tr>" * rows + "</w:tbl><w:p/>")
    twips = lambda cm: round(cm * 1440 / 2.54)  # noqa: E731
    section = ""
    if header is not None:
        section += '<w:headerReference w:type="default" r:id="rId2"/>'
    if page:
        orient = ' w:orient="landscape"' if page.get("orientation") == "landscape" else ""
        section += f'<w:pgSz w:w="{twips(page["width"])}" w:h="{twips(page["height"])}"{orient}/>'
        if page.get("margins"):
            top, bottom, left, right = page["margins"]
            section += (f'<w:pgMar w:top="{twips(top)}" w:right="{twips(right)}" w:bottom="{twips(bottom)}" '
                        f'w:left="{twips(left)}" w:header="851" w:footer="992" w:gutter="0"/>')
    main = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
    overrides = [("/word/document.xml", main)]
    parts = [("word/document.xml", f'<w:document xmlns:w="{WML}" xmlns:r="{DOC_REL}"><w:body>{body}'
                                   f"<w:sectPr>{section}</w:sectPr></w:body></w:document>")]
    if header is not None:
        overrides.append(("/word/header1.xml",
                          "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"))
        parts.append(("word/header1.xml", f'<w:hdr xmlns:w="{WML}">{word_paragraph(header, {})}</w:hdr>'))
        parts.append(("word/_rels/document.xml.rels", relationships([("rId2", "header", "header1.xml")])))
    return ooxml_package([
        ("[Content_Types].xml", content_types([], overrides)),
        ("_rels/.rels", relationships([("rId1", "officeDocument", "word/document.xml")])),
    ] + parts)


def styled_workbook(rows, merges=(), styles=None, sheet_name="Sheet1"):
    """A one-sheet workbook whose cells may carry a style: `styles` maps a cell reference to {bold, format}
    (a number format code such as "0.00"); cells as in sheet_data."""
    styles = styles or {}
    kinds = list(dict.fromkeys([(False, None)] + sorted({(bool(s.get("bold")), s.get("format")) for s in styles.values()},
                                                        key=lambda k: (k[0], k[1] or ""))))
    formats = sorted({f for _, f in kinds if f})
    format_ids = {code: 164 + i for i, code in enumerate(formats)}

    def style_of(ref):
        style = styles.get(ref)
        return f' s="{kinds.index((bool(style.get("bold")), style.get("format")))}"' if style else ""

    number_formats = "".join(f'<numFmt numFmtId="{format_ids[code]}" formatCode="{code}"/>' for code in formats)
    number_formats = f'<numFmts count="{len(formats)}">{number_formats}</numFmts>' if formats else ""
    xfs = ""
    for bold, code in kinds:
        applied = (' applyFont="1"' if bold else "") + (' applyNumberFormat="1"' if code else "")
        xfs += (f'<xf numFmtId="{format_ids[code] if code else 0}" fontId="{1 if bold else 0}" fillId="0" '
                f'borderId="0" xfId="0"{applied}/>')
    styles_part = (
        '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' + number_formats
        + '<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>'
        '<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>'
        '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>'
        '</fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        f'<cellXfs count="{len(kinds)}">{xfs}</cellXfs>'
        '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>')
    return workbook_package(f"<sheetData>{sheet_data(rows, style_of)}</sheetData>{merged_cells(merges)}", styles_part,
                            sheet_name)
