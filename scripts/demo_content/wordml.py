"""A WordprocessingML writer for documents richer than ooxml.docx: paragraph styles, list numbering, tables with
cell widths, a header and a footer, page margins and a floating text box. The pieces are XML texts that the
caller puts together; `document` packs them into a deterministic .docx (parts in a fixed order)."""

from demo_content.ooxml import DOC_REL, content_types, ooxml_package, relationships, xml_text

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NAMESPACES = (f'xmlns:w="{W}" xmlns:r="{DOC_REL}" '
              'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
              'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
              'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"')
WML = "application/vnd.openxmlformats-officedocument.wordprocessingml"
CM_TWIPS = 1440 / 2.54


def twips(cm):
    return round(cm * CM_TWIPS)


def run_properties(font=None, size_pt=None, bold=False, color=None):
    props = ""
    if font:
        props += f'<w:rFonts w:ascii="{font}" w:eastAsia="{font}" w:hAnsi="{font}"/>'
    if bold:
        props += "<w:b/>"
    if color:
        props += f'<w:color w:val="{color}"/>'
    if size_pt:
        half = round(size_pt * 2)
        props += f'<w:sz w:val="{half}"/><w:szCs w:val="{half}"/>'
    return f"<w:rPr>{props}</w:rPr>" if props else ""


def run(text, **props):
    return f'<w:r>{run_properties(**props)}<w:t xml:space="preserve">{xml_text(text)}</w:t></w:r>'


def paragraph(content, align=None, style=None, first_line_chars=None, num_id=None, **run_props):
    """A paragraph of one run of `content` (a text) or of the given run XML (a list of texts)."""
    props = f'<w:pStyle w:val="{style}"/>' if style else ""
    if num_id:
        props += f'<w:numPr><w:ilvl w:val="0"/><w:numId w:val="{num_id}"/></w:numPr>'
    if first_line_chars:
        props += f'<w:ind w:firstLineChars="{round(first_line_chars * 100)}"/>'
    if align:
        props += f'<w:jc w:val="{align}"/>'
    runs = "".join(content) if isinstance(content, list) else run(content, **run_props)
    return f'<w:p>{f"<w:pPr>{props}</w:pPr>" if props else ""}{runs}</w:p>'


def styles(heading_spacing_twentieths=None, heading_align=None):
    """The normal style and Heading 1 (style id "2"), whose character spacing and alignment are the given ones."""
    heading_para = f'<w:pPr><w:jc w:val="{heading_align}"/></w:pPr>' if heading_align else ""
    heading_run = (f'<w:rPr><w:spacing w:val="{heading_spacing_twentieths}"/></w:rPr>'
                   if heading_spacing_twentieths is not None else "")
    return (f'<w:styles xmlns:w="{W}"><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="21"/></w:rPr></w:rPrDefault>'
            '</w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="1"><w:name w:val="Normal"/>'
            '</w:style><w:style w:type="paragraph" w:styleId="2"><w:name w:val="heading 1"/><w:basedOn w:val="1"/>'
            f'{heading_para}{heading_run}</w:style></w:styles>')


def numbering(num_format, level_text):
    """One list (numId 1) whose first level counts in `num_format` with the level text `level_text`."""
    return (f'<w:numbering xmlns:w="{W}"><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>'
            f'<w:numFmt w:val="{num_format}"/><w:lvlText w:val="{xml_text(level_text)}"/><w:lvlJc w:val="left"/>'
            '</w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')


def table(rows, widths_cm=None, align=None):
    """A table of text cells; with `widths_cm` every cell of a column carries that width."""
    props = f'<w:jc w:val="{align}"/>' if align else ""
    columns = max(len(row) for row in rows)
    grid = "".join(f'<w:gridCol w:w="{twips(widths_cm[c]) if widths_cm else 1200}"/>' for c in range(columns))
    body = ""
    for row in rows:
        cells = ""
        for c, text in enumerate(row):
            width = f'<w:tcPr><w:tcW w:w="{twips(widths_cm[c])}" w:type="dxa"/></w:tcPr>' if widths_cm else ""
            cells += f"<w:tc>{width}{paragraph(text)}</w:tc>"
        body += f"<w:tr>{cells}</w:tr>"
    return f'<w:tbl><w:tblPr>{props}<w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>{body}</w:tbl>'


def text_box(text, width_cm, height_cm, geometry, line_pt, font, size_pt, color):
    """A paragraph holding a floating text box centred on the page: the preset shape, an accent-1 outline
    darkened by 25 % and one centred bold paragraph."""
    cx, cy = round(width_cm * 360000), round(height_cm * 360000)
    inner = paragraph([run(text, font=font, size_pt=size_pt, bold=True, color=color)], align="center")
    return (
        '<w:p><w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
        'relativeHeight="251659264" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
        '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:align>center</wp:align></wp:positionH>'
        '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
        f'<wp:extent cx="{cx}" cy="{cy}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>'
        '<wp:docPr id="1" name="文本框 1"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData '
        'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/>'
        f'<wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
        f'<a:prstGeom prst="{geometry}"><a:avLst/></a:prstGeom><a:ln w="{round(line_pt * 12700)}" cmpd="sng">'
        '<a:solidFill><a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr></a:solidFill>'
        '<a:prstDash val="solid"/></a:ln></wps:spPr>'
        f'<wps:txbx><w:txbxContent>{inner}</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData>'
        '</a:graphic></wp:anchor></w:drawing></w:r></w:p>')


def header_part(text, align="right"):
    return f'<w:hdr xmlns:w="{W}">{paragraph(text, align=align)}</w:hdr>'


def page_number_footer():
    """A centred footer "第 N 页 共 M 页" built from PAGE and NUMPAGES fields."""
    def field(code):
        return f'<w:fldSimple w:instr=" {code} "><w:r><w:t>1</w:t></w:r></w:fldSimple>'
    body = run("第 ") + field("PAGE") + run(" 页 共 ") + field("NUMPAGES") + run(" 页")
    return f'<w:ftr xmlns:w="{W}"><w:p><w:pPr><w:jc w:val="center"/></w:pPr>{body}</w:p></w:ftr>'


def document(blocks, styles_xml=None, numbering_xml=None, header_xml=None, footer_xml=None, margin_cm=2.54):
    """The .docx of the body blocks (paragraph and table XML) on an A4 page with the given top and bottom
    margin, with the optional styles, numbering, header and footer parts."""
    rels, overrides, parts = [], [("/word/document.xml", WML + ".document.main+xml")], []
    section = ""
    for name, xml, kind, content in [("styles.xml", styles_xml, "styles", ".styles+xml"),
                                     ("numbering.xml", numbering_xml, "numbering", ".numbering+xml"),
                                     ("header1.xml", header_xml, "header", ".header+xml"),
                                     ("footer1.xml", footer_xml, "footer", ".footer+xml")]:
        if xml is None:
            continue
        rid = f"rId{len(rels) + 1}"
        rels.append((rid, kind, name))
        overrides.append((f"/word/{name}", WML + content))
        parts.append((f"word/{name}", xml))
        if kind in ("header", "footer"):
            section += f'<w:{kind}Reference w:type="default" r:id="{rid}"/>'
    margin = twips(margin_cm)
    section += (f'<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="{margin}" w:right="1800" w:bottom="{margin}" '
                'w:left="1800" w:header="851" w:footer="992" w:gutter="0"/>')
    body = f'<w:document {NAMESPACES}><w:body>{"".join(blocks)}<w:sectPr>{section}</w:sectPr></w:body></w:document>'
    head = [("[Content_Types].xml", content_types([], overrides)),
            ("_rels/.rels", relationships([("rId1", "officeDocument", "word/document.xml")])),
            ("word/document.xml", body)]
    if rels:
        head.append(("word/_rels/document.xml.rels", relationships(rels)))
    return ooxml_package(head + parts)
