"""Question pictures of the subject-66 program questions: each shows a picture of a sample run of the
wanted program (a terminal window with its output lines drawn as bars, our own neutral drawing), tall enough that
the exam's operation section scrolls it. A program question's pictures are the files of the folder
assets/<section>/<id>/images of the content root."""

from demo_content.python_programs import PROGRAMS
from demo_content.common import png_bytes, write_bytes

WIDTH, HEIGHT = 560, 760
BACKGROUND = (30, 36, 46)
TITLE_BAR = (64, 86, 120)
FRAME = (120, 130, 150)
PROMPT = (120, 200, 140)
OUTPUT = (214, 220, 228)


def picture(seed):
    """A terminal window: title bar with three buttons, then 20 lines, a green prompt bar and a light output bar of
    lengths that follow the seed."""
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]

    def box(left, top, right, bottom, colour):
        for y in range(max(0, top), min(HEIGHT, bottom)):
            row = pixels[y]
            for x in range(max(0, left), min(WIDTH, right)):
                row[x] = colour

    box(0, 0, WIDTH, 34, TITLE_BAR)
    for index, colour in enumerate([(230, 96, 90), (236, 190, 80), (110, 190, 110)]):
        box(14 + index * 22, 11, 26 + index * 22, 23, colour)
    state = seed
    for line in range(20):
        state = (state * 1103515245 + 12345) % 2147483648
        top = 56 + line * 34
        box(20, top, 44, top + 14, PROMPT)
        box(56, top, 56 + 80 + state % 380, top + 14, OUTPUT)
    for x in range(WIDTH):
        pixels[0][x] = pixels[HEIGHT - 1][x] = FRAME
    for y in range(HEIGHT):
        pixels[y][0] = pixels[y][WIDTH - 1] = FRAME
    rows = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)
    return png_bytes(WIDTH, HEIGHT, rows)


def write():
    for _key, section, number, *_rest in PROGRAMS:
        write_bytes("assets/%s/%s/images/sample_run.png" % (section, number), picture(int(number)))
