"""Subject 67's level-2 WPS operation bank: 15 document, 15 spreadsheet and 15 presentation questions, each a task
of its own on its own material. A question is three (presentations: two or three) operations in the exam's
words, each naming the values it sets; the operations make the prompt, the rules that check exactly those values,
and the full answer, which the writers of demo_content/ooxml.py write beside the material."""

import hashlib
import os
import shutil

from demo_content.choice_common import sittings
from demo_content.common import ROOT, write_bytes, write_image, write_json
from demo_content.ooxml import pptx, styled_workbook, word_document

LEVEL2_ROOT = "assets/wps_office_level2"
# The material's page: A4 with the word processor's usual margins (2.54 cm above and below, 3.17 cm at the sides),
# which no question asks for.
A4 = {"width": 21.0, "height": 29.7, "margins": (2.54, 2.54, 3.17, 3.17)}


def shares(total, count):
    """`total` units in `count` whole shares, the larger ones first."""
    return [total // count + (1 if i < total % count else 0) for i in range(count)]


# ------------------------------------------------------------------------------------------------- documents

DOCUMENTS = [
    ("信息技术的发展", ["信息技术经历了从电子管到集成电路的几次飞跃，每一次都让计算更快、更便宜。",
                    "今天，移动互联网、云计算和人工智能正把信息技术带进生活的方方面面。",
                    "了解信息技术的发展历程，有助于我们把握未来的方向。"]),
    ("数据的存储与管理", ["数据是信息社会的重要资源，如何存储和管理数据关系到信息的安全与效率。",
                      "从磁带、硬盘到固态存储和云存储，存储介质不断变化，容量不断增长。",
                      "数据库技术让大量数据能够被有序地组织、快速地查询。"]),
    ("网络安全常识", ["网络让信息交流更加便捷，也带来了病毒、诈骗和隐私泄露等风险。",
                  "设置强密码、及时更新系统和谨慎点击陌生链接是保护自己的基本做法。",
                  "遇到可疑信息时，应当通过官方渠道核实，不要轻易转账。"]),
    ("人工智能简介", ["人工智能研究如何让机器表现出学习、推理和感知等智能行为。",
                  "机器学习从数据中学习规律，深度学习用多层神经网络完成复杂任务。",
                  "人工智能已经应用于语音识别、图像识别和智能客服等领域。"]),
    ("云计算概述", ["云计算把计算、存储和软件作为服务，通过网络按需提供给用户。",
                 "用户不必购买和维护大量硬件，只需按使用量付费。",
                 "云计算的服务模式通常分为基础设施、平台和软件三类。"]),
    ("物联网应用", ["物联网通过传感器和网络把各种物体连接起来，实现智能识别和管理。",
                 "智能家居、智慧农业和智能物流都是物联网的典型应用。",
                 "随着设备越来越多，物联网的数据安全也越来越重要。"]),
    ("大数据分析", ["大数据具有数据量大、类型多、增长快和价值密度低等特点。",
                 "通过采集、清洗、分析和可视化，可以从海量数据中发现有用的规律。",
                 "大数据分析已经广泛用于商业决策、城市管理和科学研究。"]),
    ("数字图书馆", ["数字图书馆把图书、期刊和资料数字化，读者可以随时随地在线阅读。",
                 "检索系统帮助读者在海量文献中快速找到需要的内容。",
                 "数字图书馆还需要注意版权保护和长期保存的问题。"]),
    ("在线教育", ["在线教育打破了时间和空间的限制，让更多人获得优质的学习资源。",
               "直播课堂、录播课程和在线测验是常见的学习形式。",
               "自主学习能力和良好的学习习惯是在线学习取得成效的关键。"]),
    ("智慧城市", ["智慧城市利用信息技术提升城市管理和公共服务的水平。",
               "智能交通、智慧政务和环境监测让城市运行更加高效。",
               "建设智慧城市需要统筹规划，也要保护市民的个人信息。"]),
    ("电子政务", ["电子政务把政府的管理和服务搬到网上，让群众办事更方便。",
               "许多事项已经可以在线申请、在线查询和在线办理。",
               "推进电子政务还需要加强数据共享和信息安全保障。"]),
    ("移动办公", ["移动办公让人们可以用手机和平板电脑随时随地处理工作。",
               "在线文档、视频会议和即时通信工具是移动办公的主要手段。",
               "使用移动办公时要注意公司数据的安全和个人隐私的保护。"]),
    ("开源软件", ["开源软件公开源代码，任何人都可以按照许可证使用、修改和分发。",
               "许多操作系统、数据库和开发工具都是开源软件。",
               "参与开源社区是学习编程和交流技术的好途径。"]),
    ("数字媒体", ["数字媒体包括文字、图像、音频和视频等以数字形式存储和传播的内容。",
               "短视频、网络直播和数字出版改变了人们获取信息的方式。",
               "制作数字媒体作品时要尊重他人的著作权。"]),
    ("绿色计算", ["绿色计算追求在满足计算需求的同时降低能耗和对环境的影响。",
               "提高数据中心能效、使用清洁能源是绿色计算的重要方向。",
               "每个人关闭不用的设备、合理设置节能模式，也是在践行绿色计算。"]),
]

FONT_SIZE_NAMES = {42: "初号", 36: "小初", 26: "一号", 24: "小一", 22: "二号", 18: "小二", 16: "三号", 15: "小三",
                   14: "四号", 12: "小四"}
BODY_SIZE = 21  # half-points: the material's body text is 10.5 磅 (五号), so 2 characters are 420 twips
ALIGNMENTS = {"居中": "center", "右对齐": "right", "两端对齐": "both"}


def word_rule(selector, expected, point, requirement, shown, **more):
    return dict({"engine": "ooxml", "selector": selector, "expected": expected, "knowledge_point": point,
                 "requirement": requirement, "standard_answer": shown}, **more)


def body_rules(key, expected, point, requirement, shown, **more):
    return [word_rule("paragraphs[%d].%s" % (index, key), expected, point, "正文第%d段%s" % (index, requirement), shown,
                      **more) for index in range(1, 4)]


# Each operation: (prompt text, its rules, and how it changes the answer: a function of the answer state).
def title_font(font, points, bold=False):
    size = FONT_SIZE_NAMES[points]
    text = "将标题段文字设置为%s、%s（%d磅）%s" % (font, size, points, "、加粗" if bold else "")
    rules = [word_rule("paragraphs[0].runs[0].font_name", font, "字体", "标题段文字设置为" + font, font),
             word_rule("paragraphs[0].runs[0].font_size_pt", points, "字号", "标题段文字设置为%s（%d磅）" % (size, points),
                       "%s（%d磅）" % (size, points))]
    if bold:
        rules.append(word_rule("paragraphs[0].runs[0].bold", True, "加粗", "标题段文字设置为加粗", "加粗"))
    return text, rules, lambda a: a["title"].update(font=font, size=points * 2, **({"bold": True} if bold else {}))


def title_align(word):
    return ("将标题段设置为%s" % (word if word != "居中" else "居中对齐"),
            [word_rule("paragraphs[0].alignment", ALIGNMENTS[word], "段落对齐", "标题段" + word, word)],
            lambda a: a["title"].update(align=ALIGNMENTS[word]))


def title_color(name, hex_value):
    return ("将标题段文字颜色设置为%s（%s）" % (name, hex_value),
            [word_rule("paragraphs[0].runs[0].color", hex_value, "字体颜色", "标题段文字颜色设置为" + name,
                       "%s（%s）" % (name, hex_value))],
            lambda a: a["title"].update(color=hex_value))


def title_spacing(points):
    return ("将标题段文字的字符间距加宽%d磅" % points,
            [word_rule("paragraphs[0].runs[0].spacing_twips", points * 20, "字符间距", "标题段字符间距加宽%d磅" % points,
                       "加宽%d磅" % points, tolerance=2)],
            lambda a: a["title"].update(spacing=points * 20))


def title_text(text):
    return ("将标题文字改为“%s”" % text,
            [word_rule("paragraphs[0].text", text, "文字编辑", "标题文字改为“%s”" % text, text)],
            lambda a: a.update(title_text=text))


def body_indent():
    return ("将正文各段设置为首行缩进2字符",
            body_rules("first_line_twips", 420, "首行缩进", "首行缩进2字符", "2字符", tolerance=10),
            lambda a: a["body"].update(first_line=420))


def body_spacing(before, after):
    return ("将正文各段的段前间距设置为%d磅、段后间距设置为%d磅" % (before, after),
            body_rules("space_before_pt", before, "段前间距", "段前间距%d磅" % before, "%d磅" % before, tolerance=0.3)
            + body_rules("space_after_pt", after, "段后间距", "段后间距%d磅" % after, "%d磅" % after, tolerance=0.3),
            lambda a: a["body"].update(before=before, after=after))


def body_line(points):
    return ("将正文各段的行距设置为固定值%d磅" % points,
            body_rules("line_twips", points * 20, "行距", "行距为固定值%d磅" % points, "固定值%d磅" % points, tolerance=5),
            lambda a: a["body"].update(line=points))


def body_font(font):
    return ("将正文各段文字设置为%s" % font,
            body_rules("runs[0].font_name", font, "字体", "文字设置为" + font, font),
            lambda a: a["body"].update(font=font))


def body_align(word):
    return ("将正文各段设置为%s" % word,
            body_rules("alignment", ALIGNMENTS[word], "段落对齐", word, word),
            lambda a: a["body"].update(align=ALIGNMENTS[word]))


def paragraph_style(index):
    return ("将正文第%d段文字设置为倾斜" % index,
            [word_rule("paragraphs[%d].runs[0].italic" % index, True, "倾斜", "正文第%d段文字设置为倾斜" % index, "倾斜")],
            lambda a: a["single"].setdefault(index, {}).update(italic=True))


def landscape():
    return ("将纸张方向设置为横向",
            [word_rule("sections[0].orientation", "landscape", "纸张方向", "纸张方向设置为横向", "横向")],
            lambda a: a["page"].update(orientation="landscape"))


def margins(top_bottom, left_right):
    keys = [("margin_top_cm", "上", top_bottom), ("margin_bottom_cm", "下", top_bottom),
            ("margin_left_cm", "左", left_right), ("margin_right_cm", "右", left_right)]
    return ("将页面的上、下页边距设置为%g厘米，左、右页边距设置为%g厘米" % (top_bottom, left_right),
            [word_rule("sections[0].%s" % key, value, "页边距", "%s页边距%g厘米" % (side, value), "%g厘米" % value,
                       tolerance=0.02) for key, side, value in keys],
            lambda a: a["page"].update(margins=(top_bottom, top_bottom, left_right, left_right)))


def header(text):
    return ("为文档添加页眉，页眉文字为“%s”" % text,
            [word_rule("headers[0].text", text, "页眉", "页眉文字为“%s”" % text, text, operator="contains")],
            lambda a: a.update(header=text))


def table(rows, columns):
    return ("在文档末尾插入一个%d行%d列的表格" % (rows, columns),
            [word_rule("tables[0].row_count", rows, "插入表格", "表格有%d行" % rows, "%d行" % rows),
             word_rule("tables[0].column_count", columns, "插入表格", "表格有%d列" % columns, "%d列" % columns)],
            lambda a: a.update(table=(rows, columns)))


DOCUMENT_PLANS = [
    [title_font("黑体", 22, bold=True), title_align("居中"), body_indent()],
    [title_font("楷体", 24), title_color("红色", "FF0000"), body_spacing(6, 6)],
    [title_text("存储技术与数据管理"), title_align("居中"), landscape()],
    [title_font("隶书", 26), body_line(20), header("信息技术简报")],
    [title_color("蓝色", "0070C0"), title_spacing(2), body_align("两端对齐")],
    [body_font("仿宋"), body_indent(), margins(2.5, 3)],
    [title_font("微软雅黑", 18, bold=True), paragraph_style(2), table(3, 4)],
    [title_align("右对齐"), body_spacing(12, 6), header("物联网专题")],
    [landscape(), margins(2, 2), title_font("宋体", 16, bold=True)],
    [title_text("数字图书馆建设"), body_line(18), table(4, 3)],
    [title_color("深红", "C00000"), body_indent(), margins(3, 2.5)],
    [title_spacing(3), body_font("楷体"), header("智慧城市周刊")],
    [body_align("两端对齐"), paragraph_style(1), title_font("黑体", 24, bold=True)],
    [table(2, 5), title_align("居中"), body_spacing(6, 12)],
    [header("绿色计算倡议"), landscape(), body_line(22)],
]


def document_file(topic, body, changes=()):
    state = {"title": {}, "body": {"size": BODY_SIZE}, "single": {}, "page": dict(A4), "header": None,
             "table": None, "title_text": topic}
    for change in changes:
        change(state)
    if state["page"].get("orientation") == "landscape":
        state["page"]["width"], state["page"]["height"] = A4["height"], A4["width"]
    paragraphs = [(state["title_text"], state["title"])]
    for index, text in enumerate(body, 1):
        paragraphs.append((text, dict(state["body"], **state["single"].get(index, {}))))
    return word_document(paragraphs, page=state["page"], header=state["header"], table=state["table"])


def level2_word(ordinal):
    topic, body = DOCUMENTS[ordinal - 1]
    plan = DOCUMENT_PLANS[ordinal - 1]
    folder = f"{LEVEL2_ROOT}/word/Q{ordinal:03d}"
    write_bytes(f"{folder}/materials/WPS.docx", document_file(topic, body))
    write_bytes(f"{folder}/answer/WPS.docx", document_file(topic, body, [change for _, _, change in plan]))
    prompt = ("打开考生文件夹下的文档 WPS.docx（主题：%s），按下列要求完成操作并保存：\n" % topic
              + "\n".join("（%d）%s%s" % (n, text, "。" if n == len(plan) else "；")
                          for n, (text, _, _) in enumerate(plan, 1)))
    question = level2_question("word", ordinal, "WPSWORD-Q", 300, "candidate_document", "WPS.docx", prompt,
                               sorted({rule["knowledge_point"] for _, rules, _ in plan for rule in rules}))
    question["scoring_rules"] = []
    for _, rules, _ in plan:
        for rule, units in zip(rules, shares(100, len(rules))):
            question["scoring_rules"].append(
                dict({"id": "Q%03d-R%02d" % (ordinal, len(question["scoring_rules"]) + 1)}, score_units=units, **rule))
    return question


# ------------------------------------------------------------------------------------------------ spreadsheets

# (title, headers, rows): the first column names the row, the others are numbers.
SHEETS = [
    ("期中考试成绩表", ["姓名", "语文", "数学", "英语", "物理"],
     [["张明", 86, 92, 78, 88], ["李华", 75, 88, 91, 69], ["王芳", 93, 85, 89, 95], ["赵磊", 68, 74, 80, 72],
      ["陈静", 90, 95, 87, 91], ["刘洋", 82, 79, 85, 77]]),
    ("第一季度销售表", ["门店", "一月", "二月", "三月"],
     [["东城店", 120, 135, 150], ["西城店", 98, 110, 105], ["南城店", 143, 128, 160], ["北城店", 87, 95, 102],
      ["开发区店", 156, 149, 171], ["高新区店", 110, 118, 125]]),
    ("员工工资表", ["姓名", "基本工资", "绩效", "补贴"],
     [["孙伟", 4500, 1200, 300], ["周敏", 5200, 900, 300], ["吴强", 4800, 1500, 500], ["郑丽", 6000, 800, 300],
      ["冯刚", 5500, 1100, 400], ["褚红", 4700, 1300, 300]]),
    ("图书库存表", ["书名", "单价", "数量"],
     [["计算机基础", 35.5, 120], ["程序设计", 42.0, 80], ["数据结构", 38.5, 95], ["网络技术", 45.0, 60],
      ["数据库原理", 39.8, 75], ["人工智能导论", 52.0, 50]]),
    ("家庭月支出表", ["月份", "餐饮", "交通", "通讯", "娱乐"],
     [["一月", 1850, 320, 150, 400], ["二月", 2100, 280, 150, 650], ["三月", 1760, 300, 158, 380],
      ["四月", 1900, 350, 150, 420], ["五月", 2020, 310, 162, 500], ["六月", 1880, 290, 150, 460]]),
    ("运动会得分表", ["班级", "田赛", "径赛", "团体"],
     [["一班", 45, 62, 30], ["二班", 38, 70, 25], ["三班", 52, 48, 35], ["四班", 41, 55, 28], ["五班", 47, 66, 32],
      ["六班", 36, 59, 27]]),
    ("产品质检表", ["批次", "抽检数", "合格数", "返修数"],
     [["A01", 200, 192, 5], ["A02", 180, 171, 6], ["A03", 220, 213, 4], ["A04", 160, 150, 7], ["A05", 240, 236, 3],
      ["A06", 210, 199, 8]]),
    ("气温记录表", ["城市", "上旬", "中旬", "下旬"],
     [["北京", 12.5, 15.2, 18.6], ["上海", 16.8, 18.4, 21.0], ["广州", 22.3, 24.1, 25.6], ["成都", 15.4, 17.9, 20.2],
      ["哈尔滨", 3.6, 7.8, 11.5], ["西安", 13.1, 16.0, 19.4]]),
    ("社团活动统计表", ["社团", "春季", "夏季", "秋季", "冬季"],
     [["书法社", 12, 8, 15, 10], ["摄影社", 18, 22, 20, 9], ["合唱团", 25, 14, 28, 30], ["机器人社", 16, 20, 18, 17],
      ["话剧社", 9, 12, 14, 11], ["围棋社", 11, 10, 13, 15]]),
    ("办公用品采购表", ["用品", "单价", "数量"],
     [["签字笔", 2.5, 200], ["笔记本", 6.8, 150], ["文件夹", 4.2, 120], ["订书机", 18.0, 30], ["便利贴", 3.5, 180],
      ["计算器", 45.0, 20]]),
    ("图书借阅统计表", ["类别", "一年级", "二年级", "三年级"],
     [["文学", 320, 280, 260], ["历史", 150, 170, 190], ["科技", 210, 240, 300], ["艺术", 90, 110, 85],
      ["外语", 180, 160, 200], ["哲学", 60, 75, 95]]),
    ("水电费统计表", ["月份", "水费", "电费", "燃气费"],
     [["七月", 68.5, 210.4, 45.0], ["八月", 72.0, 256.8, 42.5], ["九月", 60.5, 180.2, 48.0], ["十月", 55.0, 150.6, 52.5],
      ["十一月", 52.5, 140.0, 66.0], ["十二月", 58.0, 165.3, 80.5]]),
    ("竞赛评分表", ["选手", "评委一", "评委二", "评委三", "评委四"],
     [["选手甲", 8.5, 9.0, 8.8, 9.2], ["选手乙", 9.1, 8.7, 9.3, 8.9], ["选手丙", 7.9, 8.4, 8.1, 8.6],
      ["选手丁", 9.4, 9.2, 9.0, 9.5], ["选手戊", 8.2, 8.0, 8.7, 8.3], ["选手己", 8.8, 9.1, 8.6, 9.0]]),
    ("农产品产量表", ["作物", "2023年", "2024年", "2025年"],
     [["小麦", 520, 548, 566], ["玉米", 610, 632, 651], ["水稻", 700, 715, 742], ["大豆", 180, 176, 195],
      ["油菜", 150, 162, 170], ["花生", 210, 205, 226]]),
    ("网络流量统计表", ["部门", "上午", "下午", "晚上"],
     [["研发部", 35.2, 48.6, 12.4], ["市场部", 18.5, 25.3, 6.1], ["财务部", 8.2, 10.5, 1.3], ["人事部", 6.8, 9.4, 0.9],
      ["客服部", 22.4, 30.1, 15.8], ["行政部", 10.6, 12.2, 2.7]]),
]

FIRST_ROW, LAST_ROW = 3, 8  # data rows under the title (row 1) and the headers (row 2)


def column_letter(index):
    return "ABCDEFGHIJ"[index]


def cell_rule(selector, operator, expected, point, requirement, shown):
    return {"selector": selector, "operator": operator, "expected": expected, "knowledge_point": point,
            "requirement": requirement, "standard_answer": shown}


def cell(ref, key):
    return 'sheets["Sheet1"].cells["%s"].%s' % (ref, key)


def merge_title(width):
    last = column_letter(width - 1)
    return ("将 A1:%s1 单元格合并" % last,
            [cell_rule('sheets["Sheet1"].merged_cells', "contains", "A1:%s1" % last, "合并单元格",
                       "A1:%s1 单元格合并" % last, "A1:%s1" % last)],
            lambda a: a["merges"].append("A1:%s1" % last))


def row_function(function, label, first, last, target):
    rules = [cell_rule(cell("%s%d" % (target, row), "formula"), "formula_equals",
                       "=%s(%s%d:%s%d)" % (function, first, row, last, row), "函数",
                       "在 %s%d 用 %s 函数计算%s" % (target, row, function, label),
                       "=%s(%s%d:%s%d)" % (function, first, row, last, row)) for row in range(FIRST_ROW, LAST_ROW + 1)]

    def change(a):
        a["extra"][(target, 2)] = label
        for row in range(FIRST_ROW, LAST_ROW + 1):
            a["formulas"][(target, row)] = ("%s(%s%d:%s%d)" % (function, first, row, last, row))
    return ("在 %s%d:%s%d 单元格中用 %s 函数计算各行 %s 列至 %s 列的%s" % (target, FIRST_ROW, target, LAST_ROW, function, first,
                                                             last, label), rules, change)


def header_text(ref, text):
    return ("在 %s 单元格输入“%s”" % (ref, text),
            [cell_rule(cell(ref, "value"), "equals", text, "输入数据", "在 %s 单元格输入“%s”" % (ref, text), text)],
            lambda a: a["extra"].__setitem__((ref[0], int(ref[1:])), text))


def column_function(ref, function, column, label):
    area = "%s%d:%s%d" % (column, FIRST_ROW, column, LAST_ROW)
    return ("在 %s 单元格中用 %s 函数计算 %s 的%s" % (ref, function, area, label),
            [cell_rule(cell(ref, "formula"), "formula_equals", "=%s(%s)" % (function, area), "函数",
                       "在 %s 用 %s 函数计算 %s 的%s" % (ref, function, area, label), "=%s(%s)" % (function, area))],
            lambda a: a["formulas"].__setitem__((ref[0], int(ref[1:])), "%s(%s)" % (function, area)))


def bold_headers(width):
    last = column_letter(width - 1)
    refs = ["%s2" % column_letter(i) for i in range(width)]
    return ("将 A2:%s2 单元格的文字设置为加粗" % last,
            [cell_rule(cell(ref, "style.font.bold"), "equals", True, "字体", "%s 单元格文字加粗" % ref, "加粗")
             for ref in refs],
            lambda a: [a["styles"].setdefault(ref, {}).update(bold=True) for ref in refs])


def decimals(column, places):
    refs = ["%s%d" % (column, row) for row in range(FIRST_ROW, LAST_ROW + 1)]
    code = "0." + "0" * places
    return ("将 %s%d:%s%d 单元格的数字格式设置为数值、保留%d位小数" % (column, FIRST_ROW, column, LAST_ROW, places),
            [cell_rule(cell(ref, "style.number_format.decimal_places"), "equals", places, "数字格式",
                       "%s 单元格保留%d位小数" % (ref, places), "保留%d位小数" % places) for ref in refs],
            lambda a: [a["styles"].setdefault(ref, {}).update(format=code) for ref in refs])


def sheet_plan(ordinal):
    """The operations of spreadsheet question `ordinal` over its table."""
    title, headers, rows = SHEETS[ordinal - 1]
    width = len(headers)
    last_number = column_letter(width - 1)
    total = column_letter(width)
    plans = {
        1: [merge_title(width + 1), row_function("SUM", "总分", "B", last_number, total), bold_headers(width)],
        2: [row_function("SUM", "季度合计", "B", last_number, total), column_function("B9", "AVERAGE", "B", "平均值"),
            merge_title(width + 1)],
        3: [header_text(total + "2", "应发工资"), row_function("SUM", "应发工资", "B", last_number, total),
            decimals("B", 2)],
        4: [row_function("PRODUCT", "金额", "B", "C", "D"), column_function("D9", "SUM", "D", "合计"),
            bold_headers(width)],
        5: [row_function("SUM", "月合计", "B", last_number, total), merge_title(width + 1),
            column_function("F9", "MAX", "F", "最大值")],
        6: [bold_headers(width), row_function("SUM", "总分", "B", last_number, total),
            column_function("E9", "AVERAGE", "E", "平均值")],
        7: [row_function("SUM", "检验合计", "C", "D", total), merge_title(width + 1), decimals(total, 1)],
        8: [row_function("AVERAGE", "平均气温", "B", last_number, total), decimals(total, 1), merge_title(width + 1)],
        9: [row_function("SUM", "全年次数", "B", last_number, total), column_function("F9", "MIN", "F", "最小值"),
            bold_headers(width)],
        10: [row_function("PRODUCT", "金额", "B", "C", "D"), decimals("D", 2), merge_title(width + 1)],
        11: [row_function("MAX", "最多借阅", "B", last_number, total), column_function("B9", "SUM", "B", "合计"),
             header_text("A9", "合计")],
        12: [row_function("SUM", "月合计", "B", last_number, total), decimals(total, 1),
             column_function("E9", "AVERAGE", "E", "平均值")],
        13: [row_function("AVERAGE", "平均分", "B", last_number, total), decimals(total, 2), bold_headers(width)],
        14: [row_function("MAX", "最高产量", "B", last_number, total), merge_title(width + 1),
             column_function("C9", "SUM", "C", "合计")],
        15: [row_function("SUM", "全天流量", "B", last_number, total), column_function("E9", "MAX", "E", "最大值"),
             decimals(total, 1)],
    }
    return title, headers, rows, plans[ordinal]


def sheet_file(title, headers, rows, changes=()):
    state = {"merges": [], "extra": {}, "formulas": {}, "styles": {}}
    for change in changes:
        change(state)
    grid = [[title], list(headers)] + [list(row) for row in rows] + [[]]
    for (column, row), value in state["extra"].items():
        line = grid[row - 1]
        index = "ABCDEFGHIJ".index(column)
        line.extend([None] * (index + 1 - len(line)))
        line[index] = value
    for (column, row), formula in state["formulas"].items():
        line = grid[row - 1]
        index = "ABCDEFGHIJ".index(column)
        line.extend([None] * (index + 1 - len(line)))
        line[index] = ("=" + formula, formula_value(formula, grid))
    return styled_workbook(grid, merges=state["merges"], styles=state["styles"])


def formula_value(formula, grid):
    """The cached result of a SUM, AVERAGE, MAX, MIN or PRODUCT over a row or column range of `grid`."""
    name, area = formula.rstrip(")").split("(")
    first, last = area.split(":")
    columns = range("ABCDEFGHIJ".index(first[0]), "ABCDEFGHIJ".index(last[0]) + 1)
    values = []
    for r in range(int(first[1:]), int(last[1:]) + 1):
        for c in columns:
            value = grid[r - 1][c] if c < len(grid[r - 1]) else None
            value = value[1] if isinstance(value, tuple) else value
            if isinstance(value, (int, float)):
                values.append(value)
    result = {"SUM": sum(values), "AVERAGE": sum(values) / len(values), "MAX": max(values), "MIN": min(values),
              "PRODUCT": values[0] * values[1] if len(values) == 2 else 0}[name]
    result = round(result, 10)
    return int(result) if float(result).is_integer() else result


def level2_spreadsheet(ordinal):
    title, headers, rows, plan = sheet_plan(ordinal)
    folder = f"{LEVEL2_ROOT}/spreadsheet/Q{ordinal:03d}"
    write_bytes(f"{folder}/materials/ET.xlsx", sheet_file(title, headers, rows))
    write_bytes(f"{folder}/answer/ET.xlsx", sheet_file(title, headers, rows, [change for _, _, change in plan]))
    prompt = ("打开考生文件夹下的工作簿 ET.xlsx（%s），按下列要求完成操作并保存：\n" % title
              + "\n".join("（%d）%s%s" % (n, text, "。" if n == len(plan) else "；") for n, (text, _, _) in enumerate(plan, 1)))
    question = level2_question("spreadsheet", ordinal, "WPSSHEET-Q", 300, "candidate_workbook", "ET.xlsx", prompt,
                               sorted({rule["knowledge_point"] for _, rules, _ in plan for rule in rules}))
    question["scoring_rules"] = []
    for _, rules, _ in plan:
        for rule, units in zip(rules, shares(100, len(rules))):
            number = len(question["scoring_rules"]) + 1
            question["scoring_rules"].append(dict({"id": "Q%03d-R%02d" % (ordinal, number), "source_ordinal": number},
                                                  score_units=units, **rule))
    return question


# ---------------------------------------------------------------------------------------------- presentations

TRANSITIONS = {"淡出": "fade", "推进": "push", "擦除": "wipe", "分割": "split", "溶解": "dissolve", "百叶窗": "blinds",
               "棋盘": "checker", "随机线条": "randomBar"}

PRESENTATIONS = [
    ("信息技术的发展", "从电子管到人工智能"), ("数据的存储与管理", "让数据有序可查"), ("网络安全常识", "守护我们的网络生活"),
    ("人工智能简介", "让机器学会思考"), ("云计算概述", "按需使用的计算资源"), ("物联网应用", "万物互联的世界"),
    ("大数据分析", "从数据中发现价值"), ("数字图书馆", "随时随地的阅读"), ("在线教育", "人人皆学、处处能学"),
    ("智慧城市", "更聪明的城市生活"), ("电子政务", "让数据多跑路"), ("移动办公", "随时随地高效工作"),
    ("开源软件", "共享与协作的力量"), ("数字媒体", "数字时代的表达"), ("绿色计算", "节能低碳的计算"),
]


def subtitle(text):
    return ("将第 1 张幻灯片的副标题改为“%s”" % text,
            [("text", {"slide": 1, "text": text}, text, "幻灯片文本", "将第 1 张幻灯片的副标题改为“%s”" % text)],
            lambda a: a["slides"][0][1].__setitem__(1, text))


def append_slide(number, title, body):
    return ("在末尾新增第 %d 张幻灯片并输入标题“%s”，在该幻灯片正文中输入“%s”" % (number, title, body),
            [("text", {"slide": number, "placeholder_type": "title"}, title, "新增幻灯片",
              "在末尾新增第 %d 张幻灯片，标题为“%s”" % (number, title)),
             ("text", {"slide": number, "text": body}, body, "幻灯片文本", "第 %d 张幻灯片的正文为“%s”" % (number, body))],
            lambda a: a["slides"].append(("content", [title, body])))


def insert_slide(after, title, body):
    return ("在第 %d 张幻灯片之后新增一张幻灯片，标题为“%s”，正文为“%s”" % (after, title, body),
            [("text", {"slide": after + 1, "placeholder_type": "title"}, title, "新增幻灯片",
              "在第 %d 张幻灯片之后新增幻灯片，标题为“%s”" % (after, title)),
             ("text", {"slide": after + 1, "text": body}, body, "幻灯片文本",
              "第 %d 张幻灯片的正文为“%s”" % (after + 1, body))],
            lambda a: a["slides"].insert(after, ("content", [title, body])))


def transition(number, effect):
    return ("为第 %d 张幻灯片设置“%s”切换效果" % (number, effect),
            [("transition", {"slide": number}, {"type": TRANSITIONS[effect]}, "切换效果",
              "为第 %d 张幻灯片设置“%s”切换效果" % (number, effect))],
            lambda a: a["transitions"].__setitem__(number, TRANSITIONS[effect]))


def presentation_plan(ordinal):
    topic, motto = PRESENTATIONS[ordinal - 1]
    return {
        1: [append_slide(3, topic + "总结", "谢谢观看"), transition(3, "淡出")],
        2: [subtitle(motto), transition(2, "推进")],
        3: [insert_slide(1, "安全提示", "不点陌生链接"), transition(2, "擦除"), subtitle(motto)],
        4: [append_slide(3, "应用领域", "语音、图像与客服"), transition(1, "分割")],
        5: [subtitle(motto), append_slide(3, "服务模式", "基础设施、平台与软件")],
        6: [transition(2, "溶解"), insert_slide(2, "典型应用", "智能家居与智慧农业")],
        7: [append_slide(3, "分析流程", "采集、清洗、分析与可视化"), transition(3, "百叶窗"), subtitle(motto)],
        8: [insert_slide(1, "馆藏资源", "图书、期刊与数据库"), transition(1, "棋盘")],
        9: [subtitle(motto), transition(1, "随机线条"), append_slide(3, "学习建议", "制订计划、坚持打卡")],
        10: [append_slide(3, "建设重点", "交通、政务与环境"), subtitle(motto)],
        11: [transition(2, "淡出"), subtitle(motto), insert_slide(2, "办事流程", "在线申请、在线办理")],
        12: [insert_slide(1, "常用工具", "在线文档与视频会议"), append_slide(4, "安全要求", "保护公司数据")],
        13: [subtitle(motto), transition(2, "百叶窗")],
        14: [append_slide(3, "版权提醒", "尊重原创作品"), transition(3, "推进"), transition(1, "溶解")],
        15: [insert_slide(2, "节能措施", "提高能效、使用清洁能源"), subtitle(motto), transition(3, "擦除")],
    }[ordinal]


def presentation_file(topic, changes=()):
    state = {"slides": [("title", [topic, "演示文稿练习"]), ("content", ["主要内容", "基本概念", "主要特点", "典型应用"])],
             "transitions": {}}
    for change in changes:
        change(state)
    return pptx(state["slides"], transitions=state["transitions"], placeholders=True, speed=None)


def level2_presentation(ordinal):
    topic, _ = PRESENTATIONS[ordinal - 1]
    plan = presentation_plan(ordinal)
    folder = f"{LEVEL2_ROOT}/presentation/Q{ordinal:03d}"
    write_bytes(f"{folder}/materials/WPP.pptx", presentation_file(topic))
    write_bytes(f"{folder}/answer/WPP.pptx", presentation_file(topic, [change for _, _, change in plan]))
    prompt = ("打开考生文件夹下的演示文稿 WPP.pptx（主题：%s），按下列要求完成操作并保存：\n" % topic
              + "\n".join("（%d）%s%s" % (n, text, "。" if n == len(plan) else "；") for n, (text, _, _) in enumerate(plan, 1)))
    question = level2_question("presentation", ordinal, "WPSPRESENT-Q", 200, "candidate_presentation", "WPP.pptx",
                               prompt, sorted({rule[3] for _, rules, _ in plan for rule in rules}))
    flat = [rule for _, rules, _ in plan for rule in rules]
    question["scoring_rules"] = [
        {"rule_id": "Q%03d-R%03d" % (ordinal, n), "clause_id": "C%03d" % n, "type": kind, "selector": selector,
         "expected": expected, "knowledge_point": point, "requirement": requirement, "score_units": units}
        for n, ((kind, selector, expected, point, requirement), units) in enumerate(zip(flat, shares(200, len(flat))), 1)]
    return question


# ------------------------------------------------------------------------------------------------------ bank

def level2_question(component, ordinal, prefix, score_units, field, candidate, prompt, knowledge):
    folder = f"{LEVEL2_ROOT}/{component}/Q{ordinal:03d}"
    image = f"{folder}/prompt_images/1.png"
    shade = (ordinal * 9) % 40
    write_image(image, (232 - shade, 240, 250), (200, 214 - shade, 236))
    with open(os.path.join(ROOT, image), "rb") as handle:
        digest = hashlib.sha256(handle.read()).hexdigest()
    source_id = 67000 + ordinal * 10 + len(component)
    return {"id": f"{prefix}{ordinal:03d}", "ordinal": ordinal, "source_internal_id": source_id,
            "prompt": prompt,
            "prompt_segments": [{"type": "text", "text": prompt}, {"type": "image", "path": image, "sha256": digest}],
            "score_units": score_units, field: candidate, "materials_dir": f"{folder}/materials",
            "full_answer_dir": f"{folder}/answer", "practice_steps": [], "knowledge_points": knowledge,
            "exam_sessions": sittings(source_id)}


def level2_bank():
    return {"schema_version": 1, "subject_code": "67",
            "components": {"word": [level2_word(n) for n in range(1, 16)],
                           "spreadsheet": [level2_spreadsheet(n) for n in range(1, 16)],
                           "presentation": [level2_presentation(n) for n in range(1, 16)]}}


def write_level2():
    shutil.rmtree(os.path.join(ROOT, LEVEL2_ROOT), ignore_errors=True)
    write_json("wps_office_level2_bank.json", level2_bank())
