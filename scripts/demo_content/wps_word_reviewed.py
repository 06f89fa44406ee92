"""The three WPS Writer questions whose reviewed rules the chapter bank reuses: question 14 (an exam notice with
a Chinese-counted list), question 18 (a text on Dong choral songs with a Heading 1 title and a numbered list)
and question 20 (four famous mountains: page margins, title, headings and bodies, a table, header and footer
and a text box, decided by the reference property checks).

Each question is a list of scoring steps and a document writer `document(done)` giving the document after the
first `done` steps: 0 is the material, the step count the full answer. Each rule checks what its step's text
asks for and names its value: a list by the label its paragraphs show (一、 二、, 1． … 4．, whatever list
definition or number format code the program wrote), a heading by the level its style's name gives and the
style's own alignment and character spacing, an indent in characters. The chapter records that copy these
rules check the same properties with their own checks."""

from demo_content import wordml
from demo_content.wordml import paragraph, run

CANDIDATE = "WPS.docx"


def ooxml(selector, expected, units, point, requirement, standard, operator=None):
    rule = {"engine": "ooxml", "selector": selector, "expected": expected, "score_units": units,
            "knowledge_point": point, "requirement": requirement, "standard_answer": standard}
    if operator:
        rule["operator"] = operator
    return rule


def all_of(assertions, units, point, requirement, standard):
    """A rule that holds when every (selector, expected[, operator, tolerance]) assertion holds."""
    items = []
    for selector, expected, *more in assertions:
        item = {"selector": selector, "expected": expected}
        if more:
            item["operator"] = more[0]
        if len(more) > 1:
            item["tolerance"] = more[1]
        items.append(item)
    return {"engine": "composite", "assertions": items, "score_units": units, "knowledge_point": point,
            "requirement": requirement, "standard_answer": standard}


def reference(prop, expected, units, point, requirement, standard, tolerance=None):
    """A reference property check with its one native scoring condition."""
    rule = {"engine": "reference14", "reference_property": prop, "expected": expected, "score_units": units,
            "knowledge_point": point, "requirement": requirement, "standard_answer": standard,
            "source_conditions": [{"requirement": requirement, "standard_answer": standard, "knowledge_point": point,
                                   "logic": "单一"}]}
    if tolerance is not None:
        rule["tolerance"] = tolerance
    return rule


# --- Question 14: the exam notice -----------------------------------------------------------------------------

Q014_ITEMS = ["本人在考前14天如实填写健康信息，按要求进行健康监测。", "考试过程中服从监考人员安排，遵守考场纪律，独立完成作答。"]


def q014_document(done):
    title = {"font": "黑体", "align": "center"} if done >= 1 else {}
    title["bold"] = done >= 2
    blocks = [paragraph("考生须知" if done >= 1 else "须知", **title),
              paragraph("为保证考试公平有序，请考生仔细阅读以下须知。", size_pt=12 if done >= 3 else None)]
    item = {"font": "仿宋", "size_pt": 14} if done >= 4 else {}
    blocks += [paragraph(text, num_id=1 if done >= 4 else None, **item) for text in Q014_ITEMS]
    return wordml.document(blocks, numbering_xml=wordml.numbering("chineseCounting", "%1、") if done >= 4 else None)


CHINESE_LABELS = ["一、", "二、"]

Q014_STEPS = [
    ("标题文字改为“考生须知”，字体设为黑体，居中对齐",
     [ooxml("paragraphs[0].text", "考生须知", 30, "标题文字", "标题文字设置为“考生须知”", "考生须知"),
      ooxml("paragraphs[0].runs[0].font_name", "黑体", 30, "标题字体", "标题字体设置为“黑体”", "黑体"),
      ooxml("paragraphs[0].alignment", "center", 30, "标题对齐", "标题对齐设置为“居中”", "居中")]),
    ("标题“考生须知”加粗", [ooxml("paragraphs[0].runs[0].bold", True, 40, "标题加粗", "标题“考生须知”设置为加粗", "加粗")]),
    ("导语字号设为小四（12磅）",
     [ooxml("paragraphs[1].runs[0].font_size_pt", 12, 20, "字号", "导语字号设置为小四（12磅）", "小四（12磅）")]),
    ("两条须知设为仿宋、四号（14磅），编号样式“一、二、”",
     [ooxml("paragraphs[2].runs[0].font_name", "仿宋", 20, "字体", "第一条须知字体设置为“仿宋”", "仿宋"),
      ooxml("paragraphs[3].runs[0].font_name", "仿宋", 20, "字体", "第二条须知字体设置为“仿宋”", "仿宋"),
      all_of([(f"paragraphs[{n}].runs[0].font_size_pt", 14) for n in (2, 3)], 20, "字号",
             "两条须知字号设置为四号（14磅）", "四号（14磅）"),
      all_of([(f"paragraphs[{n}].list.label", label) for n, label in zip((2, 3), CHINESE_LABELS)], 40, "自动编号样式",
             "两条须知设置编号样式“一、二、”", "自动编号：一、二、")]),
]

# --- Question 18: Dong choral songs ---------------------------------------------------------------------------

Q018_ITEMS = ["嘎所又被称为声音大歌，以模拟鸟鸣虫叫、高山流水等自然之音为主。",
              "嘎嘛被称柔声大歌，曲调柔和，多用于青年男女倾诉爱慕之情。",
              "嘎想又称伦理大歌，以说唱的方式劝诫人们尊老爱幼、和睦相处。",
              "嘎吉又叫叙事大歌，用于讲述侗族的历史故事和民间传说。"]


def q018_document(done):
    intro = {"font": "宋体"} if done >= 1 else {}
    intro["size_pt"] = 12 if done >= 2 else None
    blocks = [paragraph("侗族大歌" if done >= 1 else "标题", style="2" if done >= 3 else None),
              paragraph("侗族大歌是一种多声部、无指挥、无伴奏的民间合唱形式。", **intro)]
    for number, text in enumerate(Q018_ITEMS):
        props = {"font": "楷体", "num_id": 1, "first_line_chars": 2} if done >= 4 else {}
        if done >= 4 and number in (0, 3):
            props["size_pt"] = 12
        blocks.append(paragraph(text, **props))
    style_xml = wordml.styles(227, "center") if done >= 3 else wordml.styles()
    return wordml.document(blocks, styles_xml=style_xml,
                           numbering_xml=wordml.numbering("decimal", "%1．") if done >= 4 else None)


DECIMAL_LABELS = ["1．", "2．", "3．", "4．"]

Q018_STEPS = [
    ("标题文字改为“侗族大歌”，导语字体设为宋体",
     [ooxml("paragraphs[0].text", "侗族大歌", 30, "标题文字", "标题文字设置为“侗族大歌”", "侗族大歌"),
      ooxml("paragraphs[1].runs[0].font_name", "宋体", 30, "字体", "导语字体设置为“宋体”", "宋体")]),
    ("导语字号设为小四（12磅）",
     [ooxml("paragraphs[1].runs[0].font_size_pt", 12, 40, "字号", "导语字号设置为小四（12磅）", "小四（12磅）")]),
    # 0.4 cm is 11.34 pt; a program stores it in twentieths of a point (227, 11.35 pt): 11.3 to 11.4 pt count.
    ("标题应用“标题1”样式，该样式居中、字符间距加宽0.4厘米",
     [ooxml("paragraphs[0].style.heading_level", 1, 15, "段落样式", "标题“侗族大歌”应用“标题1”样式", "标题1"),
      ooxml("paragraphs[0].style.character_spacing_pt", [11.3, 11.4], 15, "字符间距", "标题1样式字符间距加宽0.4厘米",
            "11.3–11.4磅（0.4厘米）", "range"),
      ooxml("paragraphs[0].style.alignment", "center", 15, "段落对齐", "标题1样式居中对齐", "居中")]),
    ("四种大歌设为楷体，第1、4种字号小四（12磅），编号样式“1．2．3．4．”，首行缩进2字符",
     [ooxml(f"paragraphs[{n}].runs[0].font_name", "楷体", 10, "字体", f"第{n - 1}种大歌字体设置为“楷体”", "楷体")
      for n in range(2, 6)]
     + [ooxml("paragraphs[2].runs[0].font_size_pt", 12, 10, "字号", "第1种大歌字号设置为小四（12磅）", "小四（12磅）"),
        ooxml("paragraphs[5].runs[0].font_size_pt", 12, 10, "字号", "第4种大歌字号设置为小四（12磅）", "小四（12磅）"),
        all_of([(f"paragraphs[{n}].list.label", label) for n, label in zip(range(2, 6), DECIMAL_LABELS)]
               + [(f"paragraphs[{n}].first_line_chars", 2, "equals", 0.01) for n in range(2, 6)], 45, "自动编号样式",
               "四种大歌设置编号样式“1．2．3．4．”并首行缩进2字符", "自动编号：1．2．3．4．；首行缩进2字符")]),
]

# --- Question 20: four famous mountains -----------------------------------------------------------------------

HEADINGS = ["庐山", "龙虎山", "黄山", "九华山"]
BODIES = ["中国四大名山分别是庐山、龙虎山、黄山和九华山，各有千秋。",
          "又名匡山，位于江西省九江市，以“雄、奇、险、秀”闻名于世。",
          "位于江西省鹰潭市，是道教的发祥地之一，丹霞地貌十分典型。",
          "古称黟山，位于安徽省黄山市，以奇松、怪石、云海、温泉著称。",
          "古称陵阳山，位于安徽省池州市，是地藏菩萨的道场。"]
VISITORS = [("庐山", [1200, 650, 980, 1100]), ("龙虎山", [800, 420, 560, 700]), ("黄山", [350, 170, 230, 280]),
            ("九华山", [1000, 520, 780, 900])]
CAPTION = "2019年至2022年中国四大名山的旅游人数统计（万人次）"
COLUMN_WIDTHS = [3.0, 2.2, 2.2, 2.2, 2.2, 2.5]


def q020_table(done):
    years = ["名山", "2019年", "2020年", "2021年", "2022年"]
    if done < 4:
        return wordml.table([years] + [[name] + [str(v) for v in values] for name, values in VISITORS])
    rows = [years + ["合计"]] + [[name] + [str(v) for v in values] + [str(sum(values))] for name, values in VISITORS]
    sums = [sum(values[i] for _, values in VISITORS) for i in range(4)]
    rows.append(["合计"] + [str(v) for v in sums] + [str(sum(sums))])
    return wordml.table(rows, widths_cm=COLUMN_WIDTHS, align="center")


def q020_document(done):
    blocks = [paragraph("中国四大名山", align="center", **({"font": "黑体", "size_pt": 22} if done >= 2 else {}))]
    for heading, body in zip([None] + HEADINGS, BODIES):
        if heading:
            blocks.append(paragraph(heading, bold=done >= 3))
        blocks.append(paragraph(body, first_line_chars=2 if done >= 3 else None))
    if done >= 4:
        blocks.append(paragraph(CAPTION, align="center"))
    blocks.append(q020_table(done))
    if done >= 6:
        blocks.append(wordml.text_box("中国四大名山", 12, 2, "roundRect", 1.5, "华文行楷", 26, "C00000"))
    parts = {"header_xml": wordml.header_part("中国四大名山"), "footer_xml": wordml.page_number_footer()} if done >= 5 else {}
    return wordml.document(blocks, margin_cm=2.5 if done >= 1 else 2.54, **parts)


def q020_table_rules():
    rows = [VISITORS[r][1] for r in range(4)]
    sums = [sum(values[i] for values in rows) for i in range(4)]
    cell = [reference(f"table.cell{r + 1}_5", str(sum(values)), 3, "表格计算", f"“{VISITORS[r][0]}”行的合计",
                      f"等于：{sum(values)}") for r, values in enumerate(rows)]
    totals = [reference(f"table.cell5_{c}", str(sums[c - 1]), 5, "表格计算", f"合计行第{c + 1}列的合计",
                        f"等于：{sums[c - 1]}") for c in (4, 3, 2, 1)]
    return ([reference("caption.exists", True, 3, "题注", "表格上方插入题注", f"包含：{CAPTION.split('（')[0]}")] + cell
            + [reference("table.alignment", "center", 5, "表格对齐", "表格居中对齐", "居中"),
               reference("table.column0_cm", 3.0, 5, "列宽", "表格第1列列宽", "等于：3厘米", 0.01),
               reference("table.middle_columns_cm", 2.2, 5, "列宽", "表格第2至5列列宽", "等于：2.2厘米", 0.01),
               reference("table.column5_cm", 2.5, 5, "列宽", "表格第6列列宽", "等于：2.5厘米", 0.01)]
            + totals)


def q020_shape_rules():
    checks = [("shape.geometry", "roundRect", "形状", "插入圆角矩形文本框", "圆角矩形", None),
              ("shape.width_cm", 12, "形状大小", "文本框宽度", "等于：12厘米", 0.01),
              ("shape.height_cm", 2, "形状大小", "文本框高度", "等于：2厘米", 0.01),
              ("shape.title", True, "文本框文字", "文本框中输入“中国四大名山”", "中国四大名山", None),
              ("shape.font_name", "华文行楷", "字体", "文本框文字字体", "华文行楷", None),
              ("shape.font_size_pt", 26, "字号", "文本框文字字号", "等于：26磅（一号）", None),
              ("shape.bold", True, "加粗", "文本框文字加粗", "加粗", None),
              ("shape.text_color", "C00000", "字体颜色", "文本框文字颜色", "深红（C00000）", None),
              ("shape.alignment", "center", "段落对齐", "文本框文字居中", "居中", None),
              ("shape.stroke_solid", True, "形状轮廓", "文本框轮廓为实线", "实线", None),
              ("shape.stroke_width_pt", 1.5, "形状轮廓", "文本框轮廓粗细", "等于：1.5磅", 0.01),
              ("shape.stroke_accent1_dark25", True, "形状轮廓", "文本框轮廓颜色", "蓝色，个性色1，深色25%", None),
              ("shape.page_centered", True, "形状位置", "文本框相对页面水平居中", "居中", None)]
    return [reference(prop, expected, 5, point, requirement, standard, tolerance)
            for prop, expected, point, requirement, standard, tolerance in checks]


Q020_STEPS = [
    ("上、下页边距设为2.5厘米", [reference("page.margin_top_cm", 2.5, 20, "页边距", "上边距", "等于：2.5厘米", 0.01),
             reference("page.margin_bottom_cm", 2.5, 20, "页边距", "下边距", "等于：2.5厘米", 0.01)]),
    ("标题设为黑体、二号（22磅）", [reference("title.font_name", "黑体", 20, "字体", "标题字体", "黑体"),
            reference("title.font_size_pt", 22, 20, "字号", "标题字号", "等于：22磅（二号）")]),
    ("四个小标题加粗，正文首行缩进2字符", [reference("headings.bold", True, 15, "加粗", "四个小标题加粗", "加粗"),
                reference("body.first_line_chars", 2, 15, "首行缩进", "正文首行缩进", "等于：2字符")]),
    ("表格上方插入题注“%s”，表格居中，第1列宽3厘米、第2至5列宽2.2厘米、第6列宽2.5厘米，计算各行和各列的合计" % CAPTION, q020_table_rules()),
    ("页眉输入“中国四大名山”，页脚插入“第X页 共Y页”格式的页码", [reference("header.title", True, 10, "页眉", "页眉文字为“中国四大名山”", "中国四大名山"),
              reference("footer.page_format", True, 10, "页脚", "页脚页码格式“第X页 共Y页”", "第X页 共Y页")]),
    ("插入12×2厘米的圆角矩形文本框，输入“中国四大名山”，设为华文行楷、26磅、加粗、深红色、居中，轮廓为1.5磅实线（蓝色，个性色1，深色25%），相对页面水平居中", q020_shape_rules()),
]

# ordinal → (title, source internal id, steps, document writer, practice steps as lists of step numbers)
REVIEWED = {
    14: ("考生须知", 7232, Q014_STEPS, q014_document, [[1, 2], [3, 4]]),
    18: ("侗族大歌", 35083, Q018_STEPS, q018_document, [[1, 2], [3, 4]]),
    20: ("中国四大名山", 36759, Q020_STEPS, q020_document, [[1, 2, 3], [4], [5, 6]]),
}
