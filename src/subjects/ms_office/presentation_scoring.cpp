/*
 * Scores a candidate presentation by comparing models, not files: each .pptx is parsed, its
 * placeholders are normalised, and the tree is flattened into path and value pairs. For each
 * scoring rule, the changes from material to answer say what the step required, and the candidate
 * is measured against them to give rows of earned and maximum units. A candidate equal to the full
 * answer, by bytes or by model, skips the comparison and earns everything. The scorer keeps
 * reference models and step changes in two caches behind one mutex, while a per-score ReadAhead
 * parses files in parallel. Scoring the question's own whole rule set also applies the unassigned
 * units.
 */
#include "subjects/ms_office/presentation_scoring.h"

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "wps_presentation_scoring/model/node.h"
#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const std::string KIND = "MS presentation";
// Category of the single row a rule receives when the candidate matches the full answer.
const char* const EXACT_CATEGORY = "演示文稿设置";

// The categories by the words their joined path contains, tested in this order.
const std::vector<std::pair<std::vector<std::string_view>, std::string>>& category_table()
{
    // The first row with a matching word wins, so specific words must stay above general ones. A
    // text value in a table cell has both "table" and "text" in its path and lands under tables;
    // anything inside a shape contains "shape", which is why that row comes late. Words must be
    // lower case, as the path is lowercased before the search.
    static const std::vector<std::pair<std::vector<std::string_view>, std::string>> table = {
        {{"animation", "timing"}, "动画"},
        {{"transition"}, "切换"},
        {{"audio", "video", "media"}, "音视频"},
        {{"smartart", "diagram"}, "SmartArt"},
        {{"chart", "table"}, "表格与图表"},
        {{"text", "paragraph", "font", "run"}, "文本与段落"},
        {{"background", "fill"}, "背景"},
        {{"shape", "picture", "image"}, "图片与形状"},
        {{"master", "layout"}, "版式与母版"},
        {{"theme"}, "主题"},
        {{"setting", "size", "show"}, "放映与页面设置"},
    };
    return table;
}

// The model classes of the records a step may create, by the list that holds them or the field that names
// them, and the field that numbers a record by its place in its list (from 1), if any.
struct BlankKind {
    std::string_view list_or_field;
    std::string_view model_class;
    std::string_view place_number;
};
// Names are compared whole, so "media" does not catch "media_playbacks". An empty third field
// means the record gets no place number.
constexpr BlankKind BLANK_KINDS[] = {
    {"slides", "SlideModel", "index"},          {"shapes", "ShapeModel", "z_order"},
    {"paragraphs", "ParagraphModel", ""},       {"runs", "RunModel", ""},
    {"animations", "AnimationModel", "order"},  {"media_playbacks", "PlaybackModel", "order"},
    {"comments", "CommentModel", ""},           {"hyperlinks", "HyperlinkModel", ""},
    {"masters", "MasterModel", ""},             {"layouts", "LayoutModel", ""},
    {"themes", "ThemeModel", ""},               {"media", "MediaModel", ""},
    {"placeholders", "PlaceholderModel", ""},   {"series", "ChartSeriesModel", ""},
    {"settings", "PresentationSettingsModel", ""}, {"table", "TableModel", ""},
    {"chart", "ChartModel", ""},                {"smartart", "SmartArtModel", ""},
    {"playback", "PlaybackModel", ""},
};

// The fresh record of a slide, shape, paragraph ... that a step creates: its model class with the defaults the
// presentation model gives every new record, numbered by its place where the model numbers records so.
std::optional<Value> blank_record(const ms_diff::Path& path)
{
    // A path ending in digits names a list element, and the list's name is one step further up:
    // {"slides", "2"} finds "slides" and gives a SlideModel with index 3. Otherwise the last part
    // is itself the field name, as in a path ending in "table". Names outside BLANK_KINDS give no
    // record.
    if (path.empty()) {
        return std::nullopt;
    }
    const std::string_view last = path.back();
    // The emptiness test is needed because all_of is true for an empty range, which would make an
    // empty name look like a list position.
    const bool in_list = !last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (in_list && path.size() < 2) {
        return std::nullopt;
    }
    const std::string_view name = in_list ? path[path.size() - 2] : last;
    for (const BlankKind& kind : BLANK_KINDS) {
        if (kind.list_or_field != name) {
            continue;
        }
        // Made once per class: the defaults never change.
        static std::map<std::string_view, Value> made;
        // The map is shared by all threads that score, so lookup, creation and reading of an entry
        // stay under this lock. Numbering happens after it is released.
        static std::mutex lock;
        Value blank;
        {
            const std::lock_guard<std::mutex> guard(lock);
            auto found = made.find(kind.model_class);
            if (found == made.end()) {
                found = made.emplace(kind.model_class,
                                     wps_presentation_scoring::make_node(kind.model_class)->canonical_dict()).first;
            }
            blank = found->second;
        }
        // At most nine digits are converted, which keeps stoll within range. Stored places count
        // from 1 while path positions count from 0, hence the added 1.
        if (in_list && !kind.place_number.empty() && last.size() < 10) {
            blank.as_map().set(Value(std::string(kind.place_number)),
                               Value(static_cast<std::int64_t>(std::stoll(std::string(last)) + 1)));
        }
        return blank;
    }
    return std::nullopt;
}

// The fallback category named here is the one ms_presentation_category returns when no word
// matches, and it also appears in the detail order; the three spellings have to stay identical.
const ms_diff::GroupRules& group_rules()
{
    static const ms_diff::GroupRules rules{
        ms_presentation_category, ms_presentation_detail_order(), "幻灯片结构", {}, {}, blank_record};
    return rules;
}

const ms_diff::RowStyle& row_style()
{
    static const ms_diff::RowStyle style{true, "与满分答案的", "状态一致", "项", "状态"};
    return style;
}

// The error_code overload turns a path that cannot be examined into false, so callers treat it
// like an absent file instead of getting a filesystem exception.
bool is_file(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Sizes are compared first, so files of different length are told apart without hashing either
// one. A size that cannot be read counts as different.
bool same_bytes(const fs::path& first, const fs::path& second)
{
    std::error_code error;
    const auto first_size = fs::file_size(first, error);
    if (error) {
        return false;
    }
    const auto second_size = fs::file_size(second, error);
    return !error && first_size == second_size && base::sha256_file_hex(first) == base::sha256_file_hex(second);
}

[[noreturn]] void missing(const fs::path& path)
{
    throw ValueError("candidate presentation is missing: " + base::path_utf8(path));
}

// The residual is all or nothing: 50 units earn 50 when the candidate is exact and 0 otherwise,
// however good the single steps were. The row belongs to no step, so its step id is null and its
// rule id is built from the question's id.
Value residual_row(std::int64_t units, bool exact, const Value& question_id)
{
    ms_diff::RowLabels labels;
    labels.logic = "单一";
    labels.knowledge_point = "综合完成度";
    labels.requirement = "完成题库记录的综合设置";
    labels.standard_answer = "与满分答案一致";
    labels.candidate_answer = exact ? "一致" : "不一致";
    labels.rule_id = base::text_of(&question_id) + "-RESIDUAL";
    labels.step_id = Value();
    return ms_diff::diff_row(units, exact ? units : 0, labels);
}

// Takes up to `units` off the last row's maximum (never below 0) and caps its earned units at the new maximum.
void take_from_last_row(Value::Items& rows, std::int64_t units)
{
    // The rows must not be empty. Taking 20 off a row with 300 of 300 leaves 280 of 280; one with
    // 100 of 300 becomes 100 of 280 and stays wrong. Status and correctness are recomputed because
    // the cap can change whether the two numbers agree.
    base::Map& row = rows.back().as_map();
    const std::int64_t maximum = row.find("max_units")->as_int64();
    const std::int64_t reduced = std::max<std::int64_t>(0, maximum - units);
    const std::int64_t earned = std::min(row.find("earned_units")->as_int64(), reduced);
    row.set("max_units", Value(reduced));
    row.set("earned_units", Value(earned));
    row.set("status", Value(earned == reduced ? "correct" : "wrong"));
    row.set("correct", Value(earned == reduced));
}

} // namespace

// Holds each category that ms_presentation_category can return, including its fallback. A category
// added to the table needs a place here too.
const std::vector<std::string>& ms_presentation_detail_order()
{
    static const std::vector<std::string> order = {"幻灯片结构", "版式与母版", "主题",     "文本与段落",
                                                   "图片与形状", "表格与图表", "SmartArt", "动画",
                                                   "切换",       "音视频",     "背景",     "放映与页面设置"};
    return order;
}

// These fields describe how the package is wired together, not what a slide shows. Part names and
// relationship ids can differ between two presentations with the same content, so comparing them
// would report differences that do not matter.
const std::set<std::string, std::less<>>& ms_presentation_ignored_keys()
{
    static const std::set<std::string, std::less<>> keys = {"part_name", "relationship_id", "relationships",
                                                            "raw",       "raw_attributes",  "id"};
    return keys;
}

// Matching is by substring on the lowercased path, and the order of the table decides between
// several hits. A path like {"slides", "0"} contains none of the words and falls through to the
// structure category.
std::string ms_presentation_category(const ms_diff::Path& path)
{
    const std::string joined = ms_diff::lower_joined(path);
    for (const auto& [words, category] : category_table()) {
        for (const std::string_view word : words) {
            if (joined.find(word) != std::string::npos) {
                return category;
            }
        }
    }
    return "幻灯片结构";
}

// Edits the tree in place so that equivalent placeholders compare equal. "ctrTitle" becomes
// "title"; an absent type, "obj" and "body" all become "body"; other types, such as "subTitle",
// stay as given. Index and name are dropped because they vary without changing the placeholder's
// role. Shapes that are not placeholders are left untouched.
void normalise_placeholders(Value& tree)
{
    Value* slides = tree.is_map() ? tree.as_map().find("slides") : nullptr;
    if (slides == nullptr || !slides->is_sequence()) {
        return;
    }
    for (Value& slide : slides->items()) {
        Value* shapes = slide.is_map() ? slide.as_map().find("shapes") : nullptr;
        if (shapes == nullptr || !shapes->is_sequence()) {
            continue;
        }
        for (Value& shape : shapes->items()) {
            if (!shape.is_map()) {
                continue;
            }
            base::Map& fields = shape.as_map();
            const Value* type = fields.find("placeholder_type");
            const Value* index = fields.find("placeholder_index");
            // Either field is enough. A shape with an index but no type is still a placeholder and
            // gets the role "body".
            const bool placeholder = (type != nullptr && !type->is_null()) || (index != nullptr && !index->is_null());
            if (!placeholder) {
                continue;
            }
            // The text is copied before the map is changed, because the type pointer refers to an
            // entry that the following calls overwrite.
            const std::string given = type != nullptr && type->is_text() ? type->as_text() : std::string();
            const std::string role = given == "ctrTitle"                                ? "title"
                                     : given.empty() || given == "obj" || given == "body" ? "body"
                                                                                          : given;
            fields.set("placeholder_type", Value(role));
            fields.set("placeholder_index", Value());
            fields.erase(Value("name"));
            // A placeholder's outline comes from its layout unless it draws one of its own.
            if (const Value* shape_type = fields.find("shape_type");
                shape_type != nullptr && shape_type->is_text() &&
                (shape_type->as_text() == "sp" || shape_type->as_text() == "rect")) {
                // Other outlines, such as an ellipse, are kept and still take part in the
                // comparison.
                fields.set("shape_type", Value());
            }
        }
    }
}

// Normalising has to come before flat_view, which consumes the tree. Reference and candidate files
// all pass through here, so both sides of a comparison get the same treatment.
ms_diff::FlatModel flattened_presentation(const fs::path& path)
{
    const wps_presentation_scoring::PptxPackage package(path);
    const auto model = wps_presentation_scoring::PresentationModel::from_package(package);
    Value tree = model.canonical_dict();
    normalise_placeholders(tree);
    return ms_diff::flat_view(std::move(tree), ms_presentation_ignored_keys());
}

// Scores one step from three files without a question, caches or the exact-match shortcut. The
// answer and the candidate must exist; a missing material file stands for an empty presentation,
// so the whole answer counts as the step's work. A stand-alone rule with the id "step" and ordinal
// 1 supplies what the row builder reads from a rule.
Value score_presentation_step(const fs::path& before, const fs::path& after, const fs::path& candidate,
                              std::int64_t units)
{
    for (const fs::path& path : {after, candidate}) {
        if (!is_file(path)) {
            missing(path);
        }
    }
    const ms_diff::FlatModel material = is_file(before) ? flattened_presentation(before) : ms_diff::FlatModel{};
    const ms_diff::FlatModel answer = flattened_presentation(after);
    const ms_diff::FlatModel student = flattened_presentation(candidate);
    const Value rule(base::Map{{Value("id"), Value("step")}, {Value("source_ordinal"), Value(1)}});
    Value::Items rows;
    ms_diff::append_group_rows(rows, ms_diff::step_groups(material, answer, student, group_rules()), units, row_style(),
                               rule, "单一", false);
    return ms_diff::diff_result(std::move(rows));
}

MsPresentationScorer::MsPresentationScorer(const Value& question, const std::optional<fs::path>& asset_root)
    : m_question(question), m_asset_root(base::_resolved(
                                fs::absolute(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root())))
{
    // A missing or non-text name is stored as empty and does not fail here; reference_path throws
    // on it when a reference is first needed.
    const Value* name = question.get("candidate_presentation");
    m_candidate_name = name != nullptr && name->is_text() ? name->as_text() : std::string();
}

MsPresentationScorer::~MsPresentationScorer()
{
    ms_diff::release_caches(m_cache, m_changes);
}

fs::path MsPresentationScorer::reference_path(const Value* folder) const
{
    if (folder == nullptr || !folder->is_text() || m_candidate_name.empty()) {
        throw ValueError("MS presentation reference folder is invalid");
    }
    // References carry the candidate's file name inside their own folder. The path is resolved
    // before the containment test, so ".." parts and links are judged by where they lead.
    const fs::path path = base::_resolved(m_asset_root / base::utf8_path(folder->as_text()) / base::utf8_path(m_candidate_name));
    if (!base::_is_within(m_asset_root, path)) {
        throw ValueError("reference presentation escaped the application root");
    }
    return path;
}

// The presentations of one score, read on threads of their own while the score goes on. The score takes a
// model from here where it would otherwise read the file, so that an error comes out exactly where reading one
// file after the other raises it; a read the score never comes to is dropped with its error. Destroying it
// waits for every read.
struct MsPresentationScorer::ReadAhead {
    // Used only from the scoring thread; the tasks never touch the map. Shared futures allow the
    // same model to be taken more than once.
    std::map<fs::path, std::shared_future<ms_diff::FlatModelPtr>> models;

    // Uses wait() and not get(), because get() would rethrow a failed read's error out of the
    // destructor.
    ~ReadAhead()
    {
        for (auto& [path, task] : models) {
            task.wait();
        }
    }

    void start(const fs::path& path)
    {
        // One read per path, even when several rules name the same reference.
        if (models.contains(path)) {
            return;
        }
        try {
            // The task captures the path by value, since it may still be running after the
            // caller's path object is gone.
            models.emplace(path, std::async(std::launch::async, [path] {
                                     return std::make_shared<const ms_diff::FlatModel>(flattened_presentation(path));
                                 }).share());
        } catch (const std::system_error&) {
            // No thread could be started: the score reads this file itself.
        }
    }

    /// The model of a file whose read was started (its error, when the read failed), else null.
    ms_diff::FlatModelPtr take(const fs::path& path) const
    {
        const auto found = models.find(path);
        return found != models.end() ? found->second.get() : nullptr;
    }
};

// Decides what is worth reading early, without reporting problems itself. References already
// cached or absent are skipped, and so is a rule whose changes are cached, because cached_changes
// then returns without asking for either model.
void MsPresentationScorer::start_reads(ReadAhead& ahead, const fs::path& candidate, const fs::path& full_answer,
                                       const std::vector<Value>& rules)
{
    const auto start_reference = [&](const fs::path& path) {
        {
            const std::lock_guard lock(m_cache_mutex);
            if (m_cache.contains(path)) {
                return;
            }
        }
        // An absent file is passed over here so that the score can deal with it in its own order:
        // as an error for an answer, as an empty presentation for a material.
        if (is_file(path)) {
            ahead.start(path);
        }
    };
    ahead.start(candidate);
    start_reference(full_answer);
    try {
        for (const Value& rule : rules) {
            const fs::path material = reference_path(rule.get("reference_material_dir"));
            const fs::path answer = reference_path(rule.get("reference_answer_dir"));
            {
                const std::lock_guard lock(m_cache_mutex);
                if (m_changes.contains(std::make_pair(material, answer))) {
                    continue;
                }
            }
            start_reference(material);
            start_reference(answer);
        }
    } catch (const std::exception&) {
        // The score raises the same error when it comes to this rule; nothing more is started.
    }
}

// The lock is not held during parsing, so slow reads do not block other scores. Two threads may
// therefore read the same file; emplace keeps the first model and both callers get that one. A
// failed read throws before anything is stored. A cached reference stays in use even if its file
// changes later.
ms_diff::FlatModelPtr MsPresentationScorer::cached_model(const fs::path& path, ReadAhead* ahead)
{
    {
        const std::lock_guard lock(m_cache_mutex);
        if (const auto found = m_cache.find(path); found != m_cache.end()) {
            return found->second;
        }
    }
    ms_diff::FlatModelPtr model = ahead != nullptr ? ahead->take(path) : nullptr;
    if (!model) {
        model = std::make_shared<const ms_diff::FlatModel>(flattened_presentation(path));
    }
    const std::lock_guard lock(m_cache_mutex);
    return m_cache.emplace(path, std::move(model)).first->second;
}

ms_diff::StepChangesPtr MsPresentationScorer::cached_changes(const fs::path& material, const fs::path& answer,
                                                             const std::string& step, ReadAhead* ahead)
{
    const auto key = std::make_pair(material, answer);
    {
        const std::lock_guard lock(m_cache_mutex);
        if (const auto found = m_changes.find(key); found != m_changes.end()) {
            return found->second;
        }
    }
    // A step that creates the presentation from scratch has no material presentation: every answer value counts.
    const ms_diff::FlatModelPtr before =
        is_file(material) ? cached_model(material, ahead) : std::make_shared<const ms_diff::FlatModel>();
    // The material is fetched before the answer, so if both files are unreadable the material's
    // error is the one raised.
    const ms_diff::FlatModelPtr after = cached_model(answer, ahead);
    auto changes =
        std::make_shared<const ms_diff::StepChanges>(ms_diff::step_changes(*before, after, group_rules(), step));
    // As with the models, work done twice by concurrent scores is harmless: the first stored
    // result is returned to both.
    const std::lock_guard lock(m_cache_mutex);
    return m_changes.emplace(key, std::move(changes)).first->second;
}

// The candidate may be null only when exact is true, since a byte-identical file is never parsed;
// it must not be dereferenced before the early return.
void MsPresentationScorer::rows_for_rule(const Value& rule, bool exact, const ms_diff::FlatModel* candidate,
                                         Value::Items& rows, ReadAhead* ahead)
{
    const std::int64_t units = ms_diff::rule_integer(rule, "score_units", KIND);
    if (exact) {
        // One row, labelled as group 1 of 1, earns the rule's full units without looking at the
        // reference folders.
        rows.push_back(
            ms_diff::diff_row(units, units, ms_diff::group_labels(row_style(), EXACT_CATEGORY, 1, 1, rule, "单一")));
        return;
    }
    const fs::path material_path = reference_path(rule.get("reference_material_dir"));
    const fs::path answer_path = reference_path(rule.get("reference_answer_dir"));
    // Only the answer has to exist. The material is allowed to be missing and is handled in
    // cached_changes.
    if (!is_file(answer_path)) {
        missing(answer_path);
    }
    const std::vector<ms_diff::DiffGroup> groups = ms_diff::step_groups(
        *cached_changes(material_path, answer_path, ms_diff::rule_label(rule, KIND), ahead), *candidate, group_rules());
    ms_diff::append_group_rows(rows, groups, units, row_style(), rule, "单一", false);
}

Value MsPresentationScorer::score(const fs::path& presentation_path, const Value* rules)
{
    const fs::path candidate_path = base::_resolved(fs::absolute(presentation_path));
    std::error_code error;
    // The link test uses the path as given, because resolving it would already have followed the
    // link.
    if (fs::is_symlink(fs::symlink_status(fs::absolute(presentation_path), error))) {
        throw ValueError("candidate presentation is a link: " + base::path_utf8(fs::absolute(presentation_path)));
    }
    if (!is_file(candidate_path)) {
        missing(candidate_path);
    }
    const Value* own_rules = m_question.get("scoring_rules");
    const Value question_rules = own_rules != nullptr ? *own_rules : Value::list();
    const Value& selected = rules != nullptr ? *rules : question_rules;
    // Row order follows rule order, which matters below: a negative residual is taken from the
    // last row.
    const std::vector<Value> ordered = ms_diff::rules_by_ordinal(selected, KIND);

    const fs::path full_answer = reference_path(m_question.get("full_answer_dir"));
    // Identical bytes settle the score without parsing, leaving the candidate model null and no
    // reads started.
    bool exact = is_file(full_answer) && same_bytes(candidate_path, full_answer);
    ms_diff::FlatModelPtr candidate;
    // Reading the presentations takes most of a score: when the candidate has to be read, so may every
    // reference not read before, all at once.
    ReadAhead ahead;
    if (!exact) {
        start_reads(ahead, candidate_path, full_answer, ordered);
        if (!is_file(full_answer)) {
            missing(full_answer);
        }
        // The candidate is never cached: every call reads the file as it is now.
        candidate = ahead.take(candidate_path);
        if (!candidate) {
            candidate = std::make_shared<const ms_diff::FlatModel>(flattened_presentation(candidate_path));
        }
        // A file that differs in bytes but yields the same model as the full answer also earns
        // full marks.
        exact = ms_diff::same_model(*candidate, *cached_model(full_answer, &ahead));
    }
    Value::Items rows;
    for (const Value& rule : ordered) {
        rows_for_rule(rule, exact, candidate.get(), rows, &ahead);
    }
    const Value* residual_value = m_question.get("unassigned_score_units");
    const std::int64_t residual =
        residual_value != nullptr && residual_value->is_int() ? residual_value->as_int64() : 0;
    // Compared by content, so passing a list equal to the question's own rules counts as the whole
    // question. A selection of single rules gets neither the extra row nor the deduction.
    const bool whole_question = base::strict_equal(selected, question_rules);
    if (!whole_question || residual == 0) {
        return ms_diff::diff_result(std::move(rows));
    }
    // The sum is taken before the residual changes the rows, so adding the residual gives the
    // final maximum once: 1450 + 50 or 1530 - 30, both 1500.
    std::int64_t maximum = 0;
    for (const Value& row : rows) {
        maximum += row.get("max_units")->as_int64();
    }
    if (residual > 0) {
        rows.push_back(residual_row(residual, exact, *m_question.get("id")));
    } else if (!rows.empty()) {
        take_from_last_row(rows, -residual);
    }
    return ms_diff::diff_result(std::move(rows), maximum + residual);
}

} // namespace zedo::subjects
