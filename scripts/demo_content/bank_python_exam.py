"""The Python mock exam's share of the demo: the program questions of the subject-66 bank, two standard papers'
worth (six basic, two 10- and two 15-point simple and two comprehensive program
questions), each program question with its starter file (assets/<section>/<id>/materials), its full answer
(.../answers) and a rules file under assets/scoring/python_2 that runs the program (demo_content/python_programs.py).
Everything is our own text."""

import json
import os

from demo_content.common import ROOT, write_bytes, write_json
from demo_content.python_programs import PROGRAMS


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
    for key in ("basic_operation_questions", "simple_application_questions", "comprehensive_application_questions"):
        bank[key] = []
    for key, section, number, file_name, points, sittings, title, analysis, starter, answer, data, rules in PROGRAMS:
        bank[key].append(program_record(section, number, points, sittings, title, analysis))
        write_program(section, number, file_name, starter, answer, data, rules)
    write_json("subject_catalog.json", catalog)
