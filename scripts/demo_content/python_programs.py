"""The program questions of subject 66: for each, its instruction (which names the values the program works with),
the starter file the student receives, the full answer, any data files, and the test runs that score it. Every
point runs the student's program (a "代码验证题" check with a test input, or a query of the output of a run
already made), so any program that does what the instruction says earns the point, whatever its shape, and a
program that only looks right does not. The answers are written for Python 3.5, the exam's interpreter."""

HEADER_BLANK = "# 请在______处使用一行代码或表达式替换\n# 注意：请不要修改其他已给出代码\n\n"
HEADER_FREE = "# 请在下面编写代码，完成题目要求\n# 注意：请不要修改已给出的代码\n\n"


def _single(value):
    """A check of a one-line output: the whole standard output equals the value once blanks are ignored."""
    return {"output_stream": "stdout", "match_type": "equals", "ignore_all_blanks": True, "conditions": [value]}


def _regex_escape(text):
    return "".join("\\" + c if c in "\\.^$*+?{}[]|()" else c for c in text)


def _lines(lines, separator=None):
    """A check of an output of several lines (or of several values on one line, split by `separator`): the
    standard output holds exactly those lines, in order, blanks around them allowed."""
    if separator is not None:
        body = (" *" + _regex_escape(separator) + " *").join(_regex_escape(part) for part in lines)
    else:
        body = "[ \\t]*\\n\\s*".join(_regex_escape(line) for line in lines)
    return {"output_stream": "stdout", "match_type": "regex", "conditions": ["^\\s*" + body + "\\s*$"]}


def _file_lines(path, lines):
    """An output-file rule: the file holds exactly these lines, in order."""
    body = "[ \\t]*\\n".join(_regex_escape(line) for line in lines)
    return {"path": path, "match_type": "regex", "conditions": ["^\\s*" + body + "\\s*$"]}


def _file_has(path, lines):
    """An output-file rule: each of these lines stands on a line of its own somewhere in the file."""
    return {"path": path, "match_type": "regex",
            "conditions": ["(?m)^[ \\t]*" + _regex_escape(line) + "[ \\t]*$" for line in lines]}


def run(score, description, stdin, check):
    return dict({"score": score, "description": description, "condition_type": "代码验证题", "stdin": stdin,
                 "timeout": 10}, **check)


def files_written(score, description, rules, stdin=""):
    """A point decided by the files a run writes: the run must end normally and leave the files as the rules say."""
    return {"score": score, "description": description, "condition_type": "代码验证题", "stdin": stdin, "timeout": 10,
            "compare_execution_exit_code": True, "match_type": "equals", "conditions": ["0"], "output_files": rules}


def retained(score, description, stdin, text):
    """A point answered from the output of the run of the same input that an earlier point made."""
    return {"score": score, "description": description, "condition_type": "代码验证题", "stdin": stdin, "timeout": 10,
            "cached_output_find": {"text": text, "case_sensitive": True, "ignore_ascii_spaces": True},
            "match_type": "equals", "conditions": ["True"]}


SCORES_TXT = "张明,86,92,78\n李华,75,88,91\n王芳,93,85,89\n赵磊,68,74,80\n陈静,90,95,87\n"
SALES_TXT = ("1月,120\n2月,95\n3月,130\n4月,110\n5月,150\n6月,160\n7月,140\n8月,125\n9月,105\n10月,135\n11月,145\n"
             "12月,170\n")

# (list key, section, internal id, file, score, sittings, instruction, analysis, starter, answer, data files, points)
PROGRAMS = [
    ("basic_operation_questions", "basic_operation", "20054", "PY101.py", 5, [77, 71, 64],
     "在考生文件夹下打开 PY101.py，在______处填写代码：读入一个正整数 n，输出 1 到 n 的整数之和。例如输入 10 时输出 55。",
     "1 到 n 的和可以用 sum(range(1, n + 1)) 求得，也可以用循环累加或公式 n * (n + 1) // 2。",
     HEADER_BLANK + "n = int(input())\ns = ______\nprint(s)\n",
     "n = int(input())\ns = sum(range(1, n + 1))\nprint(s)\n", {},
     [run(2.5, "输入“10”时输出“55”", "10", _single("55")),
      run(2.5, "输入“100”时输出“5050”", "100", _single("5050"))]),
    ("basic_operation_questions", "basic_operation", "20057", "PY102.py", 5, [76, 70, 63],
     "在考生文件夹下打开 PY102.py，在______处填写代码：读入一个整数 n，输出 n 的平方。例如输入 7 时输出 49，输入 -12 时输出 144。",
     "n 的平方是 n * n，也可以写成 n ** 2 或 pow(n, 2)。",
     HEADER_BLANK + "n = int(input())\nprint(______)\n",
     "n = int(input())\nprint(n * n)\n", {},
     [run(2.5, "输入“7”时输出“49”", "7", _single("49")),
      run(2.5, "输入“-12”时输出“144”", "-12", _single("144"))]),
    ("basic_operation_questions", "basic_operation", "20058", "PY103.py", 5, [75, 69, 62],
     "在考生文件夹下打开 PY103.py，在______处填写代码：读入一行文字，输出其中字符的个数（空格也算一个字符）。"
     "例如输入“Python语言程序设计”时输出 12。",
     "len() 返回字符串中字符的个数，一个汉字算一个字符。",
     HEADER_BLANK + "s = input()\nprint(______)\n",
     "s = input()\nprint(len(s))\n", {},
     [run(2.5, "输入“Python语言程序设计”时输出“12”", "Python语言程序设计", _single("12")),
      run(2.5, "输入“hello world”时输出“11”", "hello world", _single("11"))]),
    ("basic_operation_questions", "basic_operation", "20059", "PY104.py", 5, [74, 68, 61],
     "在考生文件夹下打开 PY104.py，在两处______处填写代码：读入以空格分隔的两个正整数 a 和 b，输出 a 除以 b 的整数商和余数，"
     "以英文逗号分隔。例如输入“17 5”时输出“3,2”。",
     "整数商用 // 运算，余数用 % 运算，也可以用 divmod(a, b) 一次求得。",
     HEADER_BLANK + "a, b = input().split()\na, b = int(a), int(b)\nprint(______, ______, sep=\",\")\n",
     "a, b = input().split()\na, b = int(a), int(b)\nprint(a // b, a % b, sep=\",\")\n", {},
     [run(2.5, "输入“17 5”时输出“3,2”", "17 5", _single("3,2")),
      run(2.5, "输入“100 7”时输出“14,2”", "100 7", _single("14,2"))]),
    ("basic_operation_questions", "basic_operation", "20060", "PY105.py", 5, [73, 67, 60],
     "在考生文件夹下打开 PY105.py，在______处填写代码：读入一个字符串，将它逆序输出。例如输入“Python”时输出“nohtyP”。",
     "切片 s[::-1] 得到逆序的字符串，也可以用 \"\".join(reversed(s))。",
     HEADER_BLANK + "s = input()\nprint(______)\n",
     "s = input()\nprint(s[::-1])\n", {},
     [run(2.5, "输入“Python”时输出“nohtyP”", "Python", _single("nohtyP")),
      run(2.5, "输入“二级考试2026”时输出“6202试考级二”", "二级考试2026", _single("6202试考级二"))]),
    ("basic_operation_questions", "basic_operation", "20061", "PY106.py", 5, [72, 66, 65],
     "在考生文件夹下打开 PY106.py，在______处填写代码：读入摄氏温度 C（可以是小数），按 F = C × 1.8 + 32 计算华氏温度 F，"
     "保留两位小数输出。例如输入 36.5 时输出 97.70。",
     "先用 float() 转换输入，再按公式计算，最后用 \"{:.2f}\".format(f) 保留两位小数。",
     HEADER_BLANK + "c = float(input())\nf = ______\nprint(\"{:.2f}\".format(f))\n",
     "c = float(input())\nf = c * 1.8 + 32\nprint(\"{:.2f}\".format(f))\n", {},
     [run(2.5, "输入“36.5”时输出“97.70”", "36.5", _single("97.70")),
      run(2.5, "输入“-40”时输出“-40.00”", "-40", _single("-40.00"))]),
    ("simple_application_questions", "simple_application", "20101", "PY201.py", 10, [77, 74, 70],
     "在考生文件夹下的 PY201.py 中编写程序：读入以英文逗号分隔的若干整数，按从小到大的顺序输出，仍以英文逗号分隔。"
     "例如输入“5,3,9,1”时输出“1,3,5,9”。",
     "split(\",\") 拆出各个数，转换为整数后用 sorted() 排序，再用 \",\".join() 连接输出。",
     HEADER_FREE + "s = input()\n",
     "s = input()\nnums = sorted(int(x) for x in s.split(\",\"))\nprint(\",\".join(str(x) for x in nums))\n", {},
     [run(5, "输入“5,3,9,1”时输出“1,3,5,9”", "5,3,9,1", _lines(["1", "3", "5", "9"], ",")),
      run(5, "输入“10,-2,7,0”时输出“-2,0,7,10”", "10,-2,7,0", _lines(["-2", "0", "7", "10"], ","))]),
    ("simple_application_questions", "simple_application", "20102", "PY202.py", 15, [76, 73, 69],
     "在考生文件夹下的 PY202.py 中编写程序：读入一行以空格分隔的英文单词，统计每个单词出现的次数，按次数从多到少输出"
     "前三个单词，每行一个，格式为“单词:次数”。例如输入“apple banana apple cherry banana apple cherry banana apple "
     "date”时输出 apple:4、banana:3、cherry:2 三行。",
     "用字典记录每个单词的次数，再按次数从大到小排序（sorted 的 key 取次数，reverse=True），输出前三项。",
     HEADER_FREE + "words = input().split()\n",
     "words = input().split()\ncounts = {}\nfor w in words:\n    counts[w] = counts.get(w, 0) + 1\n"
     "items = sorted(counts.items(), key=lambda item: item[1], reverse=True)\nfor w, c in items[:3]:\n"
     "    print(\"{}:{}\".format(w, c))\n", {},
     [run(5, "输入示例中的单词时依次输出 apple:4、banana:3、cherry:2 三行",
          "apple banana apple cherry banana apple cherry banana apple date",
          _lines(["apple:4", "banana:3", "cherry:2"])),
      retained(5, "上一组输入的输出中有出现次数最多的单词 apple:4",
               "apple banana apple cherry banana apple cherry banana apple date", "apple:4"),
      run(5, "输入“red blue red green blue red green red blue yellow”时依次输出 red:4、blue:3、green:2 三行",
          "red blue red green blue red green red blue yellow", _lines(["red:4", "blue:3", "green:2"]))]),
    ("simple_application_questions", "simple_application", "20103", "PY203.py", 10, [75, 71, 67],
     "在考生文件夹下的 PY203.py 中编写程序：读入一个正整数 n，从小到大输出 n 的全部因数，以空格分隔。例如输入 12 时输出"
     "“1 2 3 4 6 12”。",
     "从 1 到 n 逐个检查 n % i == 0，把满足条件的 i 收集起来，用 \" \".join() 输出。",
     HEADER_FREE + "n = int(input())\n",
     "n = int(input())\nfactors = [str(i) for i in range(1, n + 1) if n % i == 0]\nprint(\" \".join(factors))\n", {},
     [run(5, "输入“12”时输出“1 2 3 4 6 12”", "12", _lines(["1", "2", "3", "4", "6", "12"], " ")),
      run(5, "输入“17”时输出“1 17”", "17", _lines(["1", "17"], " "))]),
    ("simple_application_questions", "simple_application", "20104", "PY204.py", 15, [74, 72, 68],
     "在考生文件夹下的 PY204.py 中编写程序：读入一个年份，能被 4 整除但不能被 100 整除，或能被 400 整除的是闰年，"
     "输出“闰年”，否则输出“平年”。例如输入 2000 时输出“闰年”，输入 1900 时输出“平年”。",
     "条件写作 (y % 4 == 0 and y % 100 != 0) or y % 400 == 0，用 if…else 选择输出。",
     HEADER_FREE + "y = int(input())\n",
     "y = int(input())\nif (y % 4 == 0 and y % 100 != 0) or y % 400 == 0:\n    print(\"闰年\")\nelse:\n"
     "    print(\"平年\")\n", {},
     [run(5, "输入“2000”时输出“闰年”", "2000", _single("闰年")),
      run(5, "输入“1900”时输出“平年”", "1900", _single("平年")),
      run(5, "输入“2024”时输出“闰年”", "2024", _single("闰年"))]),
    ("comprehensive_application_questions", "comprehensive_application", "20201", "PY301.py", 20, [77, 75, 72],
     "在考生文件夹下的 PY301.py 中编写程序：读取成绩表 data.txt（每行为“姓名,语文,数学,英语”），计算每名学生三门课的"
     "平均分（保留一位小数），按原顺序写入 result.txt，每行格式为“姓名,平均分”，例如“张明,85.3”；最后在屏幕上输出"
     "平均分最高的学生姓名。",
     "逐行读取并用 split(\",\") 拆分，平均分用 \"{:.1f}\".format() 保留一位小数写入 result.txt，同时记下平均分最高的学生。",
     HEADER_FREE + "fi = open(\"data.txt\", \"r\", encoding=\"utf-8\")\nfo = open(\"result.txt\", \"w\", encoding=\"utf-8\")\n"
     "\n\nfi.close()\nfo.close()\n",
     "fi = open(\"data.txt\", \"r\", encoding=\"utf-8\")\nfo = open(\"result.txt\", \"w\", encoding=\"utf-8\")\n"
     "best, best_avg = \"\", -1\nfor line in fi:\n    parts = line.strip().split(\",\")\n    if len(parts) < 4:\n"
     "        continue\n    avg = sum(int(x) for x in parts[1:4]) / 3\n"
     "    fo.write(\"{},{:.1f}\\n\".format(parts[0], avg))\n    if avg > best_avg:\n        best, best_avg = parts[0], avg\n"
     "fi.close()\nfo.close()\nprint(best)\n",
     {"data.txt": SCORES_TXT},
     [files_written(6, "result.txt 中有“张明,85.3”和“李华,84.7”两行", [_file_has("result.txt", ["张明,85.3", "李华,84.7"])]),
      files_written(8, "result.txt 按原顺序共五行：张明,85.3、李华,84.7、王芳,89.0、赵磊,74.0、陈静,90.7",
                    [_file_lines("result.txt", ["张明,85.3", "李华,84.7", "王芳,89.0", "赵磊,74.0", "陈静,90.7"])]),
      run(6, "屏幕上输出平均分最高的学生“陈静”", "", _single("陈静"))]),
    ("comprehensive_application_questions", "comprehensive_application", "20202", "PY302.py", 20, [76, 74, 71],
     "在考生文件夹下的 PY302.py 中编写程序：读取 sales.txt（每行为“月份,销售额”，共 12 行），在屏幕上输出两行：全年销售"
     "总额“总额:1585”形式的一行和月平均销售额（保留两位小数）“平均:132.08”形式的一行；再把销售额高于月平均值的月份按原"
     "顺序写入 high.txt，每行一个月份，例如第一行为“5月”。",
     "累加销售额得到总额，除以 12 得到平均值，用 \"{:.2f}\".format() 保留两位小数；再遍历一遍，把高于平均值的月份写入文件。",
     HEADER_FREE + "fi = open(\"sales.txt\", \"r\", encoding=\"utf-8\")\n\n\nfi.close()\n",
     "fi = open(\"sales.txt\", \"r\", encoding=\"utf-8\")\nrows = []\nfor line in fi:\n"
     "    parts = line.strip().split(\",\")\n    if len(parts) == 2:\n        rows.append((parts[0], int(parts[1])))\n"
     "fi.close()\ntotal = sum(v for _, v in rows)\navg = total / len(rows)\nprint(\"总额:{}\".format(total))\n"
     "print(\"平均:{:.2f}\".format(avg))\nfo = open(\"high.txt\", \"w\", encoding=\"utf-8\")\nfor month, v in rows:\n"
     "    if v > avg:\n        fo.write(month + \"\\n\")\nfo.close()\n",
     {"sales.txt": SALES_TXT},
     [run(5, "屏幕上输出“总额:1585”一行", "", {"output_stream": "stdout", "match_type": "regex",
                                           "conditions": ["(?m)^\\s*总额: *1585(\\.0+)?\\s*$"]}),
      run(5, "屏幕上输出“平均:132.08”一行", "", {"output_stream": "stdout", "match_type": "regex",
                                            "conditions": ["(?m)^\\s*平均: *132\\.08\\s*$"]}),
      files_written(10, "high.txt 按原顺序共六行：5月、6月、7月、10月、11月、12月",
                    [_file_lines("high.txt", ["5月", "6月", "7月", "10月", "11月", "12月"])])]),
]
