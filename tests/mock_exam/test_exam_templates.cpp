// Server templates against the built-in table: validation, the merge into a configuration, and configurations
// rebuilt from frozen papers.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "mock_exam/exam_templates.h"

namespace zedo::mock_exam {
namespace {

// A template of the subject with the given section counts, taking codes and titles from the table.
Value template_for(const std::string& code, const std::vector<std::int64_t>& counts)
{
    // The template is valid as long as the counts are. There may be fewer counts than the table
    // has sections, which gives an incomplete template, but not more, since each count indexes a
    // table section.
    const Value row = subject_template(code);
    Value sections = Value::list();
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const Value& known = row.get("sections")->items()[i];
        sections.append(Value(base::Map{{"code", *known.get("code")},
                                        {"title", *known.get("title")},
                                        {"question_count", counts[i]}}));
    }
    // The duration of 100 differs from the 90 in config_for, so a merge shows which side won. The
    // note is a key validation has no rule for, there to see that it is kept.
    return Value(base::Map{{"code", code}, {"duration_minutes", 100}, {"revision", 7}, {"sections", sections},
                           {"note", "kept"}});
}

// A configuration of the subject whose sections follow the table with the given points each.
Value config_for(const std::string& code, const std::vector<Value>& score_each)
{
    // The local title differs from the table's on purpose, so a merged title shows its source. The
    // question counts are the table's defaults. As in template_for, there must not be more points
    // than table sections.
    const Value row = subject_template(code);
    Value sections = Value::list();
    for (std::size_t i = 0; i < score_each.size(); ++i) {
        const Value& known = row.get("sections")->items()[i];
        sections.append(Value(base::Map{{"code", *known.get("code")},
                                        {"title", "本机"},
                                        {"question_count", *known.get("default_question_count")},
                                        {"score_each", score_each[i]},
                                        {"question_bank", "bank"}}));
    }
    return Value(base::Map{{"enabled", true}, {"duration_minutes", 90}, {"total_score", 100}, {"sections", sections}});
}

// An empty string means the template was accepted. Only ValueError is caught, so another exception
// still fails the test.
std::string refusal(const Value& profile, const std::string& code)
{
    try {
        validate_template(profile, code);
    } catch (const base::ValueError& error) {
        return error.what();
    }
    return "";
}

// Gives the points of each section. A section_score is taken as it stands, because the points per
// question may then be a fraction such as 35/3; without one, the total is score_each times the
// count, for example 1 times 40.
std::vector<double> points_of(const Value& config)
{
    std::vector<double> points;
    for (const Value& section : config.get("sections")->items()) {
        const Value* score = section.get("section_score");
        // Read for each section, even one with a section_score, so score_each must be present
        // throughout.
        const Value& each = *section.get("score_each");
        points.push_back(score != nullptr ? score->as_int().get_d()
                                          : each.as_int().get_d() * section.get("question_count")->as_int().get_d());
    }
    return points;
}

// A known subject may have no sections, as 42 does, and is still returned. An unknown code such as
// 99 throws instead of giving an empty row.
TEST(TemplateTable, TwentySubjectsAndTheirTitles)
{
    EXPECT_EQ(template_catalog().get("subjects")->items().size(), 20u);
    EXPECT_EQ(full_bank_titles("15"),
              (std::vector<std::string>{"选择题", "基本操作题", "上网", "字处理", "电子表格", "演示文稿"}));
    EXPECT_TRUE(subject_template("42").get("sections")->items().empty());
    EXPECT_THROW(subject_template("99"), base::ValueError);
}

TEST(TemplateValidation, FirstBrokenRuleIsReported)
{
    struct Case {
        const char* name;
        std::function<void(Value&)> change;
        const char* message;
    };
    // Returns a reference into the template, so a case changes the section in place.
    const auto section = [](Value& t, std::size_t i) -> base::Map& {
        return t.as_map().find("sections")->items()[i].as_map();
    };
    // Each case breaks a valid template in one way and names the message expected. The truth value
    // matters because true read as a number would be 1, which lies within 1 to 600, so the type
    // has to be checked and not just the range.
    const std::vector<Case> cases = {
        {"other subject", [](Value& t) { t.as_map().set("code", "14"); }, "模拟考试模板科目不匹配"},
        {"duration a truth value", [](Value& t) { t.as_map().set("duration_minutes", true); },
         "考试时长必须是1到600之间的整数"},
        {"duration 601", [](Value& t) { t.as_map().set("duration_minutes", 601); }, "考试时长必须是1到600之间的整数"},
        {"revision negative", [](Value& t) { t.as_map().set("revision", -1); },
         "配置版本必须是0到2147483647之间的整数"},
        {"a section short", [](Value& t) { t.as_map().find("sections")->items().pop_back(); }, "模拟考试题型不完整"},
        {"second title differs", [&](Value& t) { section(t, 1).set("title", "操作题"); }, "模拟考试题型与全真题库不一致"},
        {"count zero", [&](Value& t) { section(t, 2).set("question_count", 0); },
         "简单应用题题量必须是1到100之间的整数"},
        {"count over capacity", [&](Value& t) { section(t, 3).set("question_count", 20); },
         "综合应用题题量超过已知题库容量"},
        {"total over 200", [&](Value& t) { section(t, 0).set("question_count", 100); section(t, 1).set("question_count", 57);
                                            // 100 + 57 + 38 + 19 is 214, above the limit of 200,
                                            // while each count passes its own check. A count over
                                            // its section's capacity would be reported first and
                                            // hide the total, as the 20 in the case above does for
                                            // the last section.
                                            section(t, 2).set("question_count", 38); section(t, 3).set("question_count", 19); },
         "模拟考试总题量不能超过200题"},
    };
    for (const Case& test : cases) {
        // Built anew for each case, so that one change does not carry over into the next.
        Value profile = template_for("66", {40, 3, 2, 1});
        test.change(profile);
        EXPECT_EQ(refusal(profile, "66"), test.message) << test.name;
    }
    // A value that is not a map is refused with the subject message.
    EXPECT_EQ(refusal(Value::list(), "66"), "模拟考试模板科目不匹配");
    // A section without a known capacity accepts up to 100 questions.
    EXPECT_EQ(refusal(template_for("15", {20, 1, 1, 1, 100, 1}), "15"), "");
    EXPECT_EQ(validate_template(template_for("66", {40, 3, 2, 1}), "66").get("note")->as_text(), "kept");
}

// The first, second and fourth sections come to count times points each: 40, 3 times 5 and 1 times
// 20. The third is not proportional: three questions give 35, not 3 times 10, so the total is 40 +
// 15 + 35 + 20 = 110 and replaces the configured 100.
TEST(TemplateMerge, PythonPointsFollowTheCounts)
{
    const Value config = config_for("66", {Value(1), Value(5), Value(10), Value(20)});
    const Value merged = apply_template(config, template_for("66", {40, 3, 3, 1}), "66");
    EXPECT_EQ(points_of(merged), (std::vector<double>{40, 15, 35, 20}));
    EXPECT_EQ(merged.get("total_score")->as_int64(), 110);
    EXPECT_EQ(merged.get("duration_minutes")->as_int64(), 100);
    EXPECT_EQ(merged.get("_template_revision")->as_int64(), 7);
    EXPECT_EQ(merged.get("sections")->items()[1].get("title")->as_text(), "基本操作题");
    // 35 points over three questions are no whole number each, so the section also carries its
    // total. The first section, at one point a question, needs none.
    EXPECT_DOUBLE_EQ(merged.get("sections")->items()[2].get("score_each")->as_float(), 35.0 / 3.0);
    EXPECT_EQ(merged.get("sections")->items()[0].get("section_score"), nullptr);
    // The input keeps its own sections.
    EXPECT_EQ(config.get("sections")->items()[1].get("title")->as_text(), "本机");

    // With a single question the third section is worth 10, so its points per question vary with
    // the count.
    const Value odd = apply_template(config, template_for("66", {40, 3, 1, 1}), "66");
    EXPECT_EQ(points_of(odd)[2], 10);
}

// The choice section grows to 25 questions of one point. The third section goes to two questions
// but stays at 10 points, so each is worth 5. The total becomes 25 + 10 + 10 + 25 + 20 + 15 = 105.
TEST(TemplateMerge, OfficeOperationSectionsKeepTheirPoints)
{
    const Value config = config_for("14", {Value(1), Value(10), Value(10), Value(25), Value(20), Value(15)});
    const Value merged = apply_template(config, template_for("14", {25, 1, 2, 1, 1, 1}), "14");
    EXPECT_EQ(points_of(merged), (std::vector<double>{25, 10, 10, 25, 20, 15}));
    EXPECT_EQ(merged.get("total_score")->as_int64(), 105);
    EXPECT_DOUBLE_EQ(merged.get("sections")->items()[2].get("score_each")->as_float(), 5.0);
}

TEST(TemplateMerge, DisabledOrMismatchedConfigurations)
{
    // The template asks for 10 choice questions, but the disabled configuration keeps its 40 and
    // gets no revision, so the template left no trace.
    Value disabled = config_for("66", {Value(1), Value(5), Value(10), Value(20)});
    disabled.as_map().set("enabled", false);
    const Value kept = apply_template(disabled, template_for("66", {10, 3, 2, 1}), "66");
    EXPECT_EQ(kept.get("sections")->items()[0].get("question_count")->as_int64(), 40);
    EXPECT_EQ(kept.get("_template_revision"), nullptr);

    // The swapped configuration still has the same section codes. It is refused all the same,
    // because the sections must agree in order as well.
    Value reordered = config_for("66", {Value(1), Value(5), Value(10), Value(20)});
    std::swap(reordered.as_map().find("sections")->items()[1], reordered.as_map().find("sections")->items()[2]);
    try {
        apply_template(reordered, template_for("66", {40, 3, 2, 1}), "66");
        ADD_FAILURE();
    } catch (const base::ValueError& error) {
        EXPECT_STREQ(error.what(), "本机模拟考试适配器与模板题型不一致");
    }
    // Subject 18 takes no server templates: a valid one changes nothing.
    const Value ai = config_for("18", {Value(1), Value(2), Value(5)});
    // Comparing the canonical text of the whole configuration would also reveal an added key, such
    // as a revision.
    EXPECT_EQ(base::json::dumps_canonical(apply_template(ai, template_for("18", {5, 5, 5}), "18")),
              base::json::dumps_canonical(ai));
}

// The frozen paper sets duration and sections, even where it has fewer sections than the
// configuration. What the paper lacks is kept, as with enabled, and the revision becomes 0 because
// the paper names none.
TEST(FrozenPaper, ConfigurationFollowsThePaper)
{
    const Value config = config_for("66", {Value(1), Value(5), Value(10), Value(20)});
    const Value paper = base::json::parse(R"({"subject_code": "66", "duration_minutes": 30, "total_score": 12,
        "sections": [{"code": "choice", "question_count": 12, "score_each": 1}]})");
    const Value frozen = config_from_frozen_paper(config, paper, "66");
    EXPECT_EQ(frozen.get("duration_minutes")->as_int64(), 30);
    EXPECT_EQ(frozen.get("sections")->items().size(), 1u);
    EXPECT_EQ(frozen.get("_template_revision")->as_int64(), 0);
    EXPECT_TRUE(frozen.get("enabled")->as_bool());

    // An empty paper leaves the configuration as it is, without the subject or field checks below.
    EXPECT_EQ(base::json::dumps_canonical(config_from_frozen_paper(config, Value::map(), "66")),
              base::json::dumps_canonical(config));
    // The cases also fix the order of the checks. The first paper lacks fields too, but the
    // subject is reported. The second lacks both sections and duration, and sections is named
    // first.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"subject_code": "14", "sections": []})", "考试快照科目不匹配"},
        {R"({"subject_code": "66", "total_score": 1})", "考试快照缺少配置字段：sections"},
        {R"({"subject_code": "66", "sections": [], "total_score": 1})", "考试快照缺少配置字段：duration_minutes"},
    };
    for (const auto& [text, message] : cases) {
        try {
            config_from_frozen_paper(config, base::json::parse(text), "66");
            ADD_FAILURE() << text;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

} // namespace
} // namespace zedo::mock_exam
