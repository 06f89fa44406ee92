"""Neutral stand-ins for three exam-room pictures of the Python mock exam under assets/mock_exam: the answer
card's picture (answer_sheet_content.png, 753 wide: the progress part in its first 438 rows with the four
section icons in the boxes the card crops, the confirmation strip below), and the help window's frame
(help_window_screen.png, the frame at (492, 191)-(1428, 833) with its title strip and close button) and content
(help_content.png, taller than the viewport so that it scrolls). Flat colours and simple shapes only."""

from demo_content.common import png_bytes, write_bytes

PANEL = (240, 240, 240)
WHITE = (255, 255, 255)
BLUE = (38, 145, 235)
DARK = (54, 84, 122)
LINE = (200, 200, 200)

# The boxes (left, top, right, bottom) the card crops its four section icons from.
ICON_BOXES = [(17, 37, 40, 64), (17, 202, 41, 225), (17, 277, 41, 300), (17, 355, 41, 378)]


def encode(width, height, rows):
    """A PNG (RGB, 8 bits) from a list of `height` rows of `width` * 3 bytes."""
    return png_bytes(width, height, b"".join(b"\x00" + bytes(row) for row in rows))


def canvas(width, height, colour):
    return [bytearray(bytes(colour) * width) for _ in range(height)]


def fill(rows, left, top, right, bottom, colour):
    """Fills the rectangle from (left, top) up to but not including (right, bottom)."""
    span = bytes(colour) * max(0, right - left)
    for y in range(max(0, top), min(len(rows), bottom)):
        rows[y][left * 3:right * 3] = span


def answer_sheet_content():
    width, height = 753, 438 + 90
    rows = canvas(width, height, PANEL)
    for index, (left, top, right, bottom) in enumerate(ICON_BOXES):
        fill(rows, left, top, right, bottom, BLUE)
        # A white bar per section, one more for each later section.
        for bar in range(index + 1):
            y = top + 4 + bar * 5
            fill(rows, left + 5, y, right - 5, y + 2, WHITE)
    fill(rows, 0, 438, width, height, WHITE)
    fill(rows, 0, 438, width, 439, LINE)
    return encode(width, height, rows)


def help_window_screen():
    width, height = 1428, 833
    rows = canvas(width, height, (90, 96, 108))
    # The window frame: a title strip with its close button over a white body with the scroll bar's track.
    fill(rows, 492, 191, 1428, 833, WHITE)
    fill(rows, 492, 191, 1428, 191 + 31, DARK)
    fill(rows, 492 + 892, 191, 1428, 191 + 31, (196, 43, 28))
    fill(rows, 492 + 915, 191 + 39, 492 + 933, 833, PANEL)
    return encode(width, height, rows)


def help_content():
    width, height = 881, 1500
    rows = canvas(width, height, WHITE)
    # Headings and text lines of a help page, as bars.
    y = 24
    for block in range(6):
        fill(rows, 24, y, 360, y + 22, DARK)
        y += 44
        for line in range(7):
            fill(rows, 24, y, 840 - (line % 3) * 120, y + 10, LINE)
            y += 24
        y += 36
    return encode(width, height, rows)


def write():
    write_bytes("assets/mock_exam/answer_sheet_content.png", answer_sheet_content())
    write_bytes("assets/mock_exam/help_window_screen.png", help_window_screen())
    write_bytes("assets/mock_exam/help_content.png", help_content())
