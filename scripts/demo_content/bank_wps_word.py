"""The WPS Writer bank of subject 14: wps_word_bank.json with twenty questions of 25 points, each with its
material document, its full answer and the two practice steps' snapshots (.docx written by demo_content/ooxml.py).

Every question asks for the same kind of work on its own text: retitle the document, set the title in a given
font, centre it, then make it bold. Step 1 (15 points) is the title's text, font and alignment; step 2 (10
points) is the bold title. Questions 14, 18 and 20 are the reviewed questions of wps_word_reviewed.py, whose
rules the chapter bank copies; they keep the source numbers the chapter records are bound to. The files are
listed with their sizes and SHA-256, as the bank's audit demands."""

import hashlib

from demo_content.common import write_bytes, write_json
from demo_content.ooxml import docx
from demo_content.wps_word_reviewed import REVIEWED

CANDIDATE = "WPS.docx"
FONTS = ["黑体", "楷体", "宋体", "仿宋"]
TOPICS = [
    "校园读书节活动方案", "社区垃圾分类倡议书", "春季运动会通知", "图书馆借阅须知", "实验室安全守则",
    "志愿者招募启事", "科技创新大赛简章", "班级文化建设计划", "网络安全宣传周", "节约用水倡议",
    "新生入学指南", "毕业典礼流程", "社团招新公告", "暑期实践报告", "消防演练通知",
    "信息技术课程简介", "校园歌手大赛", "健康饮食小贴士", "环保手工作品展", "年度工作总结",
]
BODY = "请按题目要求修改本文档的标题格式，正文内容保持不变。"


def entry(path, data):
    return {"path": path, "sha256": hashlib.sha256(data).hexdigest(), "size": len(data)}


def snapshot_of(folder, data):
    """Writes one snapshot folder holding the candidate document; returns its file list."""
    write_bytes(f"{folder}/{CANDIDATE}", data)
    return [entry(CANDIDATE, data)]


def snapshot(folder, paragraphs):
    return snapshot_of(folder, docx(paragraphs))


def source_internal_id(ordinal):
    """Question 10 takes the number that question 14 gave up for its reviewed one."""
    if ordinal in REVIEWED:
        return REVIEWED[ordinal][1]
    return 7223 + (13 if ordinal == 10 else ordinal - 1)


def reviewed_rules(ordinal):
    """The scoring rules of a reviewed question as the bank holds them: numbered per step, with the source
    ordinal of their position."""
    q = f"Q{ordinal:03d}"
    scoring_rules = []
    for number, (_, rules) in enumerate(REVIEWED[ordinal][2], 1):
        step_id = f"{q}-S{number:02d}"
        for index, rule in enumerate(rules, 1):
            rule = dict({"id": f"{step_id}-R{index:02d}", "step_id": step_id,
                         "source_ordinal": len(scoring_rules) + 1}, **rule)
            scoring_rules.append(rule)
    return scoring_rules


def reviewed_question(ordinal):
    """A reviewed question: its steps' rules in order, one snapshot folder per state the practice steps meet."""
    q = f"Q{ordinal:03d}"
    title, internal_id, steps, document, practice_groups = REVIEWED[ordinal]
    base = f"assets/wps_word/{q}"
    last = len(steps)

    def state(done):
        folder = f"{base}/{'materials' if done == 0 else 'answer' if done == last else f'after_step{done}'}"
        return folder, snapshot_of(folder, document(done))

    scoring_rules = reviewed_rules(ordinal)
    step_units = [sum(rule["score_units"] for rule in rules) for _, rules in steps]
    practice_steps = []
    for index, group in enumerate(practice_groups, 1):
        (material_dir, material), (answer_dir, answer) = state(group[0] - 1), state(group[-1])
        practice_steps.append({
            "id": f"{q}-P{index:02d}", "ordinal": index, "label": "；".join(steps[n - 1][0] for n in group),
            "score_units": sum(step_units[n - 1] for n in group), "step_ids": [f"{q}-S{n:02d}" for n in group],
            "materials_dir": material_dir, "material_files": material, "answer_dir": answer_dir,
            "answer_files": answer})
    labels = "\n".join(f"{n}. {label}。" for n, (label, _) in enumerate(steps, 1))
    return {
        "id": f"WPSWORD-{q}", "ordinal": ordinal, "source_internal_id": internal_id,
        "exam_sessions": [77 - (ordinal - 1) % 6],
        "prompt": f"打开考生文件夹中的 {CANDIDATE}（“{title}”），按下列步骤完成操作并保存：\n{labels}",
        "score_units": 250, "candidate_document": CANDIDATE,
        "materials_dir": f"{base}/materials", "material_files": state(0)[1],
        "full_answer_dir": f"{base}/answer", "full_answer_files": state(last)[1],
        "steps": [{"id": f"{q}-S{n:02d}", "ordinal": n, "score_units": units} for n, units in enumerate(step_units, 1)],
        "practice_steps": practice_steps, "scoring_rules": scoring_rules,
    }


def question(ordinal):
    if ordinal in REVIEWED:
        return reviewed_question(ordinal)
    q = f"Q{ordinal:03d}"
    title = TOPICS[ordinal - 1]
    font = FONTS[ordinal % len(FONTS)]
    base = f"assets/wps_word/{q}"
    body = (BODY, {})
    material = snapshot(f"{base}/materials", [("标题", {}), body])
    step1 = snapshot(f"{base}/step1_answer", [(title, {"font": font, "align": "center"}), body])
    answer = snapshot(f"{base}/answer", [(title, {"font": font, "align": "center", "bold": True}), body])
    # Each rule with the words the student sees for its value: requirement and standard answer never show the
    # model's values ("center", true).
    rules = [
        (f"{q}-S01", "paragraphs[0].text", title, 50, "标题文字", f"标题文字改为“{title}”", title),
        (f"{q}-S01", "paragraphs[0].runs[0].font_name", font, 50, "标题字体", f"标题字体设置为{font}", font),
        (f"{q}-S01", "paragraphs[0].alignment", "center", 50, "标题对齐", "标题居中对齐", "居中"),
        (f"{q}-S02", "paragraphs[0].runs[0].bold", True, 100, "标题加粗", "标题设置为加粗", "加粗"),
    ]
    counts = {}
    scoring_rules = []
    for step_id, selector, expected, units, point, requirement, standard in rules:
        counts[step_id] = counts.get(step_id, 0) + 1
        scoring_rules.append({
            "id": f"{step_id}-R{counts[step_id]:02d}", "step_id": step_id, "engine": "ooxml", "selector": selector,
            "expected": expected, "score_units": units, "knowledge_point": point, "requirement": requirement,
            "standard_answer": standard,
        })
    return {
        "id": f"WPSWORD-{q}",
        "ordinal": ordinal,
        "source_internal_id": source_internal_id(ordinal),
        "exam_sessions": [77 - (ordinal - 1) % 6],
        "prompt": (f"打开考生文件夹中的 {CANDIDATE}，完成以下操作并保存：\n"
                   f"1. 将标题文字改为“{title}”，字体设置为{font}，居中对齐。\n"
                   "2. 将标题设置为加粗。"),
        "score_units": 250,
        "candidate_document": CANDIDATE,
        "materials_dir": f"{base}/materials",
        "material_files": material,
        "full_answer_dir": f"{base}/answer",
        "full_answer_files": answer,
        "steps": [{"id": f"{q}-S01", "ordinal": 1, "score_units": 150},
                  {"id": f"{q}-S02", "ordinal": 2, "score_units": 100}],
        "practice_steps": [
            {"id": f"{q}-P01", "ordinal": 1, "label": f"标题文字改为“{title}”，字体设为{font}，居中对齐",
             "score_units": 150,
             "step_ids": [f"{q}-S01"], "materials_dir": f"{base}/materials", "material_files": material,
             "answer_dir": f"{base}/step1_answer", "answer_files": step1},
            {"id": f"{q}-P02", "ordinal": 2, "label": f"标题“{title}”加粗", "score_units": 100,
             "step_ids": [f"{q}-S02"],
             "materials_dir": f"{base}/step1_answer", "material_files": step1, "answer_dir": f"{base}/answer",
             "answer_files": answer},
        ],
        "scoring_rules": scoring_rules,
    }


def write():
    write_json("wps_word_bank.json", {"questions": [question(n) for n in range(1, 21)]})
