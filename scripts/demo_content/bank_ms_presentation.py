"""The MS presentation operation bank of subject 15 (ms_presentation_bank.json with
assets/ms_presentation/exact_prompts.json): 32 questions scored by the difference of captured step snapshots.
A question is a short presentation on a topic of its own: its steps add a contents slide, add a closing slide and
give the first slide a transition. The step units of some questions leave a residual of -40 (the steps are worth
more than the question), the others none, some questions take three steps, and the last two
are made from scratch: their materials hold only the outline text, step 1 creates the presentation and is compared
with a blank presentation. Slides are added from layout placeholders, as a program adds them, and a transition is
written without a speed, which no prompt asks for."""

from demo_content.common import SubjectCopies, declared_entry, write_bytes, write_json
from demo_content.ooxml import pptx

ASSET_ROOT = "assets/ms_presentation"
CANDIDATE = "PPT.pptx"
OUTLINE = "大纲.txt"

TOPICS = ["校园文化节", "垃圾分类", "节约用水", "健康饮食", "网络安全", "低碳出行", "传统节日", "阅读的力量",
          "科技创新", "志愿服务", "交通安全", "防灾减灾", "心理健康", "诚信教育", "文明礼仪", "爱护动物",
          "保护森林", "海洋世界", "太空探索", "非遗传承", "美丽乡村", "数字生活", "运动与健康", "时间管理",
          "团队合作", "职业规划", "家乡美食", "城市公园", "古代建筑", "民族音乐", "植物的生长", "天气与气候"]
# The entries of the contents slide, per subject.
CONTENTS = {"15": ["背景与意义", "主要内容", "实践与行动"], "65": ["现状分析", "问题与对策", "未来展望"]}
# Each transition effect with the name the presentation program shows for it.
TRANSITIONS = [("fade", "淡出"), ("push", "推进"), ("wipe", "擦除"), ("split", "分割")]
SCRATCH = {31, 32}

# Subject 15's copy at the content root and subject 65's own in its nested root.
COPIES = SubjectCopies(len(TOPICS), 13, {"15": 15300, "65": 65300})


def plan(ordinal):
    """The step units and the residual of a question."""
    if ordinal in SCRATCH or ordinal % 4 == 0:
        return [500, 500, 500], 0
    if ordinal % 4 == 3:
        return [800, 740], -40
    # No positive residual: it is earned only by a file equal to the full answer, which no program writes.
    return [750, 750], 0


def deck(ordinal, stage):
    """The presentation after `stage` steps; nothing before step 1 of a question made from scratch."""
    topic = TOPICS[COPIES.seed(ordinal) - 1]
    if ordinal in SCRATCH and stage == 0:
        return None
    # A presentation made from scratch starts with the title slide of a new file; the slides a student adds are
    # made from the layout's placeholders, the body holding one paragraph per entry.
    slides = [("title", [topic, "主题宣讲"]) if ordinal in SCRATCH else [topic, "主题宣讲"]]
    if stage >= 1:
        slides.append(("content", ["目录"] + COPIES.pick(CONTENTS)))
    if stage >= 2:
        slides.append(("content", [f"{topic}总结", "谢谢观看"]))
    transitions = {1: TRANSITIONS[COPIES.seed(ordinal) % len(TRANSITIONS)][0]} if stage >= 3 else None
    return pptx(slides, transitions, placeholders=True, speed=None)


def blank():
    """A new, empty presentation as a program saves it: one title slide with empty placeholders. A question made
    from scratch compares its first step with it, so that nothing every new file has earns marks."""
    return pptx([("title", ["", ""])], placeholders=True, speed=None)


def tasks(ordinal):
    topic = TOPICS[COPIES.seed(ordinal) - 1]
    effect = TRANSITIONS[COPIES.seed(ordinal) % len(TRANSITIONS)][1]
    add_contents = "在第 1 张幻灯片之后新增一张幻灯片，标题为“目录”，正文依次为“" + "”“".join(COPIES.pick(CONTENTS)) + "”"
    add_summary = f"在末尾新增一张幻灯片，标题为“{topic}总结”，正文为“谢谢观看”"
    transition = f"为第 1 张幻灯片设置“{effect}”切换效果"
    if ordinal in SCRATCH:
        create = (f"新建演示文稿 {CANDIDATE}，第 1 张幻灯片标题为“{topic}”、副标题为“主题宣讲”，再按考生文件夹下"
                  f"{OUTLINE}的内容新增第 2 张幻灯片，标题为“目录”，正文依次为“" + "”“".join(COPIES.pick(CONTENTS)) + "”")
        return [create, add_summary, transition]
    steps = plan(ordinal)[0]
    return [add_contents, add_summary, transition][:len(steps)]


def prompt(ordinal):
    opening = (f"在考生文件夹下新建演示文稿 {CANDIDATE}（主题：{TOPICS[COPIES.seed(ordinal) - 1]}），" if ordinal in SCRATCH
               else f"打开考生文件夹下的演示文稿 {CANDIDATE}（主题：{TOPICS[COPIES.seed(ordinal) - 1]}），")
    lines = [f"（{n}）{task}；" for n, task in enumerate(tasks(ordinal), 1)]
    return opening + "按下列要求完成操作并保存：\n" + "\n".join(lines)


def question(ordinal):
    q = f"Q{ordinal:03d}"
    folder = f"{ASSET_ROOT}/{q}"
    units, residual = plan(ordinal)
    names = ["material"] + [f"step{n}" for n in range(1, len(units))] + ["answer"]
    for stage, name in enumerate(names):
        data = deck(ordinal, stage)
        if data is not None:
            write_bytes(f"{folder}/{name}/{CANDIDATE}", data)
    if ordinal in SCRATCH:
        write_bytes(f"{folder}/blank/{CANDIDATE}", blank())
        write_bytes(f"{folder}/material/{OUTLINE}", "\n".join(["目录"] + COPIES.pick(CONTENTS)).encode("utf-8") + b"\n")

    def files(name):
        listed = [CANDIDATE] if deck(ordinal, names.index(name)) is not None else [OUTLINE]
        return [declared_entry(f"{folder}/{name}", path) for path in listed]

    steps, rules = [], []
    for i, step_units in enumerate(units, 1):
        step = f"{q}-S{i:02d}"
        before, after = f"{folder}/{names[i - 1]}", f"{folder}/{names[i]}"
        steps.append({"id": step, "ordinal": i, "score_units": step_units, "step_materials_dir": before,
                      "material_files": files(names[i - 1]), "step_answers_dir": after,
                      "answer_files": files(names[i]), "label": tasks(ordinal)[i - 1]})
        reference_before = f"{folder}/blank" if ordinal in SCRATCH and i == 1 else before
        rules.append({"id": f"{step}-R01", "practice_step_id": step, "source_ordinal": i,
                      "score_units": step_units, "reference_material_dir": reference_before,
                      "reference_answer_dir": after})
    return {"id": f"MSPRESENT-{q}", "ordinal": ordinal, "source_internal_id": COPIES.internal_id(ordinal), "score": 15,
            "score_units": 1500, "prompt": prompt(ordinal), "candidate_presentation": CANDIDATE,
            "materials_dir": f"{folder}/material", "material_files": files("material"),
            "full_answer_dir": f"{folder}/answer", "full_answer_files": files("answer"), "practice_steps": steps,
            "scoring_rules": rules, "unassigned_score_units": residual, "exam_sessions": [77]}


def write_bank():
    questions = [question(n) for n in range(1, len(TOPICS) + 1)]
    write_json("ms_presentation_bank.json", {"schema_version": 1, "subject_code": "ms_presentation",
                                             "questions": questions})
    write_json(f"{ASSET_ROOT}/exact_prompts.json", {q["id"]: q["prompt"] for q in questions})


def write():
    COPIES.write_both(write_bank)
