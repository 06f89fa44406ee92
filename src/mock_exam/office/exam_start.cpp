// The start of an Office exam (subjects 14 and 15 in the Office shell): the paper frozen before, stored with a
// continued attempt or drawn from the Office banks, checked against the subject's profile and bound to the
// attempt store; and the same paper's checks before the entry screens and before a saved attempt is continued.

#include "mock_exam/office/exam_start.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_entry_model.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"

namespace zedo::mock_exam {

namespace {

// The list as texts, or none when it is no list.
std::optional<std::vector<std::string>> texts_of(const Value* list)
{
    // No list gives no result, while an empty list gives an empty vector, so a caller can tell the
    // two apart.
    if (!list || !list->is_sequence())
        return std::nullopt;
    std::vector<std::string> texts;
    for (const Value& item : list->items())
        texts.push_back(config_text(item));
    return texts;
}

// Copies every member of `from` into the shared configuration map, which must stay the same object.
void merge_into(Value& config, const Value& from)
{
    // Members that `from` lacks keep their value in `config`.
    for (const auto& [key, value] : from.as_map())
        config.as_map().set(key, value);
}

} // namespace

bool valid_wps_attempt_snapshot(const Value& attempt, std::int64_t expected_count,
                                const std::string& subject_code) noexcept
{
    // Whatever throws during the checks makes the attempt invalid, which is how the function keeps
    // its noexcept promise.
    try {
        if (!attempt.is_map())
            return false;
        const auto ids = texts_of(attempt.get("question_ids"));
        const Value& paper = records::map_or_empty(attempt.get("paper"));
        const Value* questions = paper.get("questions");
        if (!ids || !questions || !questions->is_sequence())
            return false;
        // A negative count becomes 0 first; cast directly it would turn into a huge unsigned size.
        const auto count = static_cast<std::size_t>(std::max<std::int64_t>(expected_count, 0));
        if (ids->size() != count || questions->items().size() != count)
            return false;
        const std::string subject = subject_code.empty() ? mock_exam::member_text(paper, "subject_code") : subject_code;
        if (!valid_office_paper_snapshot(paper, subject, expected_count))
            return false;
        std::vector<std::string> exam_ids;
        // A question that is no map adds an empty text, so the later ids keep their positions for
        // the comparison.
        for (const Value& question : questions->items())
            exam_ids.push_back(question.is_map() ? mock_exam::member_text(question, "exam_id") : std::string());
        return exam_ids == *ids;
    } catch (...) {
        return false;
    }
}

namespace {

// Settles the paper in three steps: a frozen paper first shapes the configuration, the profile
// built from it gives the expected question count, and then the attempt is continued or created
// with a paper of that count. The last part is common to both ways and publishes the attempt's
// data in `config`.
ExamStartResult bind_office_exam(Value& config, const ExamStartContext& context)
{
    const std::string user_key = user_key_from_user(context.user);
    const std::optional<Value> active = context.repository->load_active(user_key, context.subject_code);
    const std::string& subject = context.subject_code;
    const std::string resume_id = mock_exam::member_text(config, "_mock_exam_resume_attempt_id");
    const bool resuming = !resume_id.empty();
    // Checked before anything is merged, so a foreign attempt leaves the configuration as it was.
    if (resuming && active &&
        (mock_exam::member_text(*active, "user_key") != user_key || mock_exam::member_text(*active, "subject_code") != subject))
        throw ExamStartError("考试存档不属于当前考生或科目。");

    const Value* prebuilt = config.get("_mock_exam_prebuilt_paper");
    const bool has_prebuilt = prebuilt && prebuilt->is_map();
    // Held as a value of its own, because `prebuilt` points into `config`, whose members are set
    // below.
    const Value prebuilt_paper = has_prebuilt ? *prebuilt : Value();
    std::optional<Value> frozen;
    // A continued attempt brings its own paper, which goes before a prebuilt one. A prebuilt paper
    // counts only when no attempt is active; otherwise nothing is merged and the start is refused
    // further down.
    if (resuming && active && non_empty_map(active->get("paper")))
        frozen = *active->get("paper");
    else if (!active && non_empty_map(prebuilt))
        frozen = prebuilt_paper;
    // Must come before the profile is built, since the expected count has to describe the frozen
    // paper and not the configuration as given.
    if (frozen)
        merge_into(config, config_from_frozen_paper(config, *frozen, subject));
    ExamProfile profile = build_exam_profile(config);
    const std::int64_t expected = profile.question_count;

    Value attempt;
    Value paper;
    bool created = false;
    if (resuming) {
        // The active attempt must be complete and also be the one asked for; another active
        // attempt of the same student and subject is not continued in its place.
        if (!active || !valid_wps_attempt_snapshot(*active, expected, subject) ||
            mock_exam::member_text(*active, "id") != resume_id)
            throw ExamStartError("指定的一级WPS考试存档不可恢复");
        attempt = *active;
        // Takes over the stored deadline instead of setting a new one; a missing or non-numeric
        // deadline becomes NaN.
        config.as_map().set("_mock_exam_deadline_at", member_number(attempt.get("deadline_at")));
    } else {
        const Value metadata(base::Map{{"admission_no", mock_exam::member_text(config, "_mock_exam_admission_no").empty()
                                                            ? std::string(DEFAULT_ADMISSION_NO)
                                                            : mock_exam::member_text(config, "_mock_exam_admission_no")}});
        if (has_prebuilt) {
            // A new attempt is never started beside an active one, whether its paper is prebuilt
            // or drawn.
            if (active)
                throw ExamStartError("已有未完成的一级WPS考试，请先继续或结束该考试");
            const Value* ids = prebuilt_paper.get("question_ids");
            const Value* questions = prebuilt_paper.get("questions");
            const auto count = static_cast<std::size_t>(std::max<std::int64_t>(expected, 0));
            // The null and list tests stand before the counts they guard. The snapshot check comes
            // last and sees only a paper that already has the expected number of ids and
            // questions.
            if (!ids || !ids->is_sequence() || ids->items().size() != count || !questions ||
                !questions->is_sequence() || questions->items().size() != count ||
                !valid_office_paper_snapshot(prebuilt_paper, subject, expected))
                throw ExamStartError("指定的一级WPS试卷结构不完整");
            paper = prebuilt_paper;
        } else {
            if (active)
                throw ExamStartError("已有未完成的一级WPS考试，请从继续考试进入；存档异常时请先修复存档");
            // Loaders given by the context take precedence; only without them are they derived
            // from the configuration.
            paper = draw_wps_mock_exam(config, context.random,
                                       context.office_loaders ? *context.office_loaders
                                                              : loaders_from_runtime_config(config));
        }
        attempt = create_attempt(context, user_key, config, text_list(paper.get("question_ids")), paper, metadata,
                                 "检测到并发创建的一级WPS考试，请从继续考试进入");
        created = true;
    }

    // From here on the attempt is the source, new or continued, so the configuration shows what
    // the attempt holds and not what was asked for.
    config.as_map().set("_mock_exam_question_ids", text_values(text_list(attempt.get("question_ids"))));
    const Value* stored_paper = attempt.get("paper");
    // The drawn or prebuilt paper steps in only when a new attempt carries none; a continued
    // attempt was checked above to have its own.
    const Value bound_paper = non_empty_map(stored_paper) ? *stored_paper : paper;
    config.as_map().set("_mock_exam_paper", bound_paper);
    config.as_map().set("_mock_exam_visual_profile", visual_profile_for_paper(bound_paper));
    const std::string attempt_id = mock_exam::member_text(attempt, "id");
    config.as_map().set("_mock_exam_attempt_id", attempt_id);
    const std::string stored_admission =
        mock_exam::member_text(records::map_or_empty(attempt.get("metadata")), "admission_no");
    // A number stored with the attempt replaces the one in the configuration; without one the
    // configuration keeps its own.
    if (!stored_admission.empty())
        config.as_map().set("_mock_exam_admission_no", stored_admission);
    publish_profile(config, profile);
    ExamStartResult result{profile, controller_tab_targets(profile), attempt_id, created};
    return result;
}

// Uses the given paper or draws one, checks it and hands the screens a configuration that already
// holds it. `bind_office_exam` later finds this paper under the same key, so the exam uses the
// questions prepared here.
void prepare_office_entry_paper(Value& config, const std::string& subject_code, const PaperRandom& random)
{
    const bool resuming = !mock_exam::member_text(config, "_mock_exam_resume_attempt_id").empty();
    const Value* given = config.get("_mock_exam_prebuilt_paper");
    Value paper;
    if (given && given->is_map())
        paper = *given;
    else if (resuming)
        throw base::ValueError("考试存档缺少完整试卷快照，不能重新抽题。");
    else
        paper = draw_wps_mock_exam(config, random, loaders_from_runtime_config(config));
    // The profile comes from the paper itself here, and its counts are then held against the
    // questions really present: with 25 questions, 20 of them choice, the paper must hold 20
    // choice and 5 others.
    const ExamProfile profile = build_exam_profile(paper);
    std::int64_t choices = 0;
    std::int64_t others = 0;
    if (const Value* questions = paper.get("questions"); questions && questions->is_sequence())
        for (const Value& question : questions->items())
            (mock_exam::member_text(question, "section_code") == "choice" ? choices : others) += 1;
    if (choices != profile.choice_count || others != profile.question_count - profile.choice_count ||
        !valid_office_paper_snapshot(paper, subject_code))
        throw base::ValueError("一级Office模拟考试题库结构不完整");
    Value next = config_from_frozen_paper(config, paper, subject_code);
    next.as_map().set("_mock_exam_prebuilt_paper", paper);
    next.as_map().set("_mock_exam_visual_profile", visual_profile_for_paper(paper));
    // Replaced only at the end, after the checks have passed and `next` is complete.
    config = std::move(next);
}

void check_office_resume_paper(const Value& paper, std::string_view subject_code, base::Map& config)
{
    if (!valid_office_paper_snapshot(paper, subject_code))
        throw base::ValueError("考试存档试卷不完整");
    // Set only for a complete paper; `is_office_suite_exam` recognises the Office shell by this
    // value.
    config.set("exam_shell", "office_suite");
}

} // namespace

ExamKindHooks office_exam_kind()
{
    // The hooks are matched by position: start, entry paper, resume check; the fourth stays empty.
    return {bind_office_exam, prepare_office_entry_paper, check_office_resume_paper, {}};
}

} // namespace zedo::mock_exam
