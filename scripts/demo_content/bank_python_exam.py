"""The Python mock exam's share of the demo: the subject-66 bank grows to a standard paper (40 choice questions by
the exam's knowledge-point quotas, 3 basic, a 10- and a 15-point simple and a comprehensive program question),
each program question with a rules file under assets/scoring/python_2. Everything is our own text."""

import json
import os

from demo_content.common import ROOT, write_json

# The standard paper's choice questions per knowledge point, in paper order.
QUOTAS = [("计算机系统", 2), ("数据结构与算法", 3), ("程序设计与软件工程", 2), ("数据库设计基础", 3), ("基础", 5),
          ("控制", 5), ("函数", 6), ("组合", 6), ("文件", 5), ("生态", 3)]
PUBLIC = {"计算机系统", "数据结构与算法", "程序设计与软件工程", "数据库设计基础"}

PROGRAMS = [
    ("basic_operation_questions", "basic_operation", "20054", 5, None),
    ("basic_operation_questions", "basic_operation", "20057", 5,
     "在考生文件夹下的 PY102.py 中补全代码：读入一个整数 n，输出 n 的平方。"),
    ("basic_operation_questions", "basic_operation", "20058", 5,
     "在考生文件夹下的 PY103.py 中补全代码：读入一行文字，输出其中字符的个数。"),
    ("simple_application_questions", "simple_application", "20101", 10,
     "在考生文件夹下的 PY201.py 中编写程序：读入以逗号分隔的若干整数，按从小到大的顺序输出。"),
    ("simple_application_questions", "simple_application", "20102", 15,
     "在考生文件夹下的 PY202.py 中编写程序：统计读入文字中每个汉字出现的次数，输出次数最多的三个。"),
    ("comprehensive_application_questions", "comprehensive_application", "20201", 20,
     "在考生文件夹下的 PY301.py 中编写程序：读取成绩表 data.txt，计算每名学生的平均分并写入 result.txt。"),
]
FILES = {"20054": "PY101.py", "20057": "PY102.py", "20058": "PY103.py", "20101": "PY201.py", "20102": "PY202.py",
         "20201": "PY301.py"}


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


def rules(number, points):
    """Half the points for a program that prints, half for one that reads its input."""
    target = FILES[number]
    half = points / 2
    return {"points": [
        {"point_id": 1, "score": half, "description": "程序有输出", "target_file": target, "conditions": ["print"]},
        {"point_id": 2, "score": half, "description": "程序读取输入", "target_file": target, "conditions": ["input"]},
    ]}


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
    for key, section, number, points, title in PROGRAMS:
        records = bank.setdefault(key, [])
        record = next((r for r in records if str(r.get("internal_id")) == number), None)
        if record is None:
            record = {"internal_id": number, "title": title, "analysis": "按题目要求编写程序。", "exam_sessions": [77]}
            records.append(record)
        record["score"] = points
        write_json("assets/scoring/python_2/%s/%s/scoring.json" % (section, number), rules(number, points))
    write_json("subject_catalog.json", catalog)
