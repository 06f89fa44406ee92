"""What the office subjects' homes read besides their question banks: the two carousel pictures of the WPS and MS
level-1 and WPS level-2 homes (assets/carousel/wps_home_*.png at the content root), and subject 65's copy of the MS
chapter bank with its material in subject 65's own nested content root, which that subject's home loads its
chapter banks from."""

from demo_content import bank_chapters
from demo_content.common import MS65_CONTENT, nested_root, write_image, write_json


def write():
    write_image("assets/carousel/wps_home_1.png", (230, 238, 255), (186, 200, 244))
    write_image("assets/carousel/wps_home_2.png", (255, 240, 226), (244, 210, 178))
    with nested_root(MS65_CONTENT):
        write_json("ms_chapter_bank.json", bank_chapters.ms_bank())
