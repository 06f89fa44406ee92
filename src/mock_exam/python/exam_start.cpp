/*
 * Starts or continues a subject-66 exam around one frozen paper, which passes between the entry
 * step, the binder and the stored attempt through the shared configuration. The binder first
 * settles the attempt, either continuing a stored one or creating one with a new paper, and then
 * its admission number. Only then does it publish the paper's keys and lay out the folders, which
 * are named by that number. The exam profile comes last because it is built from the published
 * configuration.
 */
#include "mock_exam/python/exam_start.h"

#include <cmath>

#include "base/paths.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/exam_templates.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python/submission.h"
#include "mock_exam/record_access.h"
#include "mock_exam/reference_theme.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {

namespace {

namespace fs = std::filesystem;

// Empty text means no path was set, which callers must be able to tell from a real path.
std::optional<fs::path> config_path(const Value& config, const char* key)
{
    const std::string text = mock_exam::member_text(config, key);
    return text.empty() ? std::nullopt : std::optional<fs::path>(base::utf8_path(text));
}

// An empty map counts as no paper, so a blank placeholder is not mistaken for a frozen one.
bool filled_map(const Value* value)
{
    return value && value->is_map() && !value->as_map().empty();
}

// A missing key or a value that is not a sequence gives an empty list, which callers read as no
// chosen questions.
std::vector<std::string> custom_ids(const Value& config)
{
    std::vector<std::string> ids;
    const Value* list = config.get("_mock_exam_custom_question_ids");
    if (list && list->is_sequence())
        for (const Value& id : list->items())
            ids.push_back(config_text(id));
    return ids;
}

/// The catalogue the paper is drawn from: the runtime's, else none when a frozen paper is at hand.
Value exam_catalog(const Value& config, const ExamStartContext& context, bool frozen_at_hand)
{
    // The runtime catalogue wins even when a frozen paper is at hand. Without it, a frozen paper
    // gets an empty map, which spares a continued exam the loading of the full catalogue.
    const Value* runtime = config.get("_subject_runtime_catalog");
    if (runtime && runtime->is_map())
        return *runtime;
    if (frozen_at_hand)
        return Value::map();
    return context.catalog_loader ? context.catalog_loader() : shell::load_catalog();
}

double now_of(const ExamStartContext& context)
{
    return context.now ? context.now() : wall_clock_seconds();
}

/// Freezes the paper of a new exam: the prebuilt one, else the custom or drawn identities.
Value new_paper(const Value& config, const ExamStartContext& context, const std::vector<std::string>& custom)
{
    const Value* prebuilt = config.get("_mock_exam_prebuilt_paper");
    // Chosen question ids take precedence over a prebuilt paper. A prebuilt paper is validated
    // before use because it comes from the configuration, not from the builder below.
    if (filled_map(prebuilt) && custom.empty()) {
        validate_python_paper_snapshot(*prebuilt);
        return *prebuilt;
    }
    const Value catalog = exam_catalog(config, context, false);
    const auto root = config_path(config, "_subject_content_root");
    if (!custom.empty()) {
        const Value duration = config.get("duration_minutes") ? *config.get("duration_minutes") : Value(120);
        // Only the duration is carried over, so the configured section counts do not affect a
        // custom paper. The check on the duration still applies.
        const Value paper_config = python_exam_config(Value(base::Map{{"duration_minutes", duration}}));
        return build_python_paper_snapshot(catalog, custom, "custom", now_of(context), root, paper_config);
    }
    const PythonPaperDraw draw = draw_mock_exam(catalog, context.random, config);
    return build_python_paper_snapshot(catalog, draw.question_ids, "random", now_of(context), root,
                                       draw.config ? *draw.config : python_exam_config(config));
}

/// Migrates a stored attempt's paper (storing a changed one) and takes its deadline into the configuration.
Value continued_attempt(Value attempt, Value& config, const ExamStartContext& context)
{
    // This flag decides both whether a catalogue must be loaded and whether the migrated paper
    // must be stored.
    const bool has_paper = filled_map(attempt.get("paper"));
    const Value migrated = migrate_python_attempt(attempt, exam_catalog(config, context, has_paper),
                                                  config_path(config, "_subject_content_root"));
    const std::string id = mock_exam::member_text(migrated, "id");
    // The order of the two tests matters: an attempt without a paper has nothing to compare, so
    // has_paper must be tested before the dereference. An unchanged paper is not written again.
    if (!has_paper || !base::strict_equal(*migrated.get("paper"), *attempt.get("paper")))
        context.repository->save_paper_snapshot(id, *migrated.get("paper"));
    // The stored deadline replaces the one in the configuration, so continuing an exam does not
    // restart its clock.
    config.as_map().set("_mock_exam_deadline_at", member_number(migrated.get("deadline_at")));
    return migrated;
}

// The attempt must already carry a complete paper, because paper and questions are dereferenced
// without a test. Both ways of obtaining an attempt in bind_python_exam have to ensure that before
// this call.
void publish(Value& config, const Value& attempt, const std::string& admission)
{
    const Value& paper = *attempt.get("paper");
    base::Map& map = config.as_map();
    map.set("_mock_exam_admission_no", admission);
    map.set("_mock_exam_attempt_id", mock_exam::member_text(attempt, "id"));
    map.set("_mock_exam_paper", paper);
    // The frozen paper overrides the configuration, but a key it lacks leaves the configured value
    // in place.
    for (const char* key : {"sections", "duration_minutes", "total_score"})
        if (const Value* value = paper.get(key))
            map.set(key, *value);
    // Stored as the prebuilt paper too, so a later step that looks for one finds the paper of this
    // attempt.
    map.set("_mock_exam_prebuilt_paper", paper);
    Value ids = Value::list();
    for (const Value& question : paper.get("questions")->items())
        ids.append(mock_exam::member_text(question, "exam_id"));
    map.set("_mock_exam_question_ids", ids);
    map.set("_mock_exam_visual_profile", visual_profile_for_paper(paper));
}

/// Lays out the program folders once per attempt and stores the baselines that tell edited files apart.
void prepare_folders(Value& attempt, Value& config, const ExamStartContext& context, const std::string& admission,
                     bool created)
{
    Value metadata = records::map_or_empty(attempt.get("metadata"));
    const Value* prepared = metadata.get("python_files_prepared");
    // Only a real boolean true counts as done. A missing key or another type leads to a new
    // layout.
    const bool done = prepared && prepared->is_bool() && prepared->as_bool();
    CandidateFileOptions options;
    options.base_root = config_path(config, "_mock_exam_candidate_root");
    options.project_root = config_path(config, "_subject_content_root");
    const CandidateFileService service(options);
    const std::string id = mock_exam::member_text(attempt, "id");
    // The flag is stored only after prepare_exam returns, so a start that failed halfway lays the
    // folders out again next time. Once it is stored, continuing leaves the candidate's folders
    // alone.
    if (created || !done)
        service.prepare_exam(admission, id, build_python_operation_items(*attempt.get("paper")));
    // Puts a metadata map on the attempt before it is handed to python_file_baselines, even if the
    // stored attempt had none.
    attempt.as_map().set("metadata", metadata);
    const Value baselines = python_file_baselines(attempt, service.candidate_folder(admission));
    bool changed = false;
    // Empty baselines do not replace stored ones, and equal ones do not cause a write to the
    // repository.
    if (baselines.is_map() && !baselines.as_map().empty() &&
        !(metadata.get("question_file_baselines") &&
          base::strict_equal(*metadata.get("question_file_baselines"), baselines))) {
        metadata.as_map().set("question_file_baselines", baselines);
        changed = true;
    }
    if (!done) {
        metadata.as_map().set("python_files_prepared", true);
        changed = true;
    }
    // Both changes are saved in one write, and a continued attempt with nothing new is not written
    // at all.
    if (changed)
        context.repository->save_metadata(id, metadata);
    attempt.as_map().set("metadata", metadata);
    config.as_map().set("_mock_exam_files_prepared", true);
}

} // namespace

// The configuration is changed step by step along the way, so after an exception it may already
// hold some of the new keys.
ExamStartResult bind_python_exam(Value& config, const ExamStartContext& context)
{
    const ExamRepository& store = *context.repository;
    const std::string user_key = user_key_from_user(context.user);
    const std::optional<Value> active = store.load_active(user_key, "66");
    const std::string resume_id = mock_exam::member_text(config, "_mock_exam_resume_attempt_id");
    const std::vector<std::string> custom = custom_ids(config);

    std::optional<Value> at_hand;
    // An explicit id must match both subject and user, since it comes from the configuration and
    // could name another candidate's attempt. A failed match throws and does not fall back to the
    // active attempt.
    if (!resume_id.empty()) {
        at_hand = store.load_attempt(resume_id);
        if (!at_hand || mock_exam::member_text(*at_hand, "subject_code") != "66" ||
            mock_exam::member_text(*at_hand, "user_key") != user_key)
            throw ExamStartError("考试存档不属于当前考生或科目。");
    } else {
        at_hand = active;
        // An attempt whose time ran out, or whose hand-in is under way, is handed in, never drawn over.
        const std::optional<Value> latest = active ? active : store.load_latest_attempt(user_key, "66");
        // With an active attempt its own status is tested. Otherwise the latest one is looked up,
        // because an expired attempt may not be returned as active and a new paper would then be
        // drawn beside it.
        const std::string status = latest ? mock_exam::member_text(*latest, "status") : std::string();
        if (status == "expired" || status == "submitting")
            throw ExamStartError("存在未完成考试，请先使用继续考试。");
    }

    Value attempt;
    bool created = false;
    if (at_hand) {
        // Continuing would ignore the newly chosen questions, so the start is refused. With an
        // explicit resume id the stored paper is what was asked for, and the chosen ids play no
        // part.
        if (!custom.empty() && resume_id.empty())
            throw ExamStartError("存在未完成考试，请先使用继续考试。");
        attempt = continued_attempt(*at_hand, config, context);
    } else {
        const Value paper = new_paper(config, context, custom);
        std::string admission = mock_exam::member_text(config, "_mock_exam_admission_no");
        if (admission.empty())
            admission = DEFAULT_ADMISSION_NO;
        // The prepared flag starts as false, so the layout is repeated if the start breaks off
        // before prepare_folders has finished.
        const Value metadata(base::Map{
            {"admission_no", admission}, {"name", candidate_name(context.user)}, {"python_files_prepared", false}});
        std::vector<std::string> ids;
        for (const Value& id : paper.get("question_ids")->items())
            ids.push_back(config_text(id));
        const double deadline = ensure_exam_deadline(config, now_of(context));
        // The store may hand back an existing attempt here even though none was found above. The
        // paper just drawn is then dropped and the stored attempt is continued with its own paper
        // and deadline.
        auto [stored, resumed] = store.get_or_create_active(
            user_key, "66", attempt_duration_seconds(deadline, now_of(context)), ids, paper, metadata);
        if (resumed) {
            attempt = continued_attempt(stored, config, context);
        } else {
            // The deadline is saved separately and then copied into the value in memory, so the
            // two agree for the rest of this start.
            store.save_deadline(mock_exam::member_text(stored, "id"), deadline);
            stored.as_map().set("deadline_at", deadline);
            attempt = stored;
            created = true;
        }
    }

    const Value& metadata = records::map_or_empty(attempt.get("metadata"));
    std::string admission = mock_exam::member_text(metadata, "admission_no");
    // An attempt stored without an admission number takes the configured one or the default. It is
    // saved at once because the candidate folder is found by this number, and a later start with
    // another configuration must reach the same folder.
    if (admission.empty()) {
        admission = mock_exam::member_text(config, "_mock_exam_admission_no");
        if (admission.empty())
            admission = DEFAULT_ADMISSION_NO;
        Value updated = metadata;
        updated.as_map().set("admission_no", admission);
        updated.as_map().set("name", candidate_name(context.user));
        store.save_metadata(mock_exam::member_text(attempt, "id"), updated);
        attempt.as_map().set("metadata", updated);
    }
    publish(config, attempt, admission);
    // Needs the final admission number, and must run after the attempt's paper is settled because
    // the operation items are built from it.
    prepare_folders(attempt, config, context, admission, created);

    // Built only after publish, so the counts and sections describe the frozen paper and not the
    // configuration the caller passed in.
    ExamProfile profile = build_exam_profile(config);
    config.as_map().set("_mock_exam_choice_count", profile.choice_count);
    config.as_map().set("_mock_exam_total_questions", profile.question_count);
    config.as_map().set("_mock_exam_answer_sheet_sections", profile.sections);
    return {profile, controller_tab_targets(profile), mock_exam::member_text(attempt, "id"), created};
}

void prepare_python_entry_paper(Value& config)
{
    const Value* given = config.get("_mock_exam_prebuilt_paper");
    Value paper;
    // Any map is accepted as given, even an empty one, and left to the validation below. It does
    // not fall through to a new draw.
    if (given && given->is_map()) {
        paper = *given;
    } else if (!mock_exam::member_text(config, "_mock_exam_resume_attempt_id").empty()) {
        // A continued exam has already shown its questions, so drawing here would exchange them
        // for others.
        throw ExamStartError("考试存档缺少完整试卷快照，不能重新抽题。");
    } else {
        // No context is available at this stage, so the paper is made with the default clock,
        // catalogue and random source.
        paper = new_paper(config, ExamStartContext{}, custom_ids(config));
    }
    validate_python_paper_snapshot(paper);
    Value next = config_from_frozen_paper(config, paper, "66");
    // Handing the paper on under this key lets bind_python_exam use it without drawing again, as
    // long as no custom ids are set.
    next.as_map().set("_mock_exam_prebuilt_paper", paper);
    // The configuration is replaced only at the end, so an error in building or validating the
    // paper does not leave it half filled.
    config = std::move(next);
}

// The resume id makes bind_python_exam reload the attempt from the store, so the paper here serves
// the steps before that. A missing paper becomes an empty map and missing question ids an empty
// list.
Value python_continue_keys(const Value& attempt)
{
    const std::string id = mock_exam::member_text(attempt, "id");
    base::Map keys{
        {"_mock_exam_resume_attempt_id", id},
        {"_mock_exam_attempt_id", id},
        {"_mock_exam_prebuilt_paper", records::map_or_empty(attempt.get("paper"))},
        {"_mock_exam_question_ids", attempt.get("question_ids") ? *attempt.get("question_ids") : Value::list()},
        {"_mock_exam_deadline_at", member_number(attempt.get("deadline_at"))},
        {"_mock_exam_admission_no", python_admission_no(attempt)},
        {"_mock_exam_visual_profile", REFERENCE_RANDOM_PROFILE}};
    return Value(std::move(keys));
}

// The entry preparer drops the random source it is given, so entry papers use the default one. The
// saved-paper check only validates and leaves its map argument untouched.
ExamKindHooks python_exam_kind()
{
    return {bind_python_exam,
            [](Value& config, const std::string&, const PaperRandom&) { prepare_python_entry_paper(config); },
            [](const Value& paper, std::string_view, base::Map&) { validate_python_paper_snapshot(paper); },
            build_python_choice_questions};
}

} // namespace zedo::mock_exam
