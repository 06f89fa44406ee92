/*
 * Runs short Chinese texts through two checks of wording. english_words() returns the Latin words
 * left once names, formulas, references and explicitly allowed words are taken out.
 * report_faults() looks at a whole report row and returns faults, each with a kind and an optional
 * piece of the text. The tables pair a text that fails with a corrected one that passes, and
 * kinds_of() flattens the faults into strings so that a row's full list can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_words.h"
#include "student_words.h"

using zedo::student_words::english_words;
using Words = std::vector<std::string>;

TEST(StudentWords, FindsEnglishWordsAndLeavesNamesFormulasAndReferences)
{
    struct Case {
        const char* text;
        Words words;
    };
    // The words are expected in reading order and with their own capitals. In the last text the
    // brackets, quotes and digits separate words, so rows["1"].height gives rows and height.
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
        {"选项 A 与 B", {}},                                 // single letters
        {"invalid XLSX central directory", {"invalid", "XLSX", "central", "directory"}},
        {"rows[\"1\"].height为40磅", {"rows", "height"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(english_words(c.text), c.words) << c.text;
}

TEST(StudentWords, ExtraAllowedWordsAreLeftOut)
{
    EXPECT_EQ(english_words("Sheet1 与 Sheet 和 Calc", {"Sheet", "Calc"}), Words{});
    EXPECT_EQ(english_words("Calc", {"calc"}), Words{"Calc"}); // spellings are compared exactly
}

TEST(StudentWords, ColourCodesAreNoWords)
{
    // The # makes the difference: with it six letters are a colour, without it FFFFFF is reported
    // as a word.
    EXPECT_EQ(english_words("白色（#FFFFFF）与 #C00000"), Words{});
    EXPECT_EQ(english_words("颜色 FFFFFF"), Words{"FFFFFF"});
}

namespace {

using zedo::student_words::ReportFault;
using zedo::student_words::ReportRow;
using zedo::student_words::report_faults;

// The kinds of fault of a row whose texts are right but for the one given.
std::vector<std::string> kinds_of(ReportRow row)
{
    std::vector<std::string> kinds;
    for (const ReportFault& fault : report_faults(row, {"VLOOKUP"})) {
        // A fault without a piece is given by its kind alone, as in "unset value not named";
        // otherwise the piece follows after a space.
        kinds.push_back(fault.kind + (fault.piece.empty() ? "" : " " + fault.piece));
    }
    return kinds;
}

// The requirement comes last here because it has a default, while ReportRow takes it second. The
// ordinal 12 and the logic 单一 are filled in so that neither adds a fault of its own.
ReportRow row(std::string standard, std::string candidate, std::string requirement = "表格居中")
{
    return {"12", std::move(requirement), std::move(standard), std::move(candidate), "单一"};
}

} // namespace

TEST(ReportWords, EachKindOfFaultHasOneTextThatFailsAndOneThatPasses)
{
    struct Case {
        ReportRow row;
        std::vector<std::string> kinds;
    };
    // The lists are compared in order, so the kinds stand as report_faults() returns them. One
    // text can break several rules: 2.5432 against 2.54厘米 has too many decimals and lacks its
    // unit, while 2.2 against 3厘米 lacks only the unit. Some pieces are cut after eight characters,
    // so ["1"].height appears as ["1"].he.
    const Case cases[] = {
        {row("居中", "居中"), {}},
        {row("居中", "center"), {"english word center"}},
        {row("=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)", "=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE())",
             "D3:D104 用 VLOOKUP 函数查出上机成绩"),
         {}},
        {row("期评成绩 sheet_properties.tab_color.theme为4", "4"),
         {"english word sheet", "english word properties", "english word tab", "english word color",
          "english word theme", "internal path or key sheet_properties.tab_color.theme"}},
        {row("期评成绩 工作表标签颜色为个性色1", "个性色1"), {}},
        {row("第 1 行行高为40磅", "40磅"), {}},
        {row("期评成绩 rows[\"1\"].height为40磅", "40磅"),
         {"english word rows", "english word height", "internal path or key rows", "internal path or key [\"1\"].he"}},
        {row("偶数页页脚为右侧：页码", "&R&\"Arial,Regular\"&10&P"),
         {"english word Regular", "internal path or key &R&\"Aria", "internal path or key &\"Arial,",
          "internal path or key &P"}},
        {row("上机成绩!E2 的值为66.7", "66.6666666666667"), {"unrounded number 66.6666666666667"}},
        {row("上机成绩!E2 的值为66.7", "66.7"), {}},
        {row("等于：2.54厘米", "2.5432"), {"unrounded number 2.5432", "number without unit 2.5432"}},
        {row("等于：3厘米", "3、2.2"), {"number without unit 3", "number without unit 2.2"}},
        {row("等于：3厘米", "3厘米、2.2厘米"), {}},
        {row("等于：22磅（二号）", "22磅（二号）"), {}},
        {row("与满分答案的行列设置一致", "匹配 7/8 个行列设置状态", "第1小题：完成行列设置设置"),
         {"doubled word 设置设置"}},
        {row("与满分答案的行列设置一致", "匹配 7/8 个行列设置状态", "第1小题：完成行列设置"), {}},
        {row("等于：2字符", ""), {"unset value not named"}},
        {row("等于：2字符", "未设置"), {}},
        {row("自动编号：1．2．3．；首行缩进2字符", "1．、2．、3．；2字符"), {}},
        {row("文件为 answer.docx", "WPP.zip 不符合要求"), {}},
        {row("S 图表类型为柱形图；S 图表方向为纵向（柱形图）", "柱形图；柱形图"), {"repeated clause 柱形图"}},
        {row("S 图表类型为柱形图；S 图表方向为纵向（柱形图）", "柱形图；纵向（柱形图）"), {}},
        {row("S!C3:E10 为数值格式；S!C3:E10 保留 2 位小数", "C3:E10 符合要求；C3:E10 符合要求"),
         {"repeated clause C3:E10 符合要求"}},
        {row("等于：2字符；等于：3字符", "未设置；未设置；（内容较多，未列出）；（内容较多，未列出）"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kinds_of(c.row), c.kinds) << c.row.standard_answer << " / " << c.row.candidate_answer;
    }
    // These rows are built without row(), as they need an empty ordinal or an empty logic. The
    // first also has the logic "all", which counts as an English word.
    EXPECT_EQ(kinds_of({"", "表格居中", "居中", "居中", "all"}), (std::vector<std::string>{"english word all", "no ordinal"}));
    EXPECT_EQ(kinds_of({"3", "表格居中", "居中", "居中", ""}), (std::vector<std::string>{"logic not named"}));
}
