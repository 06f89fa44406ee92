"""The MS Word operation bank of subject 15 (ms_word_bank.json): 28 questions of three steps, each a short article
of its own topic. Step 1 sets the title's font and makes it bold, step 2 centres the title and sets its size,
step 3 indents the first line of both body paragraphs. Every snapshot (material, the state after each step, the
full answer) is written here, and the bank records for each of them the captured reference result: the total, the
rules found correct and the candidate answer shown for every rule, which is what the rules give on that
snapshot."""

from demo_content.common import SubjectCopies, declared_entry, write_bytes, write_json
from demo_content.ooxml import docx

ASSET_ROOT = "assets/ms_word"
CANDIDATE = "WORD.docx"

TOPICS = ["人工智能的发展", "绿色低碳生活", "中国航天成就", "数字经济", "传统文化的传承", "青少年阅读",
          "智慧交通", "海洋保护", "乡村振兴", "健康中国", "网络文明", "科技与教育", "城市垃圾分类",
          "新能源汽车", "非物质文化遗产", "湿地生态", "在线学习", "节约粮食", "大运河文化", "防范电信诈骗",
          "博物馆之旅", "高铁时代", "雪域高原", "茶文化", "志愿精神", "家风家训", "森林防火", "科学普及"]
FONTS = {"15": ["黑体", "楷体", "仿宋", "隶书"], "65": ["华文中宋", "幼圆", "华文行楷", "方正姚体"]}
SIZES = [(22, "二号"), (18, "小二"), (16, "三号")]
INDENT = 420  # two characters of 10.5 points
BODY_SIZE = 21  # 10.5 points (五号), in half-points

# Subject 15's copy at the content root and subject 65's own in its nested root.
COPIES = SubjectCopies(len(TOPICS), 11, {"15": 15100, "65": 65100})

# (step units, [(rule units, what it checks)]) in step order; every rule has the next source ordinal.
STEPS = [(1000, [(500, "font"), (500, "bold")]), (800, [(400, "align"), (400, "size")]),
         (700, [(350, "indent1"), (350, "indent2")])]


def style(ordinal):
    fonts = COPIES.pick(FONTS)
    return fonts[COPIES.seed(ordinal) % len(fonts)], SIZES[COPIES.seed(ordinal) % len(SIZES)]


def paragraphs(ordinal, stage):
    """The document after `stage` steps (0 is the material)."""
    topic = TOPICS[COPIES.seed(ordinal) - 1]
    font, (size, _) = style(ordinal)
    title = {}
    if stage >= 1:
        title.update(font=font, bold=True)
    if stage >= 2:
        title.update(align="center", size=size * 2)
    # The body's size is written out: two characters of indent are 420 twips only at 10.5 points, and a program
    # reading a document without a size takes its own default.
    body = {"size": BODY_SIZE, **({"first_line": INDENT} if stage >= 3 else {})}
    return [(topic, title),
            (f"{topic}是社会各界普遍关注的话题。本文简要介绍{topic}的由来、现状与意义，帮助读者形成整体认识。", body),
            (f"了解{topic}，有助于我们在学习和生活中做出更好的选择。请同学们结合实际，谈谈自己的体会。", body)]


def rule_parts(ordinal, check):
    """The selector, expected value, requirement and the candidate-answer texts (done, not done) of a rule."""
    font, (size, size_name) = style(ordinal)
    return {
        "font": ("paragraphs[0].runs[0].font_name", font, f"标题字体设置为{font}", (font, "宋体")),
        "bold": ("paragraphs[0].runs[0].bold", True, "标题加粗", ("加粗", "未加粗")),
        "align": ("paragraphs[0].alignment", "center", "标题居中对齐", ("居中", "左对齐")),
        "size": ("paragraphs[0].runs[0].font_size_pt", size, f"标题字号设置为{size_name}", (size_name, "五号")),
        "indent1": ("paragraphs[1].first_line_twips", INDENT, "第一段首行缩进 2 字符", ("首行缩进 2 字符", "无缩进")),
        "indent2": ("paragraphs[2].first_line_twips", INDENT, "第二段首行缩进 2 字符", ("首行缩进 2 字符", "无缩进")),
    }[check]


def rules(ordinal):
    """(step index, rule record) in source order."""
    q = f"Q{ordinal:03d}"
    found, source = [], 0
    for index, (_, checks) in enumerate(STEPS):
        step = f"{q}-S{index + 1:02d}"
        for number, (units, check) in enumerate(checks, 1):
            source += 1
            selector, expected, requirement, _ = rule_parts(ordinal, check)
            found.append((index, check, {
                "id": f"{step}-R{number:02d}", "step_id": step, "source_ordinal": source, "engine": "ooxml",
                "selector": selector, "expected": expected, "score_units": units, "requirement": requirement,
                "knowledge_point": ["字体格式", "段落格式", "段落格式"][index]}))
    return found


def captured(ordinal, stage):
    """The reference result of the snapshot after `stage` steps: the rules of the steps done are correct."""
    correct, total, answers = [], 0, {}
    for index, check, rule in rules(ordinal):
        done = index < stage
        if done:
            correct.append(rule["source_ordinal"])
            total += rule["score_units"]
        answers[str(rule["source_ordinal"])] = rule_parts(ordinal, check)[3][0 if done else 1]
    return total, correct, answers


def references(ordinal, material_stage, answer_stage):
    material, answer = captured(ordinal, material_stage), captured(ordinal, answer_stage)
    return {"reference_score_units": {"material": material[0], "answer": answer[0]},
            "reference_correct_rule_ordinals": {"material": material[1], "answer": answer[1]},
            "reference_candidate_answers": {"material": material[2], "answer": answer[2]}}


def tasks(ordinal):
    """What each step asks for, with its values: the prompt's numbered lines and the step panel's texts."""
    font, (size, size_name) = style(ordinal)
    return [f"将标题段文字设置为{font}、加粗", f"将标题段设置为居中对齐，字号设置为{size_name}（{size} 磅）",
            "将正文两个段落设置为首行缩进 2 字符"]


def prompt(ordinal):
    lines = [f"（{n}）{task}；" for n, task in enumerate(tasks(ordinal), 1)]
    lines[-1] = lines[-1][:-1] + "。"
    return (f"打开考生文件夹下的文档 {CANDIDATE}（{TOPICS[COPIES.seed(ordinal) - 1]}），按下列要求完成操作并保存：\n"
            + "\n".join(lines))


def question(ordinal):
    q = f"Q{ordinal:03d}"
    folder = f"{ASSET_ROOT}/{q}"
    names = ["material", "step1", "step2", "answer"]
    for stage, name in enumerate(names):
        write_bytes(f"{folder}/{name}/{CANDIDATE}", docx(paragraphs(ordinal, stage)))

    def files(name):
        return [declared_entry(f"{folder}/{name}", CANDIDATE)]

    practice = []
    for index, (units, _) in enumerate(STEPS):
        practice.append(dict({
            "id": f"{q}-P{index + 1:02d}", "ordinal": index + 1, "label": tasks(ordinal)[index],
            "step_ids": [f"{q}-S{index + 1:02d}"], "score_units": units, "materials_dir": f"{folder}/{names[index]}", "material_files": files(names[index]),
            "answer_dir": f"{folder}/{names[index + 1]}", "answer_files": files(names[index + 1])},
            **references(ordinal, index, index + 1)))
    text = prompt(ordinal)
    return dict({
        "id": f"MSWORD-{q}", "ordinal": ordinal, "score_units": 2500, "source_internal_id": COPIES.internal_id(ordinal),
        "prompt": text, "prompt_segments": [{"type": "text", "text": text}], "exam_sessions": [77],
        "candidate_document": CANDIDATE,
        "steps": [{"id": f"{q}-S{i + 1:02d}", "ordinal": i + 1, "score_units": units}
                  for i, (units, _) in enumerate(STEPS)],
        "scoring_rules": [rule for _, _, rule in rules(ordinal)],
        "materials_dir": f"{folder}/material", "material_files": files("material"),
        "full_answer_dir": f"{folder}/answer", "full_answer_files": files("answer"), "practice_steps": practice},
        **references(ordinal, 0, len(STEPS)))


def write_bank():
    write_json("ms_word_bank.json", {"subject_code": 15, "questions": [question(n) for n in range(1, len(TOPICS) + 1)]})


def write():
    COPIES.write_both(write_bank)
