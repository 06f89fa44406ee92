// The start of a catalogue paper (a subject other than 14, 15 and 66): 40 choice and 6 operation questions drawn
// from the catalogue's Python bank, or the chosen ones, an unfinished attempt re-used and the candidate's folders
// laid out for the operation items.

#include "mock_exam/python/catalogue_start.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {

namespace {

namespace fs = std::filesystem;

// Positions 0 to 39 of the id list are choice questions and 40 to 45 are operation questions; the
// split below depends on this order.
constexpr std::size_t CATALOGUE_QUESTION_COUNT = 46;
constexpr std::size_t CATALOGUE_CHOICE_COUNT = 40;

// An empty or missing setting becomes nullopt, so it is not taken for an empty path.
std::optional<fs::path> optional_path(const Value& config, const char* key)
{
    const std::string text = mock_exam::member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<fs::path>(base::utf8_path(text));
}

// A catalogue in the configuration wins. With a prebuilt paper an empty map is returned and
// nothing is loaded; otherwise the context's loader is used, or the application's catalogue when
// there is none.
Value catalogue_of(const Value& config, const ExamStartContext& context)
{
    const Value* runtime = config.get("_subject_runtime_catalog");
    if (runtime && runtime->is_map())
        return *runtime;
    if (non_empty_map(config.get("_mock_exam_prebuilt_paper")))
        return Value::map();
    return context.catalog_loader ? context.catalog_loader() : shell::load_catalog();
}

// Settles on an attempt, builds its questions, lays out the candidate's files and publishes the
// profile. Results are also written into `config`, which must be a map, and `context.repository`
// must be set.
ExamStartResult bind_catalogue(Value& config, const ExamStartContext& context)
{
    const std::string user_key = user_key_from_user(context.user);
    const std::optional<Value> active = context.repository->load_active(user_key, context.subject_code);
    const ExamRepository& store = *context.repository;
    const Value catalog = catalogue_of(config, context);
    const std::vector<std::string> custom = text_list(config.get("_mock_exam_custom_question_ids"));
    const std::vector<std::string> active_ids = active ? text_list(active->get("question_ids"))
                                                       : std::vector<std::string>();
    Value attempt;
    bool created = false;
    // Exactly 46 chosen ids start a new attempt even when one is unfinished. Otherwise an
    // unfinished attempt is resumed if it holds 46 ids itself.
    if (custom.size() != CATALOGUE_QUESTION_COUNT && active && active_ids.size() == CATALOGUE_QUESTION_COUNT) {
        attempt = *active;
        // A resumed attempt keeps its own deadline, so starting again does not give extra time.
        config.as_map().set("_mock_exam_deadline_at", member_number(attempt.get("deadline_at")));
    } else {
        std::vector<std::string> ids = custom;
        // A chosen list of any other length, such as 45, is dropped in favour of a full draw.
        if (ids.size() != CATALOGUE_QUESTION_COUNT)
            ids = draw_mock_exam(catalog, context.random, config).question_ids;
        // The old attempt is retired before its replacement is created, so the two are not left
        // active together.
        if (active)
            store.mark_status(mock_exam::member_text(*active, "id"), "superseded");
        attempt = create_attempt(context, user_key, config, ids, Value(), Value(), nullptr);
        created = true;
    }

    // Read back from the attempt, so new and resumed attempts share the steps that follow.
    const std::vector<std::string> ids = text_list(attempt.get("question_ids"));
    config.as_map().set("_mock_exam_question_ids", text_values(ids));
    const std::string attempt_id = mock_exam::member_text(attempt, "id");
    config.as_map().set("_mock_exam_attempt_id", attempt_id);
    // The clamp keeps the iterators within the list. With 30 ids, all 30 would count as choice and
    // none as operation, and the check on the numbers below would throw.
    const std::vector<std::string> choice_ids(ids.begin(), ids.begin() + std::min(ids.size(), CATALOGUE_CHOICE_COUNT));
    const std::vector<std::string> operation_ids(ids.begin() + std::min(ids.size(), CATALOGUE_CHOICE_COUNT),
                                                 ids.end());
    const auto content_root = optional_path(config, "_subject_content_root");
    const Value choices = build_choice_questions(catalog, 40, choice_ids);
    const Value operations = build_operation_items(catalog, operation_ids, content_root);
    // Ids that produce too few questions stop the start here, before folders are prepared or the
    // profile is published.
    if (choices.items().size() != CATALOGUE_CHOICE_COUNT ||
        operations.items().size() != CATALOGUE_QUESTION_COUNT - CATALOGUE_CHOICE_COUNT)
        throw ExamStartError("模拟考试题库数量不足");

    std::string admission = mock_exam::member_text(config, "_mock_exam_admission_no");
    if (admission.empty())
        admission = DEFAULT_ADMISSION_NO;
    CandidateFileOptions options;
    options.base_root = optional_path(config, "_mock_exam_candidate_root");
    options.project_root = content_root;
    // Runs for resumed attempts too, with the attempt id telling their files apart.
    CandidateFileService(options).prepare_exam(admission, attempt_id, operations);

    ExamProfile profile = build_exam_profile(config);
    publish_profile(config, profile);
    // `created` is false for a resumed attempt, which lets the caller distinguish the two.
    return {profile, controller_tab_targets(profile), attempt_id, created};
}

} // namespace

// Supplies the first hook alone; the other three stay empty.
ExamKindHooks catalogue_exam_kind()
{
    return {bind_catalogue, {}, {}, {}};
}

} // namespace zedo::mock_exam
