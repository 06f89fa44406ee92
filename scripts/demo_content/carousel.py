"""The carousel pictures of the subject homes, drawn here: for the Python home a program window beside the
subject's name, and its practice modes; for the office homes the three programs' documents and the way a
task is scored. A home's banner fills its box (809 × 268 pixels at the home's size, about 3 : 1) with the picture
and cuts what overflows, so the pictures are 1200 × 400 and laid out on a band of 1200 × 320 in their middle:
the banner shows the band whole at the home's size, and its middle when the home is wider."""

from PIL import Image, ImageDraw

from demo_content.figures import Figure

WIDTH, HEIGHT = 1200, 400
TOP = 40  # where the band of 320 pixels that the pictures are laid out on starts
INK = (31, 41, 55)
WHITE = (255, 255, 255)


def gradient(figure, left, right):
    """A horizontal gradient over the whole picture."""
    for x in range(figure.width):
        mix = x / (figure.width - 1)
        colour = tuple(int(left[i] + (right[i] - left[i]) * mix) for i in range(3))
        figure.draw.line((x, 0, x, figure.height), fill=colour)


def soft_circles(figure, colour, circles):
    """Translucent circles of the picture's accent colour, drawn on a layer and blended in."""
    layer = Image.new("RGBA", figure.image.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    for x, y, r, alpha in circles:
        draw.ellipse((x - r, y - r, x + r, y + r), fill=colour + (alpha,))
    figure.image.paste(Image.alpha_composite(figure.image.convert("RGBA"), layer).convert("RGB"))
    figure.draw = ImageDraw.Draw(figure.image)


class BandDraw:
    """Draws on a picture with every y coordinate moved down by TOP, so that a picture is laid out in the
    coordinates of its band."""

    def __init__(self, draw):
        self._draw = draw

    def __getattr__(self, name):
        method = getattr(self._draw, name)

        def shifted(xy, *args, **kwargs):
            if isinstance(xy, (tuple, list)) and all(isinstance(value, (int, float)) for value in xy):
                xy = tuple(value + TOP if index % 2 else value for index, value in enumerate(xy))
            return method(xy, *args, **kwargs)

        return shifted


def backdrop(left, right, accent, circles, headline, line, ink, size=38):
    """A picture with a gradient from `left` to `right`, soft circles of `accent`, a headline and a line under
    it in shades of `ink` (the headline's colour, then the line's); everything drawn on it afterwards is laid out
    in the band's coordinates."""
    figure = Figure(WIDTH, HEIGHT)
    gradient(figure, left, right)
    soft_circles(figure, accent, [(x, y + TOP, r, alpha) for x, y, r, alpha in circles])
    figure.draw = BandDraw(figure.draw)
    figure.text(120, 66, headline, size, True, fill=ink[0])
    figure.text(122, 126, line, 20, fill=ink[1])
    return figure


def window(figure, x, y, w, h, title, lines, accent):
    """A program window: title bar with three buttons, then lines of text in the code font."""
    figure.draw.rounded_rectangle((x + 6, y + 8, x + w + 6, y + h + 8), radius=14, fill=(24, 56, 104))
    figure.draw.rounded_rectangle((x, y, x + w, y + h), radius=14, fill=(250, 251, 253), outline=(206, 214, 228),
                                  width=2)
    figure.draw.rounded_rectangle((x, y, x + w, y + 38), radius=14, fill=accent)
    figure.draw.rectangle((x, y + 24, x + w, y + 38), fill=accent)
    for index, colour in enumerate([(236, 106, 94), (244, 190, 80), (98, 197, 84)]):
        figure.draw.ellipse((x + 16 + index * 22, y + 13, x + 28 + index * 22, y + 25), fill=colour)
    figure.text(x + 90, y + 19, title, 15, True, fill=WHITE, anchor="lm")
    for index, (text, colour) in enumerate(lines):
        figure.text(x + 24, y + 54 + index * 27, text, 16, mono=True, fill=colour)


def badge(figure, x, y, text, fill, ink=WHITE):
    width = int(figure.text_width(text, 17, True)) + 36
    figure.draw.rounded_rectangle((x, y, x + width, y + 40), radius=20, fill=fill)
    figure.text(x + width / 2, y + 20, text, 17, True, fill=ink, anchor="mm")
    return x + width + 14


def python_program():
    figure = backdrop((32, 74, 135), (58, 130, 196), (255, 212, 59),
                      [(1090, 40, 120, 46), (160, 300, 90, 34), (660, 330, 60, 30)], "二级Python语言程序设计",
                      "写程序、跑程序、看结果：每道程序题都按运行输出评分", (WHITE, (222, 235, 250)), size=40)
    x = badge(figure, 122, 186, "基本操作题", (255, 212, 59), INK)
    x = badge(figure, x, 186, "简单应用题", (255, 255, 255), (32, 74, 135))
    badge(figure, x, 186, "综合应用题", (98, 197, 84))
    keyword, name, plain, number, comment = (197, 82, 142), (32, 100, 190), INK, (204, 112, 30), (120, 132, 150)
    window(figure, 700, 40, 380, 230, "PY101.py", [
        ("n = int(input())", plain), ("s = sum(range(1, n + 1))", name), ("print(s)", keyword),
        ("", plain), ("# 输入 10", comment), ("55", number)], (52, 110, 180))
    return figure.png()


def python_practice():
    figure = backdrop((255, 240, 214), (255, 222, 176), (255, 170, 80), [(140, 40, 110, 60), (1060, 300, 130, 50)],
                      "选择题按知识点练，模拟考试按真题卷练", "公共基础四个知识点、Python 语言六个知识点，考前一卷一卷地练",
                      ((120, 60, 10), (150, 90, 30)), size=31)
    bars = [("基础", 62), ("控制", 33), ("函数", 35), ("组合", 35), ("文件", 23), ("生态", 40)]
    left, base = 130, 280
    for index, (label, value) in enumerate(bars):
        x = left + index * 92
        figure.draw.rounded_rectangle((x, base - value * 1.6, x + 56, base), radius=8,
                                      fill=[(242, 140, 40), (236, 110, 60), (224, 90, 70)][index % 3])
        figure.text(x + 28, base + 4, label, 15, fill=(120, 60, 10), anchor="ma")
    card = (740, 48, 1080, 272)
    figure.draw.rounded_rectangle(card, radius=18, fill=WHITE, outline=(240, 200, 150), width=2)
    figure.text(770, 80, "模拟考试", 24, True, fill=(120, 60, 10))
    for index, (label, points) in enumerate([("选择题", "40分"), ("基本操作题", "15分"), ("简单应用题", "25分"),
                                             ("综合应用题", "20分")]):
        y = 128 + index * 34
        figure.text(772, y, label, 18, fill=INK)
        figure.text(1050, y, points, 18, True, fill=(236, 110, 60), anchor="ra")
    return figure.png()


def office_documents():
    figure = backdrop((222, 236, 255), (190, 214, 250), (70, 120, 220), [(1100, 30, 120, 40), (80, 290, 100, 30)],
                      "文字、表格、演示三类操作题", "打开素材、按要求操作、保存，评分逐项核对你设置的每个值",
                      ((24, 52, 110), (50, 80, 140)))
    for index, (name, colour, lines) in enumerate([("文字", (45, 100, 210), 5), ("表格", (40, 150, 90), 4),
                                                   ("演示", (230, 110, 50), 3)]):
        x = 700 + index * 140
        figure.draw.rounded_rectangle((x, 60, x + 110, 250), radius=12, fill=WHITE, outline=(180, 196, 226), width=2)
        figure.draw.rounded_rectangle((x, 60, x + 110, 96), radius=12, fill=colour)
        figure.draw.rectangle((x, 84, x + 110, 96), fill=colour)
        figure.text(x + 55, 78, name, 18, True, fill=WHITE, anchor="mm")
        for row in range(lines):
            y = 116 + row * 24
            if name == "表格":
                for column in range(3):
                    figure.draw.rectangle((x + 12 + column * 30, y, x + 38 + column * 30, y + 16), outline=colour)
            else:
                figure.draw.rounded_rectangle((x + 14, y, x + 96 - (row % 2) * 22, y + 10), radius=5,
                                              fill=(200, 212, 232))
    return figure.png()


def office_scoring():
    figure = backdrop((232, 248, 238), (196, 232, 210), (40, 150, 90), [(120, 30, 120, 40), (1080, 300, 120, 36)],
                      "做完即评分，对照每一项找差距", "满分答案、评分明细和知识点一目了然", ((20, 90, 50), (40, 110, 70)))
    card = (700, 40, 1080, 280)
    figure.draw.rounded_rectangle(card, radius=18, fill=WHITE, outline=(170, 214, 186), width=2)
    figure.text(730, 66, "评分明细", 22, True, fill=(20, 90, 50))
    rows = [("标题段文字设置为黑体", True), ("正文首行缩进2字符", True), ("页边距设置为2.5厘米", False),
            ("在 F3:F8 用 SUM 函数计算", True)]
    for index, (label, right) in enumerate(rows):
        y = 112 + index * 40
        colour = (40, 150, 90) if right else (214, 80, 64)
        figure.draw.ellipse((730, y, 752, y + 22), fill=colour)
        if right:
            figure.draw.line((735, y + 11, 740, y + 16, 748, y + 6), fill=WHITE, width=3)
        else:
            figure.draw.line((736, y + 6, 746, y + 16), fill=WHITE, width=3)
            figure.draw.line((746, y + 6, 736, y + 16), fill=WHITE, width=3)
        figure.text(766, y + 11, label, 17, fill=INK, anchor="lm")
    return figure.png()


PICTURES = {"assets/demo/carousel_1.png": python_program, "assets/demo/carousel_2.png": python_practice,
            "assets/carousel/wps_home_1.png": office_documents, "assets/carousel/wps_home_2.png": office_scoring}
