"""The mock-exam blocks of subjects 14 and 15 in the subject catalogue: the six sections of the level-1 office
paper (20 choice questions, file operations, internet, the word processor, the spreadsheet and the presentation)
in the order and with the points the draw checks them against. Every section is drawn from the subject's own
banks loaded by the subject runtime (the demo banks at the content root), so the block names no bank of the
catalogue itself (external_bank). Subject 15's spreadsheet and presentation sections are not scored in the mock
exam yet and stay pending, as the exam expects.

Subject 66's block is the level-2 Python paper over the catalogue's own Python bank: 40 choice questions, three
basic operation, two simple application and one comprehensive application question, 100 points in 120 minutes."""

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


def python_block():
    def python_section(code, title, bank_key, count, points):
        return {"code": code, "title": title, "question_count": count, "section_score": points,
                "score_each": points // count if points % count == 0 else points / count, "status": "ready",
                "question_bank": "python_question_bank", "bank_key": bank_key}

    return {"enabled": True, "subject_code": "66", "duration_minutes": 120, "total_score": 100,
            "sections": [python_section("choice", "选择题", "choice_questions", 40, 40),
                         python_section("basic_operation", "基本操作题", "basic_operation_questions", 3, 15),
                         python_section("simple_application", "简单应用题", "simple_application_questions", 2, 25),
                         python_section("comprehensive_application", "综合应用题",
                                        "comprehensive_application_questions", 1, 20)]}


def write():
    path = os.path.join(ROOT, "subject_catalog.json")
    with open(path, encoding="utf-8") as handle:
        catalog = json.load(handle)
    for row in catalog["subjects"]:
        if row["code"] in ("14", "15"):
            row["mock_exam"] = block(row["code"])
        elif row["code"] == "66":
            row["mock_exam"] = python_block()
    write_json("subject_catalog.json", catalog)
