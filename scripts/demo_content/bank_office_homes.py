"""What the office subjects' homes read besides their question banks (their carousel pictures,
assets/carousel/wps_home_*.png, are drawn by demo_content/carousel.py): subject 65's copy of the MS
chapter bank with its material in subject 65's own nested content root, which that subject's home loads its
chapter banks from."""

from demo_content import bank_chapters
from demo_content.common import MS65_CONTENT, nested_root, write_json


def write():
    with nested_root(MS65_CONTENT):
        write_json("ms_chapter_bank.json", bank_chapters.ms_bank())
