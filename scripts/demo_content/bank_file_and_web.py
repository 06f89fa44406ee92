"""The Windows file-operation bank (wps_basic_operation_bank.json) and the internet bank (wps_web_question_bank.json)
that subjects 14 and 15 share: ten questions each.

A file-operation question works in a folder tree of its own theme and asks for five operations taken in turn from
creating a folder, deleting, renaming, copying and moving a file, setting the hidden or read-only attribute and
making a shortcut; each is scored from the final state of the candidate folder (2 points each). An internet
question has a small simulated site of its own topic and one mail: browse a page, save it as text, read the mail
and reply (10 points)."""

from demo_content.common import write_json

THEMES = [
    ("学习资料", "语文", "作文", ["提纲.txt", "范文.docx", "笔记.txt"]),
    ("班级活动", "照片", "通知", ["合影.jpg", "名单.xlsx", "安排.txt"]),
    ("旅行计划", "景点", "行程", ["路线.txt", "预算.xlsx", "清单.txt"]),
    ("音乐收藏", "民乐", "流行", ["歌单.txt", "简介.docx", "歌词.txt"]),
    ("读书笔记", "小说", "散文", ["摘抄.txt", "书目.xlsx", "感想.docx"]),
    ("体育比赛", "篮球", "田径", ["赛程.txt", "成绩.xlsx", "规则.docx"]),
    ("家庭账本", "收入", "支出", ["一月.xlsx", "二月.xlsx", "说明.txt"]),
    ("科技小组", "模型", "报告", ["设计.docx", "材料.txt", "数据.xlsx"]),
    ("美食菜谱", "家常菜", "甜点", ["做法.txt", "配料.txt", "图片.jpg"]),
    ("社团招新", "海报", "报名", ["文案.docx", "报名表.xlsx", "须知.txt"]),
]
OPERATIONS = ["create", "delete", "rename", "copy", "hidden", "move", "readonly", "shortcut"]


def win(*parts):
    return "\\".join(parts)


def operation(kind, root, first, second, files, ordinal):
    """The task text, the entries it needs before and its rule, for one operation."""
    a, b, c = files
    exists = {"kind": "exists"}
    if kind == "create":
        target = win(root, first, "新建" + str(ordinal))
        return (f"在考生文件夹下 {win(root, first)} 中新建文件夹 新建{ordinal}。", [],
                {"conditions": [dict(exists, path=target, entry_kind="directory")], "requirement": f"新建文件夹 {target}"})
    if kind == "delete":
        target = win(root, second, "旧" + c)
        return (f"将考生文件夹下 {target} 删除。", [{"path": target, "content": "过期文件，可删除。\n"}],
                {"conditions": [dict(exists, path=target, require=False)], "requirement": f"删除 {target}"})
    if kind == "rename":
        old, new = win(root, first, a), win(root, first, "新" + a)
        return (f"将考生文件夹下 {old} 重命名为 新{a}。", [{"path": old, "content": "待改名的文件。\n"}],
                {"conditions": [dict(exists, path=new), dict(exists, path=old, require=False)],
                 "requirement": f"将 {a} 重命名为 新{a}"})
    if kind == "copy":
        source, copy = win(root, b), win(root, second, b)
        return (f"将考生文件夹下 {source} 复制到考生文件夹下 {win(root, second)} 中。",
                [{"path": source, "content": "需要复制的文件。\n"}],
                {"conditions": [dict(exists, path=copy), dict(exists, path=source)], "requirement": f"复制 {b}"})
    if kind == "move":
        source, moved = win(root, second, c), win(root, first, c)
        return (f"将考生文件夹下 {source} 移动到考生文件夹下 {win(root, first)} 中。",
                [{"path": source, "content": "需要移动的文件。\n"}],
                {"conditions": [dict(exists, path=moved), dict(exists, path=source, require=False)],
                 "requirement": f"移动 {c}"})
    if kind in ("hidden", "readonly"):
        target = win(root, "属性" + ("隐藏" if kind == "hidden" else "只读") + ".txt")
        name = "隐藏" if kind == "hidden" else "只读"
        return (f"为考生文件夹下 {target} 设置{name}属性。",
                [{"path": target, "content": "设置属性的文件。\n", "archive": False}],
                {"conditions": [{"path": target, "kind": kind}], "requirement": f"设置{name}属性"})
    source = win(root, "目录.txt")
    return (f"在考生文件夹下建立 {source} 的快捷方式 目录.lnk。", [{"path": source, "content": "目录。\n"}],
            {"conditions": [{"path": "目录.lnk", "kind": "shortcut"}], "requirement": "建立快捷方式"})


def basic_question(ordinal):
    root, first, second, files = THEMES[ordinal - 1]
    entries = [{"path": root, "kind": "directory"}, {"path": win(root, first), "kind": "directory"},
               {"path": win(root, second), "kind": "directory"}]
    tasks, rules = [], []
    for step in range(5):
        kind = OPERATIONS[(ordinal + step * 3) % len(OPERATIONS)]
        task, needed, rule = operation(kind, root, first, second, files, ordinal)
        tasks.append(task)
        entries += needed
        rules.append(dict(rule, points=2))
    return {"ordinal": ordinal, "internal_id": 9100 + ordinal, "tasks": tasks, "initial_entries": entries,
            "scoring_rules": rules, "exam_sessions": [77], "source_text": "演示题目（合成）"}


SITES = [
    ("校园新闻网", "运动会", "第十届校运会圆满落幕，各班运动员奋勇争先。", "王老师", "wang@example.edu.cn", "运动会照片", "收到，谢谢老师！"),
    ("城市图书馆", "开放时间", "图书馆周一闭馆，其余每天九点开放。", "图书管理员", "library@example.org", "借阅提醒", "已知悉，按时归还。"),
    ("天气服务站", "本周天气", "本周以晴为主，周末有小雨，气温十五至二十二度。", "气象小组", "weather@example.org", "天气周报", "谢谢提醒。"),
    ("健康生活网", "饮食建议", "每天吃够蔬菜水果，少油少盐，多喝白开水。", "校医室", "clinic@example.edu.cn", "体检安排", "好的，我会准时参加。"),
    ("科普知识馆", "月球小知识", "月球是地球唯一的天然卫星，距地球约三十八万千米。", "科技社", "science@example.edu.cn", "讲座通知", "我报名参加。"),
    ("旅游资讯网", "古镇游览", "古镇保存有明清建筑群，游客可乘船游览。", "李导游", "guide@example.com", "行程确认", "行程已确认。"),
    ("环保宣传站", "垃圾分类", "垃圾分为可回收物、有害垃圾、厨余垃圾和其他垃圾。", "环保社", "green@example.org", "志愿活动", "我愿意参加志愿活动。"),
    ("美食分享站", "家常豆腐", "豆腐切块煎至金黄，加入青椒和酱汁翻炒即可。", "张阿姨", "zhang@example.com", "菜谱分享", "谢谢分享，我试试。"),
    ("交通安全网", "过马路", "过马路要走人行横道，遵守红绿灯。", "交通中队", "traffic@example.gov.cn", "安全教育", "已阅读，谨记安全。"),
    ("文化艺术网", "书法展览", "书法展展出作品一百余幅，免费向市民开放。", "美术老师", "art@example.edu.cn", "展览邀请", "我会去参观。"),
]


def web_question(ordinal):
    site, page, body, sender_name, sender, subject, reply = SITES[ordinal - 1]
    key = f"page{ordinal}"
    url = f"localhost/{key}"
    saved = f"{page}.txt"
    message = {"id": "m1", "from": sender, "to": ["student@example.com"], "cc": [], "subject": subject,
               "body": f"同学你好：{subject}的详细内容见附件，请阅读后回复。——{sender_name}",
               "time": f"2024-03-{ordinal:02d} 09:00", "attachments": [{"name": f"{subject}.txt",
                                                                         "content": f"{subject}（演示附件）"}]}
    return {
        "ordinal": ordinal, "internal_id": 9200 + ordinal,
        "tasks": [f"打开 http://localhost/ 的“{page}”页面，将页面以文本文件格式保存到考生文件夹下，命名为 {saved}。",
                  f"接收并阅读来自 {sender} 的邮件，并回复“{reply}”。"],
        "website": {"home_url": "localhost/", "pages": {
            "localhost/": {"key": "home", "title": site, "body": f"欢迎访问{site}（本地模拟站点）。",
                           "links": [{"text": page, "url": url}]},
            url: {"key": key, "title": page, "body": body, "links": [{"text": "返回首页", "url": "localhost/"}],
                  "image": {"label": f"{page}配图"}}}},
        "initial_files": [{"path": "说明.txt", "content": "请按题目要求完成上网操作。"}],
        "initial_messages": [message], "source_text": "演示题目（合成）",
        "scoring_rules": [
            {"kind": "visited_page", "url": url, "points": 2, "requirement": f"浏览“{page}”页面"},
            {"kind": "saved_file", "path": saved, "save_kind": "text", "page_key": key, "points": 3,
             "requirement": f"以文本文件保存“{page}”页面"},
            {"kind": "received_read", "from": sender, "points": 2, "requirement": "阅读邮件"},
            {"kind": "sent_message", "to": [sender], "body": reply, "reply_to": "m1", "points": 3,
             "requirement": "回复邮件"}],
    }


def write():
    write_json("wps_basic_operation_bank.json",
               {"basic_operation_questions": [basic_question(n) for n in range(1, len(THEMES) + 1)]})
    write_json("wps_web_question_bank.json", {"web_questions": [web_question(n) for n in range(1, len(SITES) + 1)]})
