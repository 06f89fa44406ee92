"""The Python mock exam's share of the demo: the subject-66 bank grows to two standard papers (40 choice questions
by the exam's knowledge-point quotas; six basic, two 10- and two 15-point simple and two comprehensive program
questions), each program question with its starter file (assets/<section>/<id>/materials), its full answer
(.../answers) and a rules file under assets/scoring/python_2 that runs the program (demo_content/python_programs.py).
Everything is our own text."""

import json
import os

from demo_content.common import ROOT, write_bytes, write_json
from demo_content.python_programs import PROGRAMS

# The standard paper's choice questions per knowledge point, in paper order.
QUOTAS = [("计算机系统", 2), ("数据结构与算法", 3), ("程序设计与软件工程", 2), ("数据库设计基础", 3), ("基础", 5),
          ("控制", 5), ("函数", 6), ("组合", 6), ("文件", 5), ("生态", 3)]
PUBLIC = {"计算机系统", "数据结构与算法", "程序设计与软件工程", "数据库设计基础"}

def choice_record(number, point, index):
    return {
        "internal_id": str(number),
        "title": "（演示）%s 第 %d 题：下列说法中正确的是？" % (point, index + 1),
        "question_type": "单选",
        "options": {"A": "说法甲", "B": "说法乙", "C": "说法丙", "D": "说法丁"},
        "correct_answers": ["A"],
        "analysis": "本题考查%s的基本知识。" % point,
        "chapter": "公共基础" if point in PUBLIC else "Python语言",
        "knowledge_point": point,
        "exam_sessions": [77],
        "source_text": "演示题库",
        "score": 1,
    }


def program_record(section, number, points, sittings, title, analysis):
    folder = "assets/%s/%s" % (section, number)
    return {"internal_id": number, "title": title, "analysis": analysis, "exam_sessions": sittings, "score": points,
            "raw_materials_folder": folder + "/materials", "reference_answer_path": folder + "/answers"}


def write_program(section, number, file_name, starter, answer, data, points):
    """The starter and data files the student extracts, the full answer beside the same data, and the rules."""
    folder = "assets/%s/%s" % (section, number)
    for kind, program in (("materials", starter), ("answers", answer)):
        write_bytes("%s/%s/%s" % (folder, kind, file_name), program.encode("utf-8"))
        for name, text in data.items():
            write_bytes("%s/%s/%s" % (folder, kind, name), text.encode("utf-8"))
    scoring = [dict({"point_id": index, "target_file": file_name}, **point) for index, point in enumerate(points, 1)]
    write_json("assets/scoring/python_2/%s/%s/scoring.json" % (section, number), {"points": scoring})


def write():
    path = os.path.join(ROOT, "subject_catalog.json")
    with open(path, encoding="utf-8") as handle:
        catalog = json.load(handle)
    bank = catalog["python_question_bank"]
    choices = bank["choice_questions"]
    next_id = 7800
    for record in choices:
        record.setdefault("score", 1)
    for point, count in QUOTAS:
        have = sum(1 for record in choices if record.get("knowledge_point") == point)
        for index in range(have, count):
            choices.append(choice_record(next_id, point, index))
            next_id += 1
    for key in ("basic_operation_questions", "simple_application_questions", "comprehensive_application_questions"):
        bank[key] = []
    for key, section, number, file_name, points, sittings, title, analysis, starter, answer, data, rules in PROGRAMS:
        bank[key].append(program_record(section, number, points, sittings, title, analysis))
        write_program(section, number, file_name, starter, answer, data, rules)
    write_json("subject_catalog.json", catalog)
