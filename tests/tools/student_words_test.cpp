#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "student_words.h"

using zedo::student_words::english_words;
using Words = std::vector<std::string>;

TEST(StudentWords, FindsEnglishWordsAndLeavesNamesFormulasAndReferences)
{
    struct Case {
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"第1步：居中对齐", {}},
        {"考生答案：center", {"center"}},
        {"匹配 7/8 个行列设置状态，thin 边框", {"thin"}},
        {"OK", {"OK"}},
        {"确定 Cancel", {"Cancel"}},
        {"WPS文字 与 Excel 的题目", {}},                     // product names
        {"请在 PY101.py 中作答，保存为 answer.docx", {}},    // file names and extensions
        {"B3:E5 区域，Q001-S02，字号 12pt", {}},             // references, identifiers, units
        {"标准答案：=VLOOKUP(A2,Sheet2!A:B,2,FALSE)", {}},   // a formula
        {"使用 SUM( 函数", {}},                              // a function name
        {"用 IF 函数判断，用MAX函数求最大值，用 sum 求和", {"sum"}}, // functions named as such
        {"选项 A 与 B", {}},                                 // single letters
        {"invalid XLSX central directory", {"invalid", "XLSX", "central", "directory"}},
        {"rows[\"1\"].height为40磅", {"rows", "height"}},
        {"二级Java语言程序设计、二级MySQL数据库、一级MS Office", {}},  // subject names
        {"35 GB 的内存等于多少 MB？主频 3.2 GHz 的 CPU", {}},          // units and parts
        {"路径：/tmp/zedo-test/user/KarvoZEDO/workspace 中", {}},       // paths
        {"C:\\ZEDO_KSWJJ\\2024\\answer 与 on/off", {"on", "off"}}, // a Windows path; one "/" is no path
    };
    for (const Case& c : cases)
        EXPECT_EQ(english_words(c.text), c.words) << c.text;
}

TEST(StudentWords, ExtraAllowedWordsAreLeftOut)
{
    EXPECT_EQ(english_words("Sheet1 与 Sheet 和 Calc", {"Sheet", "Calc"}), Words{});
    EXPECT_EQ(english_words("Calc", {"calc"}), Words{"Calc"}); // spellings are compared exactly
}
