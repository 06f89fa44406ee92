"""Figures drawn for questions (network topologies, packet captures, configuration screens) with Pillow and the
Noto CJK fonts of the Debian packages python3-pil and fonts-noto-cjk. The output only depends on those package
versions, so the content stays deterministic on a machine set up by scripts/setup."""

import io

from PIL import Image, ImageDraw, ImageFont

from demo_content.common import write_bytes

_FONT_FILES = {False: "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
               True: "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"}
# Faces inside the collections: simplified Chinese, proportional and monospaced.
_SANS_SC, _MONO_SC = 2, 7
_fonts = {}

INK = (30, 36, 48)
LINE = (110, 120, 140)
MUTED = (96, 104, 120)
PANEL = (244, 247, 252)
HEADER = (222, 230, 242)
SELECTED = (204, 226, 255)
MARK = (200, 40, 40)


def font(size, bold=False, mono=False):
    key = (size, bold, mono)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(_FONT_FILES[bold], size, index=_MONO_SC if mono else _SANS_SC)
    return _fonts[key]


class Figure:
    """A white picture with drawing helpers in picture pixels."""

    def __init__(self, width, height, background=(255, 255, 255)):
        self.image = Image.new("RGB", (width, height), background)
        self.draw = ImageDraw.Draw(self.image)
        self.width, self.height = width, height

    def text(self, x, y, text, size=14, bold=False, mono=False, fill=INK, anchor="la"):
        self.draw.text((x, y), text, font=font(size, bold, mono), fill=fill, anchor=anchor)

    def text_width(self, text, size=14, bold=False, mono=False):
        return self.draw.textlength(text, font=font(size, bold, mono))

    def box(self, x0, y0, x1, y1, outline=LINE, fill=None, width=1):
        self.draw.rectangle((x0, y0, x1, y1), outline=outline, fill=fill, width=width)

    def line(self, x0, y0, x1, y1, fill=LINE, width=2):
        self.draw.line((x0, y0, x1, y1), fill=fill, width=width)

    def node(self, x, y, label, kind="router"):
        """A device centred at (x, y): a router as a rounded box, a host or server as a plain box, a cloud as an
        ellipse."""
        width = max(56, int(self.text_width(label, 14, True)) + 24)
        if kind == "cloud":
            self.draw.ellipse((x - width // 2 - 14, y - 24, x + width // 2 + 14, y + 24), outline=LINE,
                              fill=(236, 242, 250), width=2)
        elif kind == "router":
            self.draw.rounded_rectangle((x - width // 2, y - 18, x + width // 2, y + 18), radius=12, outline=INK,
                                        fill=(222, 236, 252), width=2)
        else:
            self.draw.rectangle((x - width // 2, y - 16, x + width // 2, y + 16), outline=INK, fill=(240, 244, 236),
                                width=2)
        self.text(x, y, label, 14, True, anchor="mm")

    def table(self, x, y, widths, rows, size=13, row_height=24, header=True, mono=True, selected=None):
        """A grid of texts: `rows` of cells, the first one the header row when `header`; row `selected` (from 0
        among the data rows) is highlighted. Returns the y below the table."""
        total = sum(widths)
        for index, row in enumerate(rows):
            top = y + index * row_height
            fill = HEADER if header and index == 0 else SELECTED if selected == index - (1 if header else 0) else None
            self.box(x, top, x + total, top + row_height, fill=fill)
            left = x
            for width, cell in zip(widths, row):
                self.text(left + 6, top + row_height // 2, str(cell), size, header and index == 0, mono and not (
                    header and index == 0), anchor="lm")
                left += width
        left = x
        for width in widths[:-1]:
            left += width
            self.line(left, y, left, y + len(rows) * row_height, width=1)
        return y + len(rows) * row_height

    def png(self):
        out = io.BytesIO()
        self.image.save(out, format="PNG", optimize=False, compress_level=9)
        return out.getvalue()

    def write(self, relative):
        write_bytes(relative, self.png())


def text_panel(width, title, lines, size=14, mono=True, line_height=None):
    """A figure of a titled window with lines of monospaced text, like a captured decode or a console."""
    line_height = line_height or size + 8
    height = 44 + line_height * len(lines) + 16
    figure = Figure(width, height)
    figure.box(0, 0, width - 1, height - 1, outline=INK)
    figure.box(1, 1, width - 2, 30, outline=HEADER, fill=HEADER)
    figure.text(12, 16, title, 14, True, anchor="lm")
    for index, line in enumerate(lines):
        figure.text(14, 44 + index * line_height, line, size, mono=mono)
    return figure
