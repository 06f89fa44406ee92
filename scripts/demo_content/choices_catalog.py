"""The choice banks the subject catalogue carries: subject 66's Python bank (the public-foundation points and
the six Python-language points), subject 65's public-foundation bank and subject 35's network bank."""

from demo_content import choices_network, choices_public, choices_python
from demo_content.choice_common import sittings

PUBLIC_CHAPTER = "公共基础"
PYTHON_CHAPTER = "Python语言"
# How many questions of each point the banks hold (each at least two papers' quota, up to what its families give).
PUBLIC_COUNTS = {"计算机系统": 36, "数据结构与算法": 57, "程序设计与软件工程": 30, "数据库设计基础": 34}
PYTHON_COUNTS = {"基础": 62, "控制": 33, "函数": 35, "组合": 35, "文件": 23, "生态": 40}


def choice_record(internal_id, point, chapter, question):
    title, options, answer, analysis = question
    return {"internal_id": str(internal_id), "title": title, "question_type": "单选",
            "options": dict(zip("ABCD", options)), "correct_answers": [answer], "analysis": analysis,
            "chapter": chapter, "knowledge_point": point, "exam_sessions": sittings(internal_id), "score": 1}


def public_records(first_id):
    records = []
    for point, count in PUBLIC_COUNTS.items():
        for question in choices_public.questions(point, count):
            records.append(choice_record(first_id + len(records), point, PUBLIC_CHAPTER, question))
    return records


def python_choice_records():
    records = public_records(7704)
    for point, count in PYTHON_COUNTS.items():
        for question in choices_python.questions(point, count):
            records.append(choice_record(7704 + len(records), point, PYTHON_CHAPTER, question))
    records[0]["question_image"] = "assets/demo/python_choice_7704.png"
    return records


def python_bank():
    return {
        "chapters": [{"name": PUBLIC_CHAPTER, "knowledge_points": list(PUBLIC_COUNTS)},
                     {"name": PYTHON_CHAPTER, "knowledge_points": list(PYTHON_COUNTS)}],
        "knowledge_points": list(PUBLIC_COUNTS) + list(PYTHON_COUNTS),
        "choice_questions": python_choice_records(),
        "basic_operation_questions": [],
        "simple_application_questions": [],
        "comprehensive_application_questions": [],
    }


def public_foundation_bank():
    return {"chapters": [{"name": PUBLIC_CHAPTER, "knowledge_points": list(PUBLIC_COUNTS)}],
            "knowledge_points": list(PUBLIC_COUNTS), "choice_questions": public_records(9100)}


def network_bank():
    records = []
    for point in choices_network.POINTS:
        for title, options, answer, analysis in choices_network.questions(point, choices_network.COUNTS[point]):
            internal_id = 35000 + len(records)
            records.append({"internal_id": str(internal_id), "title": title, "question_type": "单选",
                            "options": dict(zip("ABCD", options)), "correct_answers": answer, "analysis": analysis,
                            "knowledge_point": point, "exam_sessions": sittings(internal_id)})
    return {"knowledge_points": list(choices_network.POINTS), "choice_questions": records}
