"""The Python-language choice questions of subject 66 (基础, 控制, 函数, 组合, 文件, 生态): hand-written questions and
programs whose printed output is the answer, worked out by running them here. The programs use only what
behaves alike in Python 3.5, the exam's interpreter (no f-strings, no printing of dictionaries or sets)."""

import contextlib
import io

from demo_content.choice_common import choice_item, facts, take

POINTS = ["基础", "控制", "函数", "组合", "文件", "生态"]


def output_of(program):
    """What the program prints, its trailing line break dropped."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(program, {})
    return out.getvalue().rstrip("\n")


def shown(text):
    """An output as an option: its lines joined by "↵" when it has several."""
    return text.replace("\n", "↵") if text else "（无输出）"


def program_item(ordinal, program, variants, lead="以下程序的输出结果是？"):
    """A question showing `program`; its options are its output and those of the variant programs (the same
    program with one thing changed, as a student might misread it)."""
    right = output_of(program)
    wrong = []
    for variant in variants:
        try:
            wrong.append(shown(output_of(variant)))
        except Exception:  # noqa: BLE001 - a variant that fails is the "运行出错" option
            wrong.append("运行出错")
    wrong.append("运行出错")
    title = lead + "\n" + program.rstrip("\n")
    return choice_item(ordinal, title, shown(right), wrong, "运行程序，输出为 %s。" % shown(right))


def expression_item(ordinal, expression, wrong, explanation):
    value = eval(expression, {})
    more = [repr(value + 1), repr(value * 10)] if isinstance(value, (int, float)) and not isinstance(value, bool) else []
    return choice_item(ordinal, "表达式 %s 的值是？" % expression, repr(value), list(wrong) + more + ["运行出错"],
                       explanation % repr(value))


BASICS = [
    ("Python 中用来表示单行注释的符号是？", "#", ["//", "/*", "--"], "以 # 开头直到行尾为注释。"),
    ("下列选项中可以作为 Python 变量名的是？", "_count", ["2count", "count-1", "for"], "变量名由字母、数字、下划线组成，不能以数字开头，不能是关键字。"),
    ("下列不是 Python 关键字的是？", "print", ["if", "while", "lambda"], "print 是内置函数，不是关键字。"),
    ("Python 语言通过什么来表示代码块？", "缩进", ["花括号", "begin 和 end", "分号"], "Python 以缩进划分代码块。"),
    ("type(3.0) 的结果是？", "<class 'float'>", ["<class 'int'>", "<class 'str'>", "<class 'complex'>"], "3.0 是浮点数。"),
    ("以下关于 Python 字符串的说法中正确的是？", "字符串是不可变类型", ["字符串可以用下标修改其中的字符",
                                                   "单引号和双引号表示的字符串不同", "字符串不能用 + 连接"],
     "字符串创建后不能原地修改。"),
    ("input() 函数的返回值类型是？", "字符串", ["整数", "浮点数", "由输入内容决定"], "input() 总是返回字符串。"),
    ("Python 中表示复数虚部的字母是？", "j", ["i", "k", "e"], "如 3+4j。"),
    ("eval(\"3 + 4 * 2\") 的结果是？", "11", ["14", "'3 + 4 * 2'", "报错"], "eval 计算字符串中的表达式。"),
    ("下列语句中能够同时给 a、b 赋值的是？", "a, b = 1, 2", ["a = 1, b = 2", "a = b = 1, 2", "(a = 1, b = 2)"], "多重赋值用逗号分隔。"),
]

CONTROL = [
    ("下列哪个语句可以提前结束整个循环？", "break", ["continue", "pass", "return"], "break 跳出所在的整个循环。"),
    ("continue 语句的作用是？", "结束本次循环，继续下一次循环", ["结束整个循环", "结束整个程序", "什么也不做"],
     "continue 跳过本次循环余下的语句。"),
    ("range(2, 10, 3) 产生的整数序列是？", "2, 5, 8", ["2, 5, 8, 11", "3, 6, 9", "2, 4, 6, 8"], "从 2 开始步长 3，不含 10。"),
    ("Python 中实现多分支选择的关键字组合是？", "if…elif…else", ["switch…case", "if…else if…else", "select…when"],
     "Python 没有 switch，用 elif 实现多分支。"),
    ("while 循环的 else 子句在什么时候执行？", "循环正常结束（没有被 break 打断）时", ["每次循环结束时",
                                                                "循环被 break 打断时", "从不执行"],
     "循环未被 break 中断而结束时执行 else。"),
    ("try…except 语句的作用是？", "捕获并处理程序运行时的异常", ["定义函数", "实现循环", "导入模块"], "异常处理使程序在出错时不直接终止。"),
    ("pass 语句的作用是？", "空操作，用作占位", ["结束循环", "跳过本次循环", "抛出异常"], "pass 不做任何事。"),
    ("下列关于 for 循环的说法中正确的是？", "可以遍历字符串、列表等可迭代对象", ["只能遍历 range", "循环变量必须是整数",
                                                            "不能嵌套"], "for 遍历任何可迭代对象。"),
]

FUNCTIONS = [
    ("Python 中定义函数使用的关键字是？", "def", ["function", "fun", "define"], "用 def 定义函数。"),
    ("函数中没有 return 语句时，函数的返回值是？", "None", ["0", "空字符串", "报错"], "没有 return 时返回 None。"),
    ("lambda 表达式用于定义？", "匿名函数", ["类", "模块", "全局变量"], "lambda 创建简单的匿名函数。"),
    ("在函数内部修改全局变量的值，需要先用哪个关键字声明？", "global", ["nonlocal", "static", "extern"], "global 声明使用全局变量。"),
    ("函数定义 def f(a, b=2, *args, **kwargs) 中，*args 接收的是？", "多余的位置参数组成的元组",
     ["多余的关键字参数组成的字典", "一个列表", "默认参数"], "*args 收集多余的位置参数。"),
    ("关于递归函数，下列说法正确的是？", "必须有结束递归的条件", ["不能有参数", "一定比循环快", "不能有返回值"],
     "没有终止条件的递归会无限进行。"),
    ("下列函数中能返回序列中最大值的是？", "max()", ["len()", "sum()", "abs()"], "max 返回最大的元素。"),
    ("可选参数（带默认值的参数）在定义时必须放在？", "非可选参数之后", ["所有参数之前", "任意位置", "*args 之后才能使用"],
     "带默认值的参数要写在无默认值参数的后面。"),
]

COLLECTIONS = [
    ("下列类型中属于不可变类型的是？", "元组", ["列表", "字典", "集合"], "元组创建后不能修改。"),
    ("字典的键不能是？", "列表", ["整数", "字符串", "元组"], "字典的键必须是可哈希的不可变对象。"),
    ("集合类型的主要特点是？", "元素无序且不重复", ["元素有序且可重复", "只能存放数字", "可以用下标访问"], "集合元素无序、唯一。"),
    ("向列表 ls 末尾添加一个元素 x 的方法是？", "ls.append(x)", ["ls.add(x)", "ls.insert(x)", "ls.push(x)"], "append 在末尾追加。"),
    ("删除字典 d 中键为 k 的元素可以使用？", "del d[k]", ["d.remove(k)", "d.delete(k)", "d.discard(k)"], "del 或 pop 删除字典元素。"),
    ("下列创建空集合的写法正确的是？", "set()", ["{}", "[]", "()"], "{} 创建的是空字典。"),
    ("序列类型中，用于返回元素 x 第一次出现位置的方法是？", "index(x)", ["find(x)", "count(x)", "pos(x)"],
     "列表和元组都有 index 方法。"),
    ("字典的 items() 方法返回的是？", "所有键值对", ["所有键", "所有值", "字典的长度"], "items() 返回键值对视图。"),
]

FILES = [
    ("以只读方式打开文本文件的模式是？", "'r'", ["'w'", "'a'", "'x'"], "r 为只读，是默认模式。"),
    ("以 'w' 模式打开一个已经存在的文件时会？", "清空原有内容", ["在末尾追加", "报错", "只能读"], "w 模式覆盖写。"),
    ("以 'a' 模式打开文件写入时，数据会写在？", "文件末尾", ["文件开头", "覆盖全部内容", "随机位置"], "a 为追加模式。"),
    ("文件对象的 readlines() 方法返回？", "由各行组成的列表", ["整个文件的字符串", "第一行", "行数"], "readlines 返回行列表。"),
    ("文件对象的 read() 方法在不带参数时会？", "读取剩余的全部内容", ["只读一行", "只读一个字符", "读取文件名"],
     "read() 读到文件结尾。"),
    ("关闭文件对象 f 的方法是？", "f.close()", ["f.end()", "close(f)", "f.exit()"], "用完文件应调用 close()。"),
    ("使用 with open(...) as f: 打开文件的好处是？", "离开 with 块时自动关闭文件", ["可以同时打开多个程序",
                                                              "文件内容自动加密", "读写速度更快"],
     "with 语句保证文件被正确关闭。"),
    ("以二进制只读方式打开文件的模式是？", "'rb'", ["'rt'", "'r+'", "'wb'"], "b 表示二进制模式。"),
    ("CSV 文件中各数据项之间通常用什么分隔？", "英文逗号", ["分号", "空格", "制表符加换行"], "CSV 即逗号分隔值。"),
    ("文件对象的 write() 方法的参数应为？", "字符串（文本模式下）", ["列表", "整数", "任意对象"], "文本模式下 write 写入字符串。"),
    ("要把列表 ls 中的字符串逐行写入文件，可以使用？", "f.writelines(s + '\\n' for s in ls)",
     ["f.write(ls)", "f.readlines(ls)", "f.append(ls)"], "writelines 写入字符串序列，不自动加换行。"),
    ("seek(0) 方法的作用是？", "把文件读写位置移到文件开头", ["关闭文件", "清空文件", "跳到文件末尾"], "seek 改变读写位置。"),
    ("打开文件时指定 encoding=\"utf-8\" 的作用是？", "按 UTF-8 编码读写文本", ["把文件压缩", "把文件设为只读",
                                                                   "把内容转为二进制"], "encoding 指定文本编码。"),
    ("文件的打开模式 'r+' 表示？", "读写方式打开已存在的文件", ["只写", "追加", "创建新文件"], "r+ 可读可写，文件须存在。"),
    ("用 for line in f: 遍历文本文件时，每次得到的是？", "一行文本（含行末换行符）", ["一个字符", "一个单词", "整个文件"],
     "文件对象按行迭代。"),
]

ECOSYSTEM = [
    ("jieba", "中文分词"), ("turtle", "绘制图形"), ("random", "产生随机数"), ("time", "处理时间"),
    ("PyInstaller", "把程序打包成可执行文件"), ("numpy", "多维数组与数值计算"), ("pandas", "数据分析与表格处理"),
    ("matplotlib", "绘制数据图表"), ("requests", "发送网络请求"), ("scrapy", "网络爬虫框架"),
    ("beautifulsoup4", "解析网页 HTML"), ("wordcloud", "生成词云"), ("Django", "Web 开发框架"), ("pygame", "游戏开发"),
    ("scikit-learn", "机器学习"), ("PyQt5", "图形用户界面开发"), ("openpyxl", "读写 Excel 文件"), ("Pillow", "图像处理"),
    ("math", "数学运算"), ("os", "操作系统与文件路径"), ("datetime", "日期和时间"), ("csv", "读写 CSV 文件"),
    ("json", "处理 JSON 数据"), ("re", "正则表达式"), ("Flask", "轻量级 Web 框架"), ("TensorFlow", "深度学习"),
    ("networkx", "复杂网络分析"), ("SymPy", "符号数学计算"), ("python-docx", "读写 Word 文档"), ("tkinter", "标准图形界面库"),
]
STANDARD = {"turtle", "random", "time", "math", "os", "datetime", "csv", "json", "re", "tkinter"}


def basics_items():
    items = []
    for a, b in ((17, 5), (23, 4), (-7, 2), (100, 7), (9, 4), (45, 6), (-13, 5), (38, 9)):
        expression = "%d // %d" % (a, b)
        value = a // b
        items.append(expression_item(len(items), expression, [repr(a / b), repr(value + 1), repr(a % b)],
                                     "// 是向下取整的整数除法，结果为 %s。"))
        items.append(expression_item(len(items), "%d %% %d" % (a, b), [repr(a // b), repr(-(abs(a) % b)) if a < 0 else
                                                                     repr(a % b + 1), repr(b - 1 if a % b != b - 1 else 0)],
                                     "%% 取余数，余数与除数同号，结果为 %s。"))
    for base, power in ((2, 10), (3, 4), (5, 3), (2, -1), (10, 0), (4, 0.5)):
        expression = "%s ** %s" % (base, power)
        value = eval(expression)
        items.append(expression_item(len(items), expression, [repr(base * power), repr(value * 2), repr(power ** base)],
                                     "** 是乘方运算，结果为 %s。"))
    for text, method in (("'Python'", ".upper()"), ("'Hello World'", ".lower()"), ("'  abc  '", ".strip()"),
                         ("'a,b,c,d'", ".count(',')"), ("'banana'", ".find('n')"), ("'banana'", ".replace('a', 'o')"),
                         ("'python'", ".capitalize()"), ("'2026'", ".isdigit()"), ("'abc'", " * 3"),
                         ("'Python'", "[1:4]"), ("'Python'", "[::-1]"), ("'Python'", "[-2]"), ("len('二级Python')", ""),
                         ("'-'.join(['a', 'b', 'c'])", ""), ("'a b  c'.split()", ""), ("str(3.14)", ""),
                         ("int('0x1A', 16)", ""), ("float('2.50')", ""), ("round(2.675, 2)", ""), ("abs(-3.5)", ""),
                         ("divmod(17, 5)", ""), ("chr(ord('a') + 2)", ""), ("'%05.1f' % 3.14159", ""),
                         ("'{:>6}'.format('ab')", ""), ("'{:.3f}'.format(2 / 3)", ""), ("bool('')", ""), ("3 > 2 > 1", ""),
                         ("1 == 1.0", ""), ("0.1 + 0.2 == 0.3", ""), ("max('apple', 'banana')", "")):
        expression = text + method
        value = eval(expression, {})
        if isinstance(value, bool):
            wrong = ["True" if not value else "False", "None", "1"]
        elif isinstance(value, str):
            wrong = [repr(value.upper() if value != value.upper() else value.lower()), repr(value[::-1] + value[:1]),
                     repr(value[1:] or value + value), repr(value + " ")]
        elif isinstance(value, int):
            wrong = [repr(value + 1), repr(value - 1), repr(value * 2)]
        elif isinstance(value, float):
            wrong = [repr(value + 1), repr(int(value)), repr(value * 10)]
        elif isinstance(value, list):
            wrong = [repr(list(reversed(value))), repr(value[:-1]), repr(" ".join(value))]
        else:
            wrong = [repr(value[::-1]), repr(list(value)), repr((value[0],))]
        items.append(expression_item(len(items), expression, wrong, "在 Python 中求值，结果为 %s。"))
    return items


def control_items():
    items = []
    for start, stop, step in ((1, 10, 2), (0, 5, 1), (10, 0, -3), (2, 9, 3), (5, 20, 5), (1, 6, 1), (3, 15, 4),
                              (20, 1, -5)):
        program = "s = 0\nfor i in range(%d, %d, %d):\n    s += i\nprint(s)\n" % (start, stop, step)
        items.append(program_item(len(items), program, [program.replace("s += i", "s = i"),
                                                        program.replace("range(%d, %d" % (start, stop),
                                                                        "range(%d, %d" % (start, stop + step)),
                                                        program.replace("s = 0", "s = 1")]))
    for n in (5, 6, 8, 10, 12, 15):
        program = "n = %d\ncount = 0\nwhile n > 1:\n    if n %% 2 == 0:\n        n = n // 2\n    else:\n" \
                  "        n = 3 * n + 1\n    count += 1\nprint(count)\n" % n
        items.append(program_item(len(items), program, [program.replace("n = %d\n" % n, "n = %d\n" % (n + 1)),
                                                        program.replace("n > 1", "n > 2"),
                                                        program.replace("count = 0", "count = 1")]))
    for limit, skip in ((10, 3), (12, 4), (9, 2), (15, 5), (8, 3), (20, 7)):
        program = "for i in range(1, %d):\n    if i %% %d == 0:\n        continue\n    if i > %d:\n        break\n" \
                  "    print(i, end=\",\")\n" % (limit, skip, limit - 3)
        items.append(program_item(len(items), program, [program.replace("continue", "break"),
                                                        program.replace("break", "continue"),
                                                        program.replace("i %% %d" % skip, "i %% %d" % (skip + 1))]))
    for score in (95, 82, 76, 61, 45):
        program = "score = %d\nif score >= 90:\n    print(\"优秀\")\nelif score >= 80:\n    print(\"良好\")\n" \
                  "elif score >= 60:\n    print(\"及格\")\nelse:\n    print(\"不及格\")\n" % score
        items.append(choice_item(len(items), "以下程序的输出结果是？\n" + program.rstrip("\n"), output_of(program),
                                 ["优秀", "良好", "及格", "不及格"], "score 为 %d，按条件依次判断，输出 %s。" % (
                                     score, output_of(program))))
    return items


def function_items():
    items = []
    for a, b in ((3, 4), (5, 1), (2, 7), (10, 3), (6, 6), (1, 9)):
        program = "def f(x, y=2):\n    return x * y + 1\nprint(f(%d) + f(%d, %d))\n" % (a, a, b)
        items.append(program_item(len(items), program, [program.replace("y=2", "y=1"),
                                                        program.replace("+ 1", "- 1"),
                                                        program.replace("f(%d) +" % a, "f(%d) *" % a)]))
    for n in (4, 5, 6, 7, 8, 10):
        program = "def fact(n):\n    if n <= 1:\n        return 1\n    return n * fact(n - 1)\nprint(fact(%d))\n" % n
        items.append(program_item(len(items), program, [program.replace("fact(%d)" % n, "fact(%d)" % (n - 1)),
                                                        program.replace("fact(%d)" % n, "fact(%d)" % (n + 1)),
                                                        program.replace("return 1", "return 0").replace("n <= 1", "n <= 0")
                                                        + "print(%d)\n" % n]))
    for n in (5, 6, 7, 8, 9, 10):
        program = "def fib(n):\n    a, b = 0, 1\n    for _ in range(n):\n        a, b = b, a + b\n    return a\n" \
                  "print(fib(%d))\n" % n
        items.append(program_item(len(items), program, [program.replace("fib(%d)" % n, "fib(%d)" % (n - 1)),
                                                        program.replace("fib(%d)" % n, "fib(%d)" % (n + 1)),
                                                        program.replace("return a", "return b")]))
    for x in (3, 5, 8, 10, 12):
        program = "x = %d\ndef change():\n    x = 100\n    return x\ny = change()\nprint(x, y)\n" % x
        items.append(program_item(len(items), program, [program.replace("    x = 100", "    global x\n    x = 100"),
                                                        program.replace("print(x, y)", "print(y, x)"),
                                                        program.replace("return x", "return %d" % x)]))
    for values in ("[3, 8, 1, 6]", "[12, 5, 9]", "[7, 7, 2, 10]", "[4, 15, 11, 6, 2]"):
        program = "f = lambda ls: max(ls) - min(ls)\nprint(f(%s))\n" % values
        items.append(program_item(len(items), program, [program.replace("max(ls) - min(ls)", "max(ls) + min(ls)"),
                                                        program.replace("max(ls) - min(ls)", "max(ls)"),
                                                        program.replace("max(ls) - min(ls)", "len(ls)")]))
    return items


def collection_items():
    items = []
    for values, operation in (("[3, 1, 4, 1, 5]", "ls.sort()\nprint(ls)"), ("[3, 1, 4, 1, 5]", "ls.reverse()\nprint(ls)"),
                              ("[2, 4, 6, 8]", "ls.insert(1, 3)\nprint(ls)"), ("[5, 6, 7, 8, 9]", "print(ls[1:4])"),
                              ("[5, 6, 7, 8, 9]", "print(ls[::2])"), ("[1, 2, 3]", "ls.append([4, 5])\nprint(len(ls))"),
                              ("[1, 2, 3]", "ls.extend([4, 5])\nprint(len(ls))"), ("[9, 3, 7, 3]", "print(ls.count(3))"),
                              ("[9, 3, 7, 3]", "ls.remove(3)\nprint(ls)"), ("[9, 3, 7, 3]", "print(ls.pop(), ls)"),
                              ("[4, 2, 8]", "print(sum(ls) / len(ls))"), ("[4, 2, 8]", "print(sorted(ls, reverse=True))"),
                              ("['b', 'a', 'c']", "print(','.join(sorted(ls)))"), ("[1, 2, 3, 4]", "print(ls * 2)"),
                              ("[1, 2, 3, 4]", "print([x * x for x in ls if x % 2 == 0])")):
        program = "ls = %s\n%s\n" % (values, operation)
        variants = [program.replace("ls = %s" % values, "ls = %s[1:]" % values),
                    program.replace("ls = %s" % values, "ls = %s[:-1]" % values),
                    program.replace("ls = %s" % values, "ls = %s[::-1]" % values)]
        items.append(program_item(len(items), program, variants))
    for text in ("hello world", "banana", "mississippi", "abracadabra", "committee"):
        program = "d = {}\nfor ch in \"%s\":\n    d[ch] = d.get(ch, 0) + 1\nprint(len(d), max(d.values()))\n" % text
        items.append(program_item(len(items), program, [program.replace("len(d)", "len(\"%s\")" % text),
                                                        program.replace("max(d.values())", "min(d.values())"),
                                                        program.replace("+ 1", "+ 2")]))
    for first, second in (("{1, 2, 3}", "{2, 3, 4}"), ("{1, 3, 5, 7}", "{3, 4, 5}"), ("{2, 4, 6}", "{1, 2, 3, 4}"),
                          ("{'a', 'b'}", "{'b', 'c', 'd'}")):
        program = "a = %s\nb = %s\nprint(len(a | b), len(a & b), len(a - b))\n" % (first, second)
        a, b = eval(first), eval(second)
        union, both, only = len(a | b), len(a & b), len(a - b)
        wrong = ["%d %d %d" % values for values in ((both, union, only), (union, both, only + 1),
                                                     (len(a) + len(b), both, only), (union, both + 1, only))]
        items.append(choice_item(len(items), "以下程序的输出结果是？\n" + program.rstrip("\n"),
                                 "%d %d %d" % (union, both, only), wrong,
                                 "并集有 %d 个元素，交集 %d 个，差集 %d 个。" % (union, both, only)))
    for pairs in ("[('张明', 85), ('李华', 92), ('王芳', 78)]", "[('x', 3), ('y', 9), ('z', 6)]",
                  "[('春', 12), ('夏', 30), ('秋', 21), ('冬', 2)]"):
        program = "d = dict(%s)\nkey = max(d, key=d.get)\nprint(key, d[key])\n" % pairs
        items.append(program_item(len(items), program, [program.replace("max(d, key=d.get)", "min(d, key=d.get)"),
                                                        program.replace("max(d, key=d.get)", "max(d)"),
                                                        program.replace("max(d, key=d.get)", "min(d)")]))
    return items


def file_items():
    items = []
    for lines in (["a", "b", "c"], ["第一行", "第二行"], ["1", "22", "333", "4444"], ["x y z", "u v"], ["one", "", "three"]):
        program = "f = open(\"t.txt\", \"w\", encoding=\"utf-8\")\nf.write(\"%s\")\nf.close()\n" \
                  "f = open(\"t.txt\", encoding=\"utf-8\")\nprint(len(f.readlines()))\nf.close()\n" % "\\n".join(lines)
        count = len(lines)
        items.append(choice_item(len(items), "以下程序的输出结果是？\n" + program.rstrip("\n"), count,
                                 [count + 1, count - 1, len("\n".join(lines))],
                                 "写入的文本共 %d 行（最后一行没有换行符也算一行），readlines() 返回 %d 个元素。" % (count, count)))
    for lines in (["10", "20", "30"], ["5", "5", "5", "5"], ["1", "2", "3", "4", "5"]):
        data = "\\n".join(lines)
        program = "f = open(\"n.txt\", \"w\", encoding=\"utf-8\")\nf.write(\"%s\")\nf.close()\ntotal = 0\n" \
                  "for line in open(\"n.txt\", encoding=\"utf-8\"):\n    total += int(line)\nprint(total)\n" % data
        total = sum(int(x) for x in lines)
        items.append(choice_item(len(items), "以下程序的输出结果是？\n" + program.rstrip("\n"), total,
                                 [total + int(lines[0]), len(lines), "".join(lines)],
                                 "逐行读取并转换为整数累加，int() 会忽略行末的换行符，结果为 %d。" % total))
    return items


def ecosystem_items():
    items = []
    names = [name for name, _ in ECOSYSTEM]
    for index, (name, use) in enumerate(ECOSYSTEM):
        others = [other for other in names if other != name]
        wrong = [others[(index * 7 + k * 5) % len(others)] for k in range(3)]
        items.append(choice_item(len(items), "下列 Python 库中，主要用于%s的是？" % use, name, wrong,
                                 "%s 用于%s。" % (name, use)))
    third = [name for name in names if name not in STANDARD]
    for index, name in enumerate(sorted(STANDARD)):
        wrong = [third[(index * 3 + k * 4) % len(third)] for k in range(3)]
        listed = "、".join(sorted([name] + wrong, key=str.lower))
        items.append(choice_item(len(items), "%s 中，属于 Python 标准库（无需另行安装）的是？" % listed, name, wrong,
                                 "%s 是标准库，其余是需要用 pip 安装的第三方库。" % name))
    return items


def questions(point, count):
    families = {
        "基础": (facts(BASICS), basics_items()),
        "控制": (facts(CONTROL), control_items()),
        "函数": (facts(FUNCTIONS), function_items()),
        "组合": (facts(COLLECTIONS), collection_items()),
        "文件": (facts(FILES), file_items()),
        "生态": (ecosystem_items(),),
    }[point]
    return take(point, count, *families)
