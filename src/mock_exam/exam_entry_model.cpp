/*
 * Computes what the screens before the exam show and accept: the admission number, the candidate's
 * name, the briefing with its scores, the scrollbar and the clicks on a scaled screenshot. Most
 * functions only read their arguments and return a new value, with placeholders or zeros where
 * data is missing. prepare_entry_paper() is the exception: it may replace the configuration and
 * throws when no exam can be set up.
 */
#include "mock_exam/exam_entry_model.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/utf8.h"

#include "mock_exam/exam_items.h"
#include "mock_exam/exam_kinds.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/reference_theme.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {

namespace {

std::string format_number(double value)
{
    // Whole numbers return here, so the trimming of zeros below never turns 40 into 4. Otherwise
    // 2.5 is printed as "2.50" and trimmed to "2.5", and 1.999 rounds to "2.00" and ends as "2".
    if (std::floor(value) == value)
        return std::to_string(static_cast<std::int64_t>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string result(text);
    while (!result.empty() && result.back() == '0')
        result.pop_back();
    if (!result.empty() && result.back() == '.')
        result.pop_back();
    return result;
}

std::int64_t integer_or_zero(const Value* value)
{
    const double number = member_number(value);
    // NaN marks a missing number and must be caught before the cast. Fractions are cut off: 2.9
    // gives 2.
    return std::isnan(number) ? 0 : static_cast<std::int64_t>(number);
}

} // namespace

bool screenshot_hit_test(double x, double y, double width, double height, const DesignBox& box, double base_width,
                         double base_height)
{
    if (width <= 0 || height <= 0 || base_width <= 0 || base_height <= 0)
        return false;
    // The point is scaled from the displayed size to the base size in which the box is given. At a
    // width of 960 and a base width of 1920, x = 420 is tested as 840. The check above rules out
    // dividing by zero.
    return point_inside(x * base_width / width, y * base_height / height, box);
}

std::string normalize_admission_no(const std::string& value, std::size_t max_length)
{
    // Every digit counts, full-width and other scripts' digits too, and is kept as its ASCII digit: the number
    // names the candidate's folder, which takes ASCII digits only.
    std::string digits;
    // Invalid UTF-8 rejects the whole input with an empty result, instead of keeping the digits
    // found up to that point.
    if (!base::is_valid_utf8(value))
        return digits;
    for (std::size_t at = 0; at < value.size() && digits.size() < max_length;) {
        const int digit = base::digit_value(base::next_code_point(value, at));
        if (digit >= 0)
            digits.push_back(static_cast<char>('0' + digit));
    }
    return digits;
}

bool valid_admission_no(const std::string& value)
{
    return !value.empty() && value.size() <= 18 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string briefing_click_action(double x, double y, bool read)
{
    // The first two boxes share the edge x = 885 and both include it, so the order decides: a
    // click exactly there toggles the tick.
    if (point_inside(x, y, {805, 695, 885, 783}))
        return "toggle_read";
    if (point_inside(x, y, {885, 695, 1050, 788}))
        return read ? "start" : "disabled_start";
    if (point_inside(x, y, {1235, 700, 1290, 791}))
        return "help";
    return {};
}

std::pair<int, int> scrollbar_thumb_metrics(double scroll, double maximum, int track, int viewport, int content)
{
    if (track <= 0)
        return {0, 0};
    if (content <= 0 || content <= viewport)
        return {0, track};
    // The thumb shows the visible share of the content but is at least 32 long, or as long as a
    // shorter track. Track 400, viewport 300 and content 1200 give length 100 and travel 300;
    // scroll 450 of 900 then puts the top at 150.
    const int length = std::min(track, std::max(32, static_cast<int>(static_cast<double>(track) * viewport / content)));
    const int travel = track - length;
    const double ratio = maximum <= 0 ? 0 : std::clamp(scroll / maximum, 0.0, 1.0);
    return {static_cast<int>(std::nearbyint(travel * ratio)), length};
}

int scroll_from_thumb_top(double thumb_top, double maximum, int track, int thumb)
{
    // This reverses scrollbar_thumb_metrics(): top 150 on a track of 400 with a thumb of 100 and
    // maximum 900 gives 450. Without any travel the result is 0, which also avoids dividing by
    // zero.
    const int travel = std::max(0, track - thumb);
    if (travel <= 0 || maximum <= 0)
        return 0;
    return static_cast<int>(std::nearbyint(maximum * std::clamp(thumb_top / travel, 0.0, 1.0)));
}

CandidateView build_candidate_view(const Value& user)
{
    CandidateView view;
    // The first non-empty entry wins, so a nickname hides the real name and the phone number is
    // the last resort.
    for (const char* key : {"nickname", "name", "phone"}) {
        view.name = member_text(user, key);
        if (!view.name.empty())
            break;
    }
    if (view.name.empty())
        view.name = "未登录用户";
    view.account = member_text(user, "phone");
    if (view.account.empty())
        view.account = member_text(user, "email");
    if (view.account.empty())
        view.account = "本地体验账号";
    return view;
}

BriefingView build_briefing_view(const Value& config, double now)
{
    BriefingView view;
    const Value* sections = config.is_map() ? config.get("sections") : nullptr;
    if (sections && sections->is_sequence()) {
        for (const Value& section : sections->items()) {
            BriefingSection line;
            for (const char* key : {"title", "code"}) {
                line.title = member_text(section, key);
                if (!line.title.empty())
                    break;
            }
            if (line.title.empty())
                line.title = "未命名题型";
            line.question_count = integer_or_zero(section.get("question_count"));
            const double given = member_number(section.get("section_score"));
            const double each = member_number(section.get("score_each"));
            // A stated section score is used even when it is 0. Otherwise 40 questions at 0.5 each
            // give 20, and a missing value per question gives 0.
            line.score = !std::isnan(given) ? given
                                            : static_cast<double>(line.question_count) * (std::isnan(each) ? 0 : each);
            view.sections.push_back(line);
        }
    }
    view.duration_minutes = integer_or_zero(config.get("duration_minutes"));
    view.total_score = integer_or_zero(config.get("total_score"));
    view.is_resume = !member_text(config, "_mock_exam_resume_attempt_id").empty();
    const double deadline = member_number(config.get("_mock_exam_deadline_at"));
    // Only a resumed attempt with a deadline above 0 gets a remaining time here. Fractions are
    // dropped, so 59.9 s gives 59, and a deadline in the past gives 0.
    if (view.is_resume && !std::isnan(deadline) && deadline > 0)
        view.remaining_seconds = std::max<std::int64_t>(0, static_cast<std::int64_t>(deadline - now));
    return view;
}

std::vector<std::string> briefing_section_lines(const Value& config)
{
    std::vector<std::string> lines;
    // The time passed is 0 because the sections do not depend on it.
    for (const BriefingSection& section : build_briefing_view(config, 0).sections)
        lines.push_back(section.title + "：" + format_number(section.score) + "分");
    return lines;
}

std::string briefing_screen_name(const std::string& subject_code, bool read)
{
    const std::string state = read ? "briefing_checked_screen.png" : "briefing_unchecked_screen.png";
    return subject_code == "15" ? "ms_" + state : state;
}

void prepare_entry_paper(Value& config, const std::string& subject_code, const PaperRandom& random)
{
    const bool office = subject_code == "14" || subject_code == "15";
    if (office || subject_code == "66") {
        const auto preparer = exam_kind_hooks(office ? ExamKind::office : ExamKind::python).prepare_entry;
        if (!preparer)
            throw base::ValueError(office ? "模拟考试暂未开放" : "二级Python模拟考试暂未开放");
        // The preparer works on a copy that replaces the configuration only after it returns, so
        // an exception leaves the caller's configuration untouched.
        Value next = config;
        preparer(next, subject_code, random);
        config = std::move(next);
        return;
    }
    const Value* runtime = config.get("_subject_runtime_catalog");
    const Value catalog = runtime && runtime->is_map() ? *runtime : shell::load_catalog();
    // For other subjects the paper is built only to count it: exactly 40 choice and 6 operation
    // questions must come out. The results are discarded and the configuration stays as it is.
    if (build_choice_questions(catalog, 40).items().size() != 40 || build_operation_items(catalog).items().size() != 6)
        throw base::ValueError("模拟考试题库数量不足");
}

} // namespace zedo::mock_exam
