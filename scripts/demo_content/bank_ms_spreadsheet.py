"""The MS spreadsheet operation bank of subject 15 (ms_spreadsheet_bank.json): 28 questions of three captured steps
each. Every question is a small statistics table of its own topic; step 1 adds a total column with a formula,
step 2 a second computed column, step 3 merges the title row across the table and widens the first column. The
workbooks of every snapshot (material, the state after each step, the full answer) are written here, and the bank
declares them with their sizes and digests."""


from demo_content.ooxml import column_name, xlsx
from demo_content.common import SubjectCopies, declared_entry, write_bytes, write_json

ASSET_ROOT = "assets/ms_spreadsheet"
CANDIDATE = "EXCEL.xlsx"
STEP_UNITS = [700, 600, 700]

# (topic, row label, the three measured columns, item names)
TOPICS = [
    ("某校图书借阅统计表", "班级", ["一月", "二月", "三月"], ["一班", "二班", "三班", "四班", "五班"]),
    ("某超市饮料销售统计表", "品名", ["第一周", "第二周", "第三周"], ["矿泉水", "果汁", "茶饮料", "咖啡", "酸奶"]),
    ("某公司部门差旅费用表", "部门", ["交通费", "住宿费", "餐费"], ["销售部", "技术部", "财务部", "行政部"]),
    ("某地区季度降水量表", "城市", ["一季度", "二季度", "三季度"], ["东城", "西城", "南城", "北城", "中城"]),
    ("某车间产品产量统计表", "班组", ["甲产品", "乙产品", "丙产品"], ["一组", "二组", "三组", "四组"]),
    ("某学院新生报到人数表", "专业", ["第一天", "第二天", "第三天"], ["计算机", "数学", "物理", "化学", "生物"]),
    ("某书店图书销售统计表", "类别", ["四月", "五月", "六月"], ["文学", "科技", "少儿", "教辅"]),
    ("某小区月度用水量表", "楼栋", ["七月", "八月", "九月"], ["一号楼", "二号楼", "三号楼", "四号楼", "五号楼"]),
    ("某景区游客人数统计表", "景点", ["上午", "中午", "下午"], ["山顶", "湖畔", "古寺", "竹林"]),
    ("某医院门诊人次统计表", "科室", ["周一", "周二", "周三"], ["内科", "外科", "儿科", "眼科", "口腔科"]),
    ("某电器商场销量统计表", "商品", ["华东", "华南", "华北"], ["电视机", "洗衣机", "冰箱", "空调"]),
    ("某中学期中考试成绩表", "姓名", ["语文", "数学", "英语"], ["张明", "李华", "王芳", "赵磊", "陈静", "刘洋"]),
    ("某农场作物产量统计表", "地块", ["小麦", "玉米", "大豆"], ["东一", "东二", "西一", "西二"]),
    ("某物流公司包裹数量表", "网点", ["十月", "十一月", "十二月"], ["城东", "城西", "城南", "城北", "开发区"]),
    ("某工厂设备能耗统计表", "设备", ["电力", "燃气", "用水"], ["一号机", "二号机", "三号机", "四号机"]),
    ("某社区志愿服务时长表", "小组", ["春季", "夏季", "秋季"], ["敬老组", "环保组", "助学组", "文艺组", "宣传组"]),
    ("某健身房会员签到统计表", "项目", ["一月", "二月", "三月"], ["瑜伽", "游泳", "器械", "单车"]),
    ("某餐厅菜品销售统计表", "菜品", ["午餐", "晚餐", "外卖"], ["宫保鸡丁", "麻婆豆腐", "鱼香肉丝", "红烧肉", "清炒时蔬"]),
    ("某出版社季度发行量表", "期刊", ["一季度", "二季度", "三季度"], ["科学画报", "文学月刊", "少年天地", "健康生活"]),
    ("某高校实验室使用时长表", "实验室", ["第一周", "第二周", "第三周"], ["物理实验室", "化学实验室", "生物实验室", "计算机房"]),
    ("某体育用品店销售统计表", "商品", ["篮球", "足球", "羽毛球"], ["一店", "二店", "三店", "四店", "五店"]),
    ("某旅行社团队出游人数表", "线路", ["五月", "六月", "七月"], ["海滨游", "古城游", "草原游", "雪山游"]),
    ("某银行网点业务量统计表", "网点", ["存款", "取款", "转账"], ["中山路", "解放路", "人民路", "建设路", "和平路"]),
    ("某快递员月度派件量表", "姓名", ["第一旬", "第二旬", "第三旬"], ["周强", "吴敏", "郑涛", "孙丽"]),
    ("某幼儿园午餐用量统计表", "班级", ["米饭", "蔬菜", "水果"], ["小一班", "小二班", "中一班", "中二班", "大一班"]),
    ("某影院观影人次统计表", "影厅", ["周五", "周六", "周日"], ["一号厅", "二号厅", "三号厅", "四号厅"]),
    ("某花店鲜花销售统计表", "花卉", ["情人节", "母亲节", "教师节"], ["玫瑰", "康乃馨", "百合", "向日葵", "郁金香"]),
    ("某图书馆座位预约统计表", "楼层", ["早场", "午场", "晚场"], ["一楼", "二楼", "三楼", "四楼"]),
]

# The second computed column: header and function.
SECOND = [("平均值", "AVERAGE"), ("最大值", "MAX"), ("最小值", "MIN")]
# The width of column A after step 3, per subject.
WIDTH = {"15": 16, "65": 18}

# Subject 15's copy at the content root and subject 65's own in its nested root.
COPIES = SubjectCopies(len(TOPICS), 9, {"15": 15200, "65": 65200})


def values(ordinal, rows):
    return [[20 + (COPIES.seed(ordinal) * 13 + r * 17 + c * 29) % 180 for c in range(3)] for r in range(rows)]


def cached(function, numbers):
    value = {"SUM": sum(numbers), "AVERAGE": sum(numbers) / len(numbers), "MAX": max(numbers),
             "MIN": min(numbers)}[function]
    return int(value) if float(value).is_integer() else round(value, 10)


def workbook(ordinal, stage):
    """The workbook after `stage` steps (0 is the material)."""
    title, label, measures, items = TOPICS[COPIES.seed(ordinal) - 1]
    second_label, second = SECOND[COPIES.seed(ordinal) % len(SECOND)]
    header = [label] + measures + (["合计"] if stage >= 1 else []) + ([second_label] if stage >= 2 else [])
    rows = [[title], header]
    for r, (item, numbers) in enumerate(zip(items, values(ordinal, len(items))), 3):
        row = [item] + numbers
        if stage >= 1:
            row.append((f"=SUM(B{r}:D{r})", cached("SUM", numbers)))
        if stage >= 2:
            row.append((f"={second}(B{r}:D{r})", cached(second, numbers)))
        rows.append(row)
    merges = [f"A1:{column_name(5)}1"] if stage >= 3 else []
    widths = [(1, 1, COPIES.pick(WIDTH))] if stage >= 3 else []
    return xlsx(rows, merges=merges, column_widths=widths)


def tasks(ordinal):
    """What each step asks for, with its cells and values: the prompt's numbered lines and the step panel's texts."""
    _, label, _, items = TOPICS[COPIES.seed(ordinal) - 1]
    second_label, second = SECOND[COPIES.seed(ordinal) % len(SECOND)]
    last = len(items) + 2
    return [f"在 E2 单元格输入“合计”，在 E3:E{last} 中用 SUM 函数计算每个{label}三项数据之和",
            f"在 F2 单元格输入“{second_label}”，在 F3:F{last} 中用 {second} 函数计算每个{label}三项数据的{second_label}",
            f"将 A1:F1 单元格合并，并将 A 列列宽设置为 {COPIES.pick(WIDTH)} 字符"]


def prompt(ordinal):
    lines = [f"（{n}）{task}；" for n, task in enumerate(tasks(ordinal), 1)]
    lines[-1] = lines[-1][:-1] + "。"
    return (f"打开考生文件夹下的工作簿 {CANDIDATE}（{TOPICS[COPIES.seed(ordinal) - 1][0]}），按下列要求完成操作并保存：\n"
            + "\n".join(lines))


def question(ordinal):
    q = f"Q{ordinal:03d}"
    folder = f"{ASSET_ROOT}/{q}"
    stages = {"material": 0, "step1": 1, "step2": 2, "answer": 3}
    for name, stage in stages.items():
        write_bytes(f"{folder}/{name}/{CANDIDATE}", workbook(ordinal, stage))

    def files(name):
        return [declared_entry(f"{folder}/{name}", CANDIDATE)]

    snapshot = ["material", "step1", "step2", "answer"]
    steps, practice, rules = [], [], []
    for i, units in enumerate(STEP_UNITS, 1):
        step, practice_id = f"{q}-S{i:02d}", f"{q}-P{i:02d}"
        before, after = f"{folder}/{snapshot[i - 1]}", f"{folder}/{snapshot[i]}"
        steps.append({"id": step, "score_units": units})
        practice.append({"id": practice_id, "ordinal": i, "label": tasks(ordinal)[i - 1], "step_ids": [step],
                         "score_units": units,
                         "materials_dir": before, "material_files": files(snapshot[i - 1]),
                         "answer_dir": after, "answer_files": files(snapshot[i])})
        rules.append({"id": f"{step}-R01", "step_id": step, "practice_step_id": practice_id, "score_units": units,
                      "source_ordinal": i, "reference_material_dir": before, "reference_answer_dir": after,
                      "logic": "单一"})
    return {"id": f"MSEXCEL-{q}", "ordinal": ordinal, "source_internal_id": COPIES.internal_id(ordinal), "score": 20,
            "score_units": 2000, "prompt": prompt(ordinal), "prompt_images": [], "candidate_workbook": CANDIDATE,
            "materials_dir": f"{folder}/material", "material_files": files("material"),
            "full_answer_dir": f"{folder}/answer", "full_answer_files": files("answer"), "steps": steps,
            "practice_steps": practice, "scoring_rules": rules, "knowledge_points": ["公式与函数", "单元格格式"],
            "exam_sessions": [77]}


def write_bank():
    write_json("ms_spreadsheet_bank.json", {"schema_version": 1, "subject_code": "ms_spreadsheet",
                                            "questions": [question(n) for n in range(1, len(TOPICS) + 1)]})


def write():
    COPIES.write_both(write_bank)
