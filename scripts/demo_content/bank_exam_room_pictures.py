"""The exam room's pictures under assets/mock_exam, drawn with Pillow and the Noto CJK fonts: the screens of the
mock exam's entry (loading, candidate login; 3840x2160) and preparation (backdrop, candidate confirmation, the
briefing unticked and ticked, the subject-15 briefing, the help window with its text and scroll bar; 1920x1080),
and the answer sheet shared by both exams. Each picture carries every label and button at the place the windows'
click regions expect (listed beside each drawing); the values that change (admission number, name, durations,
the office briefing's panel) are painted over them by the windows, so those places are left plain."""

from demo_content.bank_mock_exam import DURATION_MINUTES, block
from demo_content.figures import Figure

# The exam system's colours.
BAND = (22, 64, 122)
PAGE = (231, 237, 245)
CARD = (255, 255, 255)
PANEL = (245, 245, 245)  # the design token exam_panel_background, which the windows paint their values on
BORDER = (196, 204, 216)
INK = (24, 34, 48)
MUTED = (94, 104, 120)
BLUE = (38, 110, 214)
GREY = (160, 166, 176)
RED = (196, 43, 28)
WHITE = (255, 255, 255)
SYSTEM = "ZEDO计算机等级考试  模拟考试系统"


def button(figure, box, text, fill, size, ink=WHITE, outline=None):
    """A button filling the click region (left, top, right, bottom) with its label centred."""
    left, top, right, bottom = box
    figure.draw.rounded_rectangle(box, radius=max(2, (bottom - top) // 8), fill=fill, outline=outline,
                                  width=max(1, size // 12))
    figure.text((left + right) / 2, (top + bottom) / 2, text, size, True, fill=ink, anchor="mm")


def screen(width, height, title_size):
    """A screen of the exam system: the page with its title band."""
    figure = Figure(width, height, PAGE)
    band = height * 110 // 1080
    figure.box(0, 0, width - 1, band, outline=BAND, fill=BAND)
    figure.text(width * 48 // 1920, band // 2, SYSTEM, title_size, True, fill=WHITE, anchor="lm")
    return figure


def design_screen():
    """A 1920x1080 preparation screen with the exit button in the corner, (1848, 1010)-(1910, 1075)."""
    figure = screen(1920, 1080, 34)
    button(figure, (1848, 1010, 1910, 1075), "退出", RED, 22)
    return figure


# ---- the entry (3840x2160, the screenshots' own space) ----

def loading_screen():
    """The loading screen: the spinner turns over its plain box (1808, 930)-(2033, 1155)."""
    figure = screen(3840, 2160, 80)
    figure.text(1920, 1290, "正在准备试卷，请稍候……", 60, fill=MUTED, anchor="mm")
    return figure


def loading_spinner():
    """The spinner: a ring whose alpha fades around it (only its alpha channel is used)."""
    from PIL import Image, ImageDraw
    size = 225
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    steps = 24
    for step in range(steps):
        alpha = 40 + 215 * step // (steps - 1)
        start = step * 360 / steps
        draw.arc((12, 12, size - 12, size - 12), start, start + 360 / steps - 3, fill=(38, 110, 214, alpha), width=22)
    figure = Figure(1, 1)
    figure.image = image
    return figure


def candidate_login():
    """The login screen: the number field (1867, 1037)-(2405, 1105) stays white for the entry placed over it,
    下一步 fills (1850, 1150)-(2105, 1250) and 退出 (3685, 2015)-(3825, 2155)."""
    figure = screen(3840, 2160, 80)
    figure.draw.rounded_rectangle((1400, 720, 2800, 1420), radius=24, fill=CARD, outline=BORDER, width=4)
    figure.text(2100, 850, "考生登录", 76, True, anchor="mm")
    figure.text(2100, 950, "请输入准考证号，然后点击“下一步”", 44, fill=MUTED, anchor="mm")
    figure.text(1840, 1071, "准考证号：", 48, anchor="rm")
    figure.box(1863, 1033, 2409, 1109, outline=BORDER, fill=WHITE, width=4)
    button(figure, (1850, 1150, 2105, 1250), "下一步", BLUE, 48)
    button(figure, (3685, 2015, 3825, 2155), "退出", RED, 44)
    return figure


# ---- the preparation page (1920x1080) ----

def video_background():
    """The backdrop shown while the controller starts."""
    figure = design_screen()
    figure.text(960, 560, "考试即将开始，请稍候……", 36, fill=MUTED, anchor="mm")
    return figure


def candidate_confirmation_screen():
    """The candidate confirmation: the labels end before the painted area (995, 420)-(1288, 610), which is plain
    panel colour, where the values go at x 1000, y 450 / 514 / 578; 重新输入 (795, 690)-(960, 750) and 确认
    (965, 690)-(1135, 750)."""
    figure = design_screen()
    figure.draw.rounded_rectangle((560, 300, 1360, 800), radius=10, fill=CARD, outline=BORDER, width=2)
    figure.text(960, 350, "考生信息确认", 34, True, anchor="mm")
    figure.box(995, 420, 1288, 610, outline=PANEL, fill=PANEL)
    for y, label in ((450, "准考证号："), (514, "姓名："), (578, "账号：")):
        figure.text(985, y, label, 26, fill=MUTED, anchor="rm")
    figure.text(960, 650, "请核对以上信息，无误后点击“确认”", 20, fill=MUTED, anchor="mm")
    button(figure, (795, 690, 960, 750), "重新输入", GREY, 24)
    button(figure, (965, 690, 1135, 750), "确认", BLUE, 24)
    return figure


def briefing_controls(figure, read):
    """The briefing's row of controls: the read box (805, 695)-(885, 783) with its label on its left, the start
    button (885, 695)-(1050, 788), grey until the box is ticked, and 帮助 (1235, 700)-(1290, 791); the hint below
    says what start waits for."""
    figure.text(795, 739, "我已阅读考试须知", 22, True, anchor="rm")
    figure.box(823, 717, 867, 761, outline=BLUE if read else MUTED, fill=BLUE if read else WHITE, width=3)
    if read:
        figure.draw.line(((832, 740), (842, 751), (859, 727)), fill=WHITE, width=5, joint="curve")
    button(figure, (893, 699, 1046, 784), "开始考试", BLUE if read else GREY, 26)
    button(figure, (1237, 704, 1288, 787), "帮助", BLUE, 22)
    hint = "已确认阅读考试须知，请点击“开始考试”" if read else "请先勾选“我已阅读考试须知”，再点击“开始考试”"
    figure.text(960, 826, hint, 20, fill=BLUE if read else RED, anchor="mm")


def briefing_screen(read):
    """The briefing of every subject but 15. The office exam paints its own panel over (675, 310)-(1245, 675);
    the Python exam writes its duration and remaining time into (773, 638)-(920, 685) and (1094, 638)-(1270, 685)
    beside the labels, which lie inside the office panel so that it covers them."""
    figure = design_screen()
    figure.draw.rounded_rectangle((600, 290, 1320, 860), radius=10, fill=PANEL, outline=BORDER, width=2)
    figure.text(960, 340, "考试须知", 34, True, anchor="mm")
    rules = ["一、请核对考生信息，确认无误后开始考试。",
             "二、考试时间结束时，系统将自动交卷并评分。",
             "三、操作题的作答文件须保存在考生文件夹中。",
             "四、交卷后不能再修改答案。"]
    for index, rule in enumerate(rules):
        figure.text(700, 405 + 48 * index, rule, 22, fill=INK, anchor="lm")
    figure.text(770, 660, "时长：", 20, fill=MUTED, anchor="rm")
    figure.text(1090, 660, "剩余：", 20, fill=MUTED, anchor="rm")
    briefing_controls(figure, read)
    return figure


def ms_briefing_screen(read):
    """Subject 15's briefing, shown as it is: the subject, its time and points and its sections in the places the
    office panel of the other subjects uses."""
    figure = design_screen()
    figure.draw.rounded_rectangle((600, 290, 1320, 860), radius=10, fill=PANEL, outline=BORDER, width=2)
    figure.box(675, 310, 1245, 675, outline=BORDER, fill=CARD)
    exam = block("15")
    figure.text(960, 340, "一级计算机基础及MS Office应用", 34, True, anchor="mm")
    figure.text(960, 376, "考试时间：%d分钟    满分：%d分" % (DURATION_MINUTES, exam["total_score"]), 22,
                fill=MUTED, anchor="mm")
    for index, section in enumerate(exam["sections"]):
        figure.text(735 + 285 * (index % 2), 420 + 42 * (index // 2),
                    "%s：%s分" % (section["title"], section["section_score"]), 22, anchor="lm")
    notes = [("• 所有操作题文件必须保存在考生文件夹中。", MUTED), ("• 选择题只能进入一次，退出后不能再次作答。", RED),
             ("• 选择题不单独计时，考试总时长为%d分钟。" % DURATION_MINUTES, MUTED)]
    for index, (note, colour) in enumerate(notes):
        figure.text(735, 560 + 30 * index, note, 18, fill=colour, anchor="lm")
    briefing_controls(figure, read)
    return figure


# The help text: the rules of the exam room, long enough to scroll in its 881x603 viewport.
HELP = [
    ("考试流程", ["1. 在登录界面输入准考证号，点击“下一步”。",
              "2. 核对考生信息（准考证号、姓名、账号），无误后点击“确认”。",
              "3. 阅读考试须知，勾选“我已阅读考试须知”后点击“开始考试”。",
              "4. 在答题控制窗口中依次完成选择题和各道操作题。"]),
    ("选择题", ["1. 选择题部分只能进入一次，退出后不能再次进入。",
             "2. 作答选择题时请使用鼠标，键盘被暂时封锁。",
             "3. 点击“作答进度”可查看已答和未答的题目，并可结束选择题部分。"]),
    ("操作题", ["1. 点击“考生文件夹”打开本题的文件夹，所有作答文件必须保存在其中。",
             "2. 请按题目要求的文件名保存，不要改动文件夹的名称。",
             "3. 点击“查看原始素材”可取回题目最初提供的文件。"]),
    ("交卷与评分", ["1. 检查各题均已保存后点击“交卷”。",
               "2. 考试时间结束时，系统将自动交卷并评分。",
               "3. 交卷后不能继续作答，评分完成后显示成绩与评分详情。"]),
    ("异常情况", ["1. 考试中程序意外关闭时，可在科目主页点击“继续考试”恢复本次考试。",
              "2. 恢复后剩余时间从中断时继续计算。",
              "3. 如无法打开考生文件夹，请按提示中的路径自行打开。"]),
]


def help_window_screen():
    """The help window over the briefing: its frame (492, 188)-(1428, 840) with the title strip and the close
    button (1385, 188)-(1428, 226); the text shows in the viewport at (506, 230), 881x603, and the scroll bar's
    track at x 1407 beside it."""
    figure = design_screen()
    figure.box(492, 188, 1428, 840, outline=BORDER, fill=CARD, width=2)
    figure.box(492, 188, 1428, 226, outline=BAND, fill=BAND)
    figure.text(512, 207, "帮助", 20, True, fill=WHITE, anchor="lm")
    figure.box(1385, 188, 1428, 226, outline=RED, fill=RED)
    figure.text(1406, 206, "×", 26, True, fill=WHITE, anchor="mm")
    return figure


def help_content():
    """The help text, 881 wide, taller than the viewport so that it scrolls."""
    height = 40 + sum(56 + 42 * len(lines) + 24 for _, lines in HELP)
    figure = Figure(881, height, CARD)
    y = 32
    for title, lines in HELP:
        figure.text(20, y, title, 24, True, fill=BAND, anchor="lm")
        y += 56
        for line in lines:
            figure.text(28, y - 14, line, 19, fill=INK, anchor="lm")
            y += 42
        y += 24
    return figure


def help_scrollbar_track():
    figure = Figure(18, 603, (237, 237, 237))
    figure.line(0, 0, 0, 602, fill=(214, 214, 214), width=1)
    return figure


def help_scrollbar_thumb():
    figure = Figure(9, 120, (237, 237, 237))
    figure.draw.rounded_rectangle((0, 0, 8, 119), radius=4, fill=(160, 160, 160))
    return figure


# ---- the answer sheet (753 wide), shared by both exams ----

# The boxes (left, top, right, bottom) the Python answer card crops its four section icons from.
ICON_BOXES = [(17, 37, 40, 64), (17, 202, 41, 225), (17, 277, 41, 300), (17, 355, 41, 378)]


def answer_sheet_content():
    """The progress part in the first 438 rows (with the Python card's section icons), then the confirmation
    strip, whose bottom 61 rows hold 确认 over x 230-370 and 取消 over x 385-525: the buttons the sheet's click
    regions end and close the choice section with."""
    figure = Figure(753, 438 + 90, (240, 240, 240))
    for index, (left, top, right, bottom) in enumerate(ICON_BOXES):
        figure.box(left, top, right - 1, bottom - 1, outline=(38, 145, 235), fill=(38, 145, 235))
        # A white bar per section, one more for each later section.
        for bar in range(index + 1):
            y = top + 4 + bar * 5
            figure.box(left + 5, y, right - 6, y + 1, outline=WHITE, fill=WHITE)
    figure.box(0, 438, 752, 527, outline=WHITE, fill=WHITE)
    figure.line(0, 438, 752, 438, fill=(200, 200, 200), width=1)
    button(figure, (230, 480, 370, 514), "确认", (38, 145, 235), 15)
    button(figure, (385, 480, 525, 514), "取消", WHITE, 15, ink=INK, outline=(200, 200, 200))
    return figure


def write():
    folder = "assets/mock_exam/"
    pictures = {
        "loading_screen.png": loading_screen(), "loading_spinner.png": loading_spinner(),
        "candidate_login.png": candidate_login(), "video_background.png": video_background(),
        "candidate_confirmation_screen.png": candidate_confirmation_screen(),
        "briefing_unchecked_screen.png": briefing_screen(False), "briefing_checked_screen.png": briefing_screen(True),
        "ms_briefing_unchecked_screen.png": ms_briefing_screen(False),
        "ms_briefing_checked_screen.png": ms_briefing_screen(True),
        "help_window_screen.png": help_window_screen(), "help_content.png": help_content(),
        "help_scrollbar_track.png": help_scrollbar_track(), "help_scrollbar_thumb.png": help_scrollbar_thumb(),
        "answer_sheet_content.png": answer_sheet_content(),
    }
    for name, figure in pictures.items():
        figure.write(folder + name)
    # Opened by the preparation page at its start but never shown: the places of its three screens' controls.
    crops = {"candidate_confirm.png": ("candidate_confirmation_screen.png", (560, 300, 1361, 801)),
             "briefing_unchecked.png": ("briefing_unchecked_screen.png", (600, 680, 1321, 861)),
             "briefing_checked.png": ("briefing_checked_screen.png", (600, 680, 1321, 861))}
    for name, (source, box) in crops.items():
        crop = Figure(1, 1)
        crop.image = pictures[source].image.crop(box)
        crop.write(folder + name)
