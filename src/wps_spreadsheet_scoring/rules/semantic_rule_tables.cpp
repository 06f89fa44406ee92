/*
 * Holds the constant data that the rule builder looks up by question number or step id, each table
 * behind a function returning a const reference. A function-local static builds a table on first
 * use, so nothing depends on initialisation order between sources, and references or pointers into
 * a table stay valid after the call. The step list fixes which steps a question has and in what
 * order; the other step tables steer or annotate how those steps become rules, so a changed step
 * id must be changed in each table that names it.
 */
#include "wps_spreadsheet_scoring/rules/semantic_rule_tables.h"

// The fixed scoring tables of spreadsheet questions 1 to 19. The selectors and expected values of each step are
// question content and come with the bank's rule rows; what is fixed for every bank lives here.

namespace zedo::wps_spreadsheet_scoring::semantic_tables {

using base::Value;

// step_rule rejects a step whose score_units leave a remainder when divided by this number:
// question 4 has 2, so 6 units pass and 5 do not. Question 20 needs no entry because
// semantic_rules_for_question delegates it before the lookup.
const std::map<int, int>& reference_quanta()
{
    static const std::map<int, int> quanta = {
        {1, 5},  {2, 5},  {3, 5},  {4, 2},  {5, 10}, {6, 2},  {7, 1},  {8, 10}, {9, 5},  {10, 10},
        {11, 10}, {12, 5}, {13, 5}, {14, 5}, {15, 5}, {16, 5}, {17, 1}, {18, 5}, {19, 5},
    };
    return quanta;
}

// The order is binding: a question's own steps are compared with these entries as a sequence, so a
// swapped, added or missing entry raises an error. The position within the question also becomes
// source_ordinal, so Q004-S03 gets 3. Callers keep pointers to the entries while they build rules.
const std::vector<StepEntry>& source_rule_steps()
{
    static const std::vector<StepEntry> entries = {
        {"Q001-S01", "工作表", "员工信息表重命名和整理结果"},
        {"Q001-S02", "条件格式", "工资列高于平均值条件格式"},
        {"Q001-S03", "公式", "员工总数 COUNT 公式"},
        {"Q001-S04", "数据透视表", "部门状态统计透视表位置"},
        {"Q001-S05", "打印设置", "员工信息表打印区域"},
        {"Q001-S06", "表格", "员工信息表表格范围"},
        {"Q001-S07", "工作表保护", "员工信息表保护状态"},
        {"Q002-S01", "单元格格式", "基础数据标题加粗"},
        {"Q002-S02", "合并单元格", "公式结果标题合并"},
        {"Q002-S03", "筛选与公式", "基础数据自动筛选范围"},
        {"Q002-S04", "图表", "上月数据折线图类型"},
        {"Q002-S05", "表格", "上月数据表格调整范围"},
        {"Q002-S06", "打印设置", "上月数据打印区域"},
        {"Q003-S01", "合并单元格", "成绩单标题合并"},
        {"Q003-S02", "数字格式", "成绩数值保留两位小数"},
        {"Q003-S03", "公式", "成绩单总分公式"},
        {"Q003-S04", "排序与分类汇总", "分类汇总排序范围"},
        {"Q004-S01", "公式", "期中成绩总分公式"},
        {"Q004-S02", "工作表", "期中考试成绩表命名"},
        {"Q004-S03", "单元格格式", "期中成绩表底纹填充"},
        {"Q004-S04", "图表", "数据库成绩统计图标题"},
        {"Q005-S01", "合并单元格", "税收统计标题合并"},
        {"Q005-S02", "表格", "税收数据表格范围"},
        {"Q005-S03", "公式", "年度税收合计公式"},
        {"Q005-S04", "图表", "税收比较图标题"},
        {"Q006-S01", "公式", "设备销售额公式"},
        {"Q006-S02", "公式", "设备销售额占比公式"},
        {"Q006-S03", "工作表", "设备销售情况表命名"},
        {"Q006-S04", "图表", "设备销售情况图标题"},
        {"Q007-S01", "公式", "平均成绩公式"},
        {"Q007-S02", "图表", "平均成绩面积图"},
        {"Q007-S03", "公式", "课程学分 IF 公式"},
        {"Q007-S04", "公式", "总学分公式"},
        {"Q008-S01", "公式", "学生总分公式"},
        {"Q008-S02", "单元格格式", "成绩表标题字体"},
        {"Q008-S03", "条件格式", "单科成绩条件格式"},
        {"Q008-S04", "打印设置", "成绩表横向打印"},
        {"Q008-S05", "数据透视表", "数学平均分透视表位置"},
        {"Q009-S01", "工作表", "装修预算表命名"},
        {"Q009-S02", "公式", "装修总计公式"},
        {"Q009-S03", "条件格式", "装修费用条件格式"},
        {"Q009-S04", "图表", "家具类别汇总图"},
        {"Q009-S05", "排序与分类汇总", "家具清单排序范围"},
        {"Q009-S06", "打印设置", "家具清单打印区域"},
        {"Q010-S01", "合并单元格", "员工酬金标题合并"},
        {"Q010-S02", "单元格格式", "员工酬金列标题加粗"},
        {"Q010-S03", "公式", "员工总酬金递增公式"},
        {"Q010-S04", "公式", "员工酬金平均值公式"},
        {"Q010-S05", "公式", "员工总酬金合计公式"},
        {"Q010-S06", "数据透视表", "部门员工人数透视表位置"},
        {"Q010-S07", "图表", "部门员工人数饼图"},
        {"Q011-S01", "合并单元格", "年级成绩标题合并"},
        {"Q011-S02", "单元格格式", "年级成绩列标题加粗"},
        {"Q011-S03", "公式", "学生平均成绩公式"},
        {"Q011-S04", "公式", "学生总成绩公式"},
        {"Q011-S05", "边框", "成绩表外框线"},
        {"Q011-S06", "公式", "年级平均成绩公式"},
        {"Q011-S07", "数据透视表", "班级男女生人数透视表位置"},
        {"Q011-S08", "图表", "班级男女生柱形图"},
        {"Q012-S01", "公式", "销售金额公式"},
        {"Q012-S02", "单元格格式", "销售数据标题字体"},
        {"Q012-S03", "条件格式", "销售数量条件格式"},
        {"Q012-S04", "打印设置", "销售数据顶端标题行"},
        {"Q012-S05", "数据透视表", "部门商品销售数量透视表位置"},
        {"Q013-S01", "工作表", "会员消费记录和季度销售表命名"},
        {"Q013-S02", "合并单元格", "会员消费记录标题合并"},
        {"Q013-S03", "公式", "会员折扣 IF 公式"},
        {"Q013-S04", "条件格式", "折后金额项目选取条件格式"},
        {"Q013-S05", "排序", "会员消费记录多条件排序"},
        {"Q013-S06", "图表", "季度销售额图表标题"},
        {"Q013-S07", "打印设置", "会员消费记录打印区域"},
        {"Q014-S01", "工作表", "投资收益明细命名"},
        {"Q014-S02", "公式", "投资手续费 IF 公式"},
        {"Q014-S03", "表格", "投资收益表格范围"},
        {"Q014-S04", "数据透视表", "投资收益透视表位置"},
        {"Q014-S05", "打印设置", "投资收益明细打印区域"},
        {"Q015-S01", "公式", "直播间报价合计金额公式"},
        {"Q015-S02", "边框", "报价表标题行粗边框"},
        {"Q015-S03", "打印设置", "报价表纵向打印"},
        {"Q015-S04", "数据透视表", "直播间报价分析透视表位置"},
        {"Q015-S05", "图表", "直播间报价对比图标题"},
        {"Q016-S01", "工作表", "固定资产统计表命名"},
        {"Q016-S02", "合并单元格", "固定资产统计表标题合并"},
        {"Q016-S03", "图表", "固定资产分类统计图标题"},
        {"Q017-S01", "合并单元格", "家电商城销售清单标题合并"},
        {"Q017-S02", "数据透视表", "家电商城销售分析透视表位置"},
        {"Q018-S01", "工作表布局", "销售记录标题"},
        {"Q018-S02", "合并单元格", "销售记录标题合并"},
        {"Q018-S03", "单元格值", "销售记录序号列标题"},
        {"Q018-S04", "公式", "销售额公式"},
        {"Q018-S05", "单元格格式", "销售记录数据字号"},
        {"Q018-S06", "排序", "销售记录多条件排序"},
        {"Q018-S07", "数据透视表", "销售记录统计分析透视表位置"},
        {"Q019-S01", "工作表", "现有专业课程信息汇总命名"},
        {"Q019-S02", "合并单元格", "课程信息表标题合并"},
        {"Q019-S03", "条件格式", "公共基础课条件格式"},
        {"Q019-S04", "公式", "课程名称 VLOOKUP 公式"},
        {"Q019-S05", "分类汇总", "课程信息分类汇总范围"},
        {"Q019-S06", "打印设置", "课程信息表 A3 打印纸张"},
    };
    return entries;
}

// These steps ignore the selector and expected value of their rule row, although
// check_row_headline still requires both. Q013-S01 lists two names and so yields two assertions,
// and both must hold.
const std::map<std::string, std::vector<std::string>>& sheet_name_requirements()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"Q001-S01", {"员工信息表"}},
        {"Q004-S02", {"期中考试成绩表"}},
        {"Q006-S03", {"设备销售情况表"}},
        {"Q009-S01", {"装修预算表"}},
        {"Q013-S01", {"会员消费记录", "季度销售表"}},
        {"Q014-S01", {"投资收益明细"}},
        {"Q016-S01", {"固定资产统计表-A018"}},
        {"Q019-S01", {"现有专业课程信息汇总"}},
    };
    return table;
}

// The set and the bank must agree in both directions: base_assertions raises an error when a
// listed step has no base_override and when an unlisted step has one.
const std::set<std::string>& base_override_steps()
{
    static const std::set<std::string> steps = {
        "Q003-S01", "Q003-S02", "Q003-S03", "Q004-S01", "Q005-S03", "Q006-S01", "Q006-S02", "Q007-S01", "Q007-S03",
        "Q007-S04", "Q008-S01", "Q008-S02", "Q009-S02", "Q010-S03", "Q011-S03", "Q011-S04", "Q012-S01", "Q013-S03",
        "Q014-S02", "Q015-S01", "Q017-S01", "Q018-S01", "Q018-S02", "Q018-S03", "Q018-S04", "Q018-S05", "Q019-S04",
    };
    return steps;
}

// For these steps the checks come from extra_assertions alone. For the other override steps an
// empty override is an error, so a lost one cannot pass as intended. Both ids must also stay in
// base_override_steps, because the test runs in that branch.
const std::set<std::string>& empty_override_steps()
{
    static const std::set<std::string> steps = {"Q003-S02", "Q018-S05"};
    return steps;
}

// An extra assertion on one of these steps raises an error; it is not silently dropped.
const std::set<std::string>& steps_without_extras()
{
    static const std::set<std::string> steps = {
        "Q005-S03", "Q007-S04", "Q008-S01", "Q011-S04", "Q012-S01", "Q016-S01", "Q018-S01",
    };
    return steps;
}

// Each name becomes one branch of an any, so Q004-S01 can be met on Sheet1 or on the renamed
// sheet. Names are matched with case, hence both Sheet1 and sheet1 for question 18. An id outside
// base_override_steps would have no effect here.
const std::map<std::string, std::vector<std::string>>& stage_sheet_names()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"Q004-S01", {"Sheet1", "期中考试成绩表"}},
        {"Q006-S01", {"Sheet1", "设备销售情况表"}},
        {"Q006-S02", {"Sheet1", "设备销售情况表"}},
        {"Q018-S01", {"Sheet1", "sheet1", "销售记录"}},
        {"Q018-S02", {"Sheet1", "sheet1", "销售记录"}},
        {"Q018-S03", {"Sheet1", "sheet1", "销售记录"}},
        {"Q018-S04", {"Sheet1", "sheet1", "销售记录"}},
    };
    return table;
}

const std::set<std::string>& unprompted_legend_steps()
{
    static const std::set<std::string> steps = {"Q005-S04", "Q011-S08", "Q015-S05"};
    return steps;
}

// The atoms removed are those whose expected fields include
// style.number_format.thousands_separator; see has_thousands_field.
const std::set<std::string>& unprompted_thousands_steps()
{
    static const std::set<std::string> steps = {"Q006-S01", "Q014-S02", "Q017-S01", "Q018-S04"};
    return steps;
}

// The first three keys are the same in each note. The note is plain data: step_rule changes no
// check and no score because of it.
Value reference_answer_defect(const std::string& prompt_requirement, const std::string& captured_behavior)
{
    return Value::map({{"kind", "reference_answer_defect"},
                       {"scope", "exact_full_answer_snapshot_only"},
                       {"ordinary_candidate_scoring", "strict_prompt_semantics"},
                       {"prompt_requirement", prompt_requirement},
                       {"captured_reference_behavior", captured_behavior}});
}

// A step without an entry gets no reference_answer_defect key in its rule. The texts record
// measured values: for Q016-S02, 117, 25 and 92 cells add up to the 234 cells of A2:I27.
const std::map<std::string, Value>& reference_answer_defects()
{
    static const std::map<std::string, Value> table = {
        {"Q006-S03", reference_answer_defect("D3:D6 销售额按降序排序", "D3:D6 为 52311、79833、160200、236880，实际为升序")},
        {"Q011-S03", reference_answer_defect("条件格式仅覆盖 J3:J114 学生平均分",
                                             "参考答案 sqref 为 J3:J115，额外覆盖 J115 年级平均汇总")},
        {"Q015-S02", reference_answer_defect("A2:H2 设置粗匣框线", "参考答案仅顶边为粗线，其余三边为细线")},
        {"Q016-S02", reference_answer_defect("A2:I27 全部为宋体 10 号字",
                                             "234 个单元格中 117 个为 9 号、25 个为 11 号，仅 92 个为 10 号")},
        {"Q018-S04", reference_answer_defect("J3:J87 销售提成公式须引用“销售提成比例”工作表",
                                             "85 个公式均硬编码 0.045/0.048/0.05")},
        {"Q019-S04", reference_answer_defect("Sheet2 全工作表为宋体 11 号字",
                                             "Sheet2 B2:B25 为 Arial 11 号，其余单元格为宋体 11 号")},
    };
    return table;
}

// The text speaks of 0.5 points and q013_reconciliation_rule gives the check 5 units, so one point
// is ten units. Rounded to two decimals, 13.625 becomes 13.62 or 13.63, each 0.005 away, which is
// the size of the tolerance.
const Reconciliation& q013_whole_reconciliation()
{
    // A width is compared to the hundredth of a character: some programs store it with two decimals only.
    static const Reconciliation row{"sheets[\"会员消费记录\"].columns[0].width", "approx", Value(13.625), "整题评分差额",
                                    "完整评分窗口未分配的 0.5 分参考校准项（会员消费记录列宽）", Value(0.005)};
    return row;
}

} // namespace zedo::wps_spreadsheet_scoring::semantic_tables
