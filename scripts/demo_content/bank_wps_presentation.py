"""The WPS presentation operation bank of subject 14 (wps_presentation_bank.json) with its asset tree under
assets/wps_presentation and the reviewed clause contract runtime_contracts/scored_clauses.json.

Twenty questions, each a short presentation on a topic of its own. The step units of every question follow the
registered reference totals of the presentation session (a step is worth the difference of two consecutive
registered totals), so that every installed step snapshot scores exactly its registered total. Step 1 rewrites the
subtitle of the first slide, the even steps each add a slide with a title and a body, the other steps give the
slide added last a transition. A rule finds its shape by what every program's file has: the title placeholder,
or the text the prompt asks for; the added slides are made from the layout's placeholders, as a program makes
them, and a transition is checked for its effect only. Every scored clause of a prompt is one fragment of its numbered section, and the
contract lists them by question id and prompt digest; each rule binds one clause.

The bank's canonical digest and the contract's size and digest are pinned in the presentation scoring code
(clause_coverage.h); a test checks the pins against this output, so a change here means new pins there."""

import hashlib

from demo_content.common import declared_entry, write_bytes, write_json
from demo_content.ooxml import pptx

PREFIX = "assets/wps_presentation"
CANDIDATE = "WPP.pptx"
CONTRACT = PREFIX + "/runtime_contracts/scored_clauses.json"
ATTRIBUTES = PREFIX + "/runtime_contracts/.gitattributes"

# The registered whole-question totals of each step's answer snapshot (the last is the full answer, 150); the
# materials of step k stand at the answer total of step k - 1. Units are tenths of a point.
ANSWER_TOTALS = {
    1: [55, 65, 85, 130, 145, 150], 2: [40, 50, 90, 110, 125, 150], 3: [67, 87, 117, 150],
    4: [20, 90, 140, 150], 5: [50, 80, 120, 150], 6: [20, 70, 90, 125, 145, 150],
    7: [5, 14, 29, 60, 100, 130, 150], 8: [45, 65, 85, 105, 130, 150], 9: [45, 65, 110, 125, 140, 150],
    10: [40, 70, 100, 130, 150], 11: [20, 40, 70, 80, 140, 150], 12: [30, 50, 95, 125, 150],
    13: [35, 75, 130, 135, 150], 14: [25, 50, 90, 115, 130, 150], 15: [25, 45, 75, 120, 125, 150],
    16: [65, 90, 105, 122.5, 132.5, 140, 150], 17: [30, 35, 70, 80, 110, 130, 135, 150],
    18: [25, 60, 75, 110, 125, 135, 140, 150], 19: [65, 90, 100, 117.5, 132.5, 140, 150],
    20: [45, 70, 90, 135, 150],
}

TOPICS = ["校园安全教育", "我的家乡", "节能减排", "中华美食", "网络素养", "体育精神", "四季的变化", "书香校园",
          "航天梦想", "志愿者风采", "交通规则", "地震逃生", "阳光心态", "诚实守信", "文明出行", "动物朋友",
          "森林卫士", "蓝色海洋", "走进博物馆", "春节习俗"]
SESSIONS = ["2023年9月", "2024年3月", "2024年9月", "2025年3月"]
TRANSITIONS = [("fade", "淡出"), ("push", "推进"), ("wipe", "擦除"), ("split", "分割"), ("dissolve", "溶解"),
               ("blinds", "百叶窗"), ("checker", "棋盘"), ("randomBar", "随机线条")]
SECTIONS = ["活动背景", "主要内容", "具体做法", "注意事项", "成果展示", "总结展望"]
LABELS = {"subtitle": "幻灯片文本", "slide": "新增幻灯片", "transition": "切换效果"}


def number(value):
    """A half-unit number as JSON writes it: whole values as integers."""
    return int(value) if float(value).is_integer() else value


def step_units(ordinal):
    totals = [0] + ANSWER_TOTALS[ordinal]
    return [number(totals[i + 1] - totals[i]) for i in range(len(totals) - 1)]


def step_kind(index):
    """What step `index` (from 1) does."""
    if index == 1:
        return "subtitle"
    return "slide" if index % 2 == 0 else "transition"


def slide_title(ordinal, added):
    return SECTIONS[(ordinal + added) % len(SECTIONS)]


def slide_body(ordinal, added):
    return f"{TOPICS[ordinal - 1]}之{slide_title(ordinal, added)}"


def actions(ordinal):
    """Per step: its kind and the slide it works on, and for each of its rules (type, selector, expected, clause
    text)."""
    topic = TOPICS[ordinal - 1]
    plan, slides = [], 1
    for index, units in enumerate(step_units(ordinal), 1):
        kind = step_kind(index)
        if kind == "subtitle":
            rules = [("text", {"slide": 1, "text": f"{topic}主题宣讲"}, f"{topic}主题宣讲",
                      f"将第 1 张幻灯片的副标题改为“{topic}主题宣讲”")]
        elif kind == "slide":
            slides += 1
            title, body = slide_title(ordinal, slides), slide_body(ordinal, slides)
            rules = [("text", {"slide": slides, "placeholder_type": "title"}, title,
                      f"在末尾新增第 {slides} 张幻灯片并输入标题“{title}”"),
                     ("text", {"slide": slides, "text": body}, body, f"在该幻灯片正文中输入“{body}”")]
        else:
            effect, name = TRANSITIONS[(ordinal + index) % len(TRANSITIONS)]
            rules = [("transition", {"slide": slides}, {"type": effect},
                      f"为第 {slides} 张幻灯片设置“{name}”切换效果")]
        plan.append((kind, slides, split_units(units, len(rules)), rules))
    return plan


def split_units(units, parts):
    """Whole step units over two rules (the first takes the odd unit); half units stay with one rule."""
    if parts == 1 or not float(units).is_integer():
        return [units] + [None] * (parts - 1)
    first = units - units // 2
    return [number(first), number(units // 2)]


def deck(ordinal, stage):
    """The presentation after `stage` steps (0 is the material)."""
    topic = TOPICS[ordinal - 1]
    slides = [[topic, "演示文稿练习"]]
    transitions = {}
    for index, (kind, slide, _, rules) in enumerate(actions(ordinal)[:stage], 1):
        if kind == "subtitle":
            slides[0][1] = rules[0][2]
        elif kind == "slide":
            slides.append(("content", [rules[0][2], rules[1][2]]))
        else:
            transitions[slide] = rules[0][2]["type"]
    return pptx(slides, transitions, placeholders=True, speed=None)


def clauses_and_rules(ordinal):
    """The prompt's numbered sections, the clauses and the bank rules, in prompt order."""
    q = f"Q{ordinal:03d}"
    sections, clauses, rules = [], [], []
    for index, (kind, _, units, step_rules) in enumerate(actions(ordinal), 1):
        if None in units:
            # A half-unit step keeps one clause: the body text joins the title clause's rule.
            step_rules = step_rules[:1]
            units = units[:1]
        texts = []
        for (rule_type, selector, expected, text), rule_units in zip(step_rules, units):
            clause = f"C{len(clauses) + 1:03d}"
            clauses.append({"id": clause, "step_ordinal": index, "text": text})
            rules.append({"rule_id": f"{q}-R{len(rules) + 1:03d}", "step_id": f"{q}-S{index:02d}",
                          "clause_id": clause, "type": rule_type, "selector": selector, "expected": expected,
                          "knowledge_point": LABELS[kind], "requirement": text, "score_units": rule_units})
            texts.append(text)
        sections.append(f"（{index}）" + "，".join(texts) + "；")
    return sections, clauses, rules


def prompt(ordinal):
    sections = clauses_and_rules(ordinal)[0]
    sections[-1] = sections[-1][:-1] + "。"
    return (f"打开考生文件夹下的演示文稿 {CANDIDATE}（主题：{TOPICS[ordinal - 1]}），按要求完成下列操作并保存：\n"
            + "\n".join(sections))


def question(ordinal):
    q = f"Q{ordinal:03d}"
    folder = f"{PREFIX}/{q}"
    units = step_units(ordinal)
    write_bytes(f"{folder}/materials/{CANDIDATE}", deck(ordinal, 0))
    write_bytes(f"{folder}/full_answer/{CANDIDATE}", deck(ordinal, len(units)))
    steps = []
    for index, step_unit in enumerate(units, 1):
        before, after = f"{folder}/step_materials/S{index:02d}", f"{folder}/step_answers/S{index:02d}"
        write_bytes(f"{before}/{CANDIDATE}", deck(ordinal, index - 1))
        write_bytes(f"{after}/{CANDIDATE}", deck(ordinal, index))
        steps.append({"id": f"{q}-S{index:02d}", "ordinal": index, "label": LABELS[step_kind(index)],
                      "score_units": step_unit, "step_materials_dir": before,
                      "material_files": [declared_entry(before, CANDIDATE)], "step_answers_dir": after,
                      "answer_files": [declared_entry(after, CANDIDATE)]})
    points = {}
    for step in steps:
        points[step["label"]] = number(points.get(step["label"], 0) + step["score_units"])
    totals = ANSWER_TOTALS[ordinal]
    return {"id": f"WPSPRESENT-{q}", "ordinal": ordinal, "source_internal_id": 14300 + ordinal,
            "source_session": SESSIONS[ordinal % len(SESSIONS)], "prompt": prompt(ordinal), "score_units": 150,
            "knowledge_points": [{"label": label, "score_units": value} for label, value in points.items()],
            "candidate_presentation": CANDIDATE, "materials_dir": f"{folder}/materials",
            "material_files": [declared_entry(f"{folder}/materials", CANDIDATE)],
            "full_answer_dir": f"{folder}/full_answer",
            "full_answer_files": [declared_entry(f"{folder}/full_answer", CANDIDATE)], "practice_steps": steps,
            "reference_totals": {"materials": [0] + totals[:-1], "answers": totals, "full_answer": 150},
            "scoring_rules": clauses_and_rules(ordinal)[2]}


def contract(questions):
    variants = [{"question_id": q["id"], "prompt_sha256": hashlib.sha256(q["prompt"].encode("utf-8")).hexdigest(),
                 "clauses": clauses_and_rules(q["ordinal"])[1]} for q in questions]
    return {"schema_version": 1, "subject_code": "wps_presentation", "variants": variants}


def write():
    questions = [question(n) for n in range(1, len(TOPICS) + 1)]
    write_json("wps_presentation_bank.json", {"schema_version": 1, "subject_code": "wps_presentation",
                                              "questions": questions})
    write_json(CONTRACT, contract(questions))
    write_bytes(ATTRIBUTES, b"* -text\n")
