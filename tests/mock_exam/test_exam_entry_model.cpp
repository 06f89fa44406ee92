// The entry screens' model: hotspots that scale with the picture, the admission number's cleaning, the
// briefing's regions and figures, the help scroll bar, and the paper the loading screen freezes.

#include <gtest/gtest.h>

#include "base/json.h"
#include "mock_exam/exam_entry_model.h"
#include "mock_exam/exam_kinds_fixture.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office_bank_fixture.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"
#include "support/value_error.h"

namespace zedo::mock_exam {
namespace {

TEST(ExamEntryModel, HotspotsScaleWithThePicture)
{
    // The box is in pixels of the 3840×2160 picture and the tested point in pixels of the window,
    // so one has to be scaled to the other before comparing. Here the factor is one half.
    const DesignBox next{1850, 1150, 2105, 1250};
    // On a 1920×1080 window the next button covers x 925…1052.5 and y 575…625.
    EXPECT_TRUE(screenshot_hit_test(925, 575, 1920, 1080, next, 3840, 2160));
    // The right and bottom edges still belong to the hotspot, like the left and top ones above.
    EXPECT_TRUE(screenshot_hit_test(1052.5, 625, 1920, 1080, next, 3840, 2160));
    EXPECT_FALSE(screenshot_hit_test(1053, 600, 1920, 1080, next, 3840, 2160));
    // A window of zero width has no scale, so nothing is hit.
    EXPECT_FALSE(screenshot_hit_test(1000, 600, 0, 1080, next, 3840, 2160));
}

// Cleaning drops what is not a digit, turns digits of other scripts into ASCII in the order typed,
// and keeps the first 18. A sign such as ⑩ is a number but not a single digit, so it is dropped
// and does not become 10.
TEST(ExamEntryModel, AdmissionNumberKeepsEveryDigitAsAnAsciiDigit)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"1163 3863-5059a2016", "1163386350592016"},
        {"１２３45", "12345"},                  // full-width digits
        {"٢٠٢٤", "2024"},                      // Arabic-Indic digits
        {"12a b-３4", "1234"},
        {"²①", "21"},                          // digits that are not decimal digits
        {"⑩三", ""},                            // numbers that are no digit
        {"１２３４５６７８９０１２３４５６７８９０", "123456789012345678"},
        {"1234567890123456789", "123456789012345678"},
        {"../12", "12"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_admission_no(c.typed), c.kept) << c.typed;
    // The validity check does not clean its input. Full-width "１２" is refused here although
    // normalize_admission_no would turn it into "12", so text has to be normalized first. Nineteen
    // digits are one too many.
    EXPECT_TRUE(valid_admission_no("1163386350592016"));
    EXPECT_FALSE(valid_admission_no(""));
    EXPECT_FALSE(valid_admission_no("１２"));
    EXPECT_FALSE(valid_admission_no("12a"));
    EXPECT_FALSE(valid_admission_no("1234567890123456789"));
}

TEST(ExamEntryModel, BriefingRegionsFiguresAndScrollBar)
{
    // The last argument is the state of the read box. It decides whether the same point (950, 740)
    // starts the exam or only reports a disabled start.
    EXPECT_EQ(briefing_click_action(840, 740, false), "toggle_read");
    EXPECT_EQ(briefing_click_action(950, 740, false), "disabled_start");
    EXPECT_EQ(briefing_click_action(950, 740, true), "start");
    EXPECT_EQ(briefing_click_action(1260, 750, true), "help");
    EXPECT_EQ(briefing_click_action(100, 100, true), "");

    // Three ways to score a section: 20 questions × 1 point gives 20, a stated section_score of
    // 7.5 is used as it is, and with neither the result is 0. The name falls back from title to
    // code and then to a fixed label.
    Value config = base::json::parse(R"({"duration_minutes": 90, "total_score": 100, "sections": [
        {"code": "choice", "title": "选择题", "question_count": 20, "score_each": 1},
        {"code": "web", "question_count": 1, "section_score": 7.5}, {"question_count": 2}]})");
    EXPECT_EQ(briefing_section_lines(config), (std::vector<std::string>{"选择题：20分", "web：7.5分", "未命名题型：0分"}));
    BriefingView view = build_briefing_view(config, 1000);
    EXPECT_FALSE(view.is_resume);
    EXPECT_FALSE(view.remaining_seconds);
    config.as_map().set("_mock_exam_resume_attempt_id", "a1");
    config.as_map().set("_mock_exam_deadline_at", 1065.9);
    view = build_briefing_view(config, 1000);
    // 65.9 seconds are left and the fraction is cut off, giving 65. The choice section's clock
    // rounds up instead, so the two can differ by one second.
    EXPECT_EQ(view.remaining_seconds, 65);
    EXPECT_EQ(briefing_screen_name("15", true), "ms_briefing_checked_screen.png");
    EXPECT_EQ(briefing_screen_name("14", false), "briefing_unchecked_screen.png");

    // With nothing to scroll, the thumb fills the whole 603 pixel track.
    EXPECT_EQ(scrollbar_thumb_metrics(0, 0, 603, 603, 400), (std::pair<int, int>{0, 603}));
    EXPECT_EQ(scrollbar_thumb_metrics(0, 10000, 603, 603, 100000).second, 32); // never shorter than 32
    EXPECT_EQ(scrollbar_thumb_metrics(10000, 10000, 603, 603, 100000).first, 603 - 32); // the bottom at the end
    // The reverse of the line above. The thumb can travel 603 - 32 = 571 pixels, and its lowest
    // position maps back to the full scroll range. A thumb dragged above the track is held at 0.
    EXPECT_EQ(scroll_from_thumb_top(603 - 32, 10000, 603, 32), 10000);
    EXPECT_EQ(scroll_from_thumb_top(-5, 10000, 603, 32), 0);
    EXPECT_EQ(build_candidate_view(Value::map()).account, "本地体验账号");
    // Without a name, the phone number is shown in its place.
    EXPECT_EQ(build_candidate_view(Value(base::Map{{"phone", "136"}})).name, "136");
}

TEST(ExamEntryModel, EntryFreezesTheOfficePaperOrRefuses)
{
    const testing::RegisteredExamKinds kinds(false);
    Value config = testing::office_config("14");
    Value given = config;
    // The paper is drawn beforehand and handed over in the configuration. Preparing the entry then
    // takes the look and the question count from that paper.
    given.as_map().set("_mock_exam_prebuilt_paper", draw_wps_mock_exam(config, seeded_random(4), testing::loaders()));
    prepare_entry_paper(given, "14");
    EXPECT_EQ(given.get("_mock_exam_visual_profile")->as_text(), "reference_random");
    EXPECT_EQ(build_exam_profile(given).question_count,
              static_cast<std::int64_t>(given.get("_mock_exam_prebuilt_paper")->get("questions")->items().size()));

    // A resumed attempt without its saved paper is refused, since a new draw would give the
    // candidate other questions than those already begun.
    Value resumed = config;
    resumed.as_map().set("_mock_exam_resume_attempt_id", "a1");
    EXPECT_EQ(zedo::testing::value_error_message([&] { prepare_entry_paper(resumed, "14"); }, "accepted"),
              "考试存档缺少完整试卷快照，不能重新抽题。");

    Value broken = given;
    broken.as_map().find("_mock_exam_prebuilt_paper")->as_map().find("questions")->items().pop_back();
    // The copy is taken after the question was removed, so the comparison shows only what
    // prepare_entry_paper does. It has to check the paper before it writes anything.
    const Value before = broken;
    EXPECT_EQ(zedo::testing::value_error_message([&] { prepare_entry_paper(broken, "14"); }, "accepted"), "一级Office模拟考试题库结构不完整");
    EXPECT_EQ(base::json::dumps_canonical(broken), base::json::dumps_canonical(before)); // nothing changed

    // The same configuration is refused first and accepted once a prepare_entry hook is set for
    // the Python kind, so the hook is what opens this exam.
    Value python = python_exam_config(Value());
    EXPECT_EQ(zedo::testing::value_error_message([&] { prepare_entry_paper(python, "66"); }, "accepted"), "二级Python模拟考试暂未开放");
    ExamKindHooks prepared;
    prepared.prepare_entry = [](Value& c, const std::string&, const PaperRandom&) {
        c.as_map().set("_prepared", true);
    };
    set_exam_kind(ExamKind::python, prepared);
    prepare_entry_paper(python, "66");
    EXPECT_TRUE(python.get("_prepared")->as_bool());

    Value catalogue = python_exam_config(Value());
    // With a catalogue in the configuration its size is checked as well. The hook set above never
    // throws, so the refusal below does not come from it.
    catalogue.as_map().set("_subject_runtime_catalog", testing::python_catalog());
    prepare_entry_paper(catalogue, "30");
    Value poor = testing::python_catalog();
    // 39 is one short of the 40 choice questions that a paper needs.
    testing::bank_items(poor, "choice_questions").resize(39);
    catalogue.as_map().set("_subject_runtime_catalog", poor);
    EXPECT_EQ(zedo::testing::value_error_message([&] { prepare_entry_paper(catalogue, "30"); }, "accepted"), "模拟考试题库数量不足");
}

} // namespace
} // namespace zedo::mock_exam
