"""The mock-exam blocks of subjects 14 and 15 in the subject catalogue: the six sections of the level-1 office
paper (20 choice questions, file operations, internet, the word processor, the spreadsheet and the presentation)
in the order and with the points the draw checks them against. Every section is drawn from the subject's own
banks loaded by the subject runtime (the demo banks at the content root), so the block names no bank of the
catalogue itself (external_bank). Subject 15's spreadsheet and presentation sections are not scored in the mock
exam yet and stay pending, as the exam expects."""

import json
import os

from demo_content.common import ROOT, write_json

DURATION_MINUTES = 90


def section(code, title, adapter, bank_adapter, count, points, status="ready"):
    return {"code": code, "title": title, "question_count": count, "section_score": points,
            "score_each": points // count if points % count == 0 else points / count, "status": status,
            "adapter": adapter, "bank_adapter": bank_adapter, "external_bank": True,
            "question_bank": "subject_runtime", "bank_key": bank_adapter}


def common_sections():
    return [section("choice", "单项选择题", "wps_choice", "choice", 20, 20),
            section("basic_operation", "基本操作题", "wps_basic_operation", "basic_operation", 1, 10),
            section("web", "上网题", "wps_web", "web", 1, 10)]


def block(code):
    if code == "14":
        office = [section("wps_word", "WPS文字处理题", "wps_word", "wps_word", 1, 25),
                  section("wps_sheet", "WPS表格题", "wps_sheet", "wps_spreadsheet", 1, 20),
                  section("wps_presentation", "WPS演示题", "wps_presentation", "wps_presentation_bank", 1, 15)]
    else:
        office = [section("ms_word", "Word字处理题", "ms_word", "ms_word", 1, 25),
                  section("ms_excel", "Excel电子表格题", "ms_excel", "ms_excel", 1, 20, "pending"),
                  section("ms_powerpoint", "PowerPoint演示文稿题", "ms_powerpoint", "ms_powerpoint", 1, 15, "pending")]
    return {"enabled": True, "subject_code": code, "duration_minutes": DURATION_MINUTES, "total_score": 100,
            "sections": common_sections() + office}


def write():
    path = os.path.join(ROOT, "subject_catalog.json")
    with open(path, encoding="utf-8") as handle:
        catalog = json.load(handle)
    for row in catalog["subjects"]:
        if row["code"] in ("14", "15"):
            row["mock_exam"] = block(row["code"])
    write_json("subject_catalog.json", catalog)
