#include "subjects/ms_office/spreadsheet_scoring.h"

#include <charconv>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "base/errors.h"
#include "base/paths.h"
#include "base/worker_pool.h"
#include "subjects/ms_office/spreadsheet_scoring_detail.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

const std::string KIND = "MS spreadsheet";

using ms_spreadsheet_detail::category_of_marks;
using ms_spreadsheet_detail::component_marks;

// The fresh record of a cell or row that a step creates: what a sheet holds at a place it gives nothing but
// the place, with its style compared as the cells' styles are.
std::optional<Value> blank_item(const ms_diff::Path& path)
{
    if (path.size() != 4 || path[0] != "sheets") {
        return std::nullopt;
    }
    if (path[2] == "cells") {
        return ms_spreadsheet_detail::comparable_cell(wps_spreadsheet_scoring::empty_cell_record(path[3]), nullptr);
    }
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(path[3].data(), path[3].data() + path[3].size(), index);
    if (path[2] == "rows" && error == std::errc() && end == path[3].data() + path[3].size()) {
        return wps_spreadsheet_scoring::empty_row_record(index);
    }
    return std::nullopt;
}

const ms_diff::GroupRules& group_rules()
{
    static const ms_diff::GroupRules rules{ms_spreadsheet_category, ms_spreadsheet_detail_order(), "工作簿设置",
                                           component_marks, category_of_marks, blank_item};
    return rules;
}

const ms_diff::RowStyle& row_style()
{
    static const ms_diff::RowStyle style{false, "与满分答案的", "一致", "个", "状态"};
    return style;
}

// Refuses a path that is not an existing regular file, or is a link, before the reader opens it.
void require_plain_file(const fs::path& path, const std::string& role)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) {
        throw ValueError(role + " workbook is a link: " + base::path_utf8(path));
    }
    if (!fs::is_regular_file(status)) {
        throw ValueError(role + " workbook is missing: " + base::path_utf8(path));
    }
}

} // namespace

Value score_workbook_step(const fs::path& before, const fs::path& after, const fs::path& candidate, std::int64_t units)
{
    require_plain_file(before, "reference");
    require_plain_file(after, "reference");
    require_plain_file(candidate, "candidate");
    const ms_diff::FlatModel material = flattened_workbook(before);
    const ms_diff::FlatModel answer = flattened_workbook(after);
    const ms_diff::FlatModel student = flattened_workbook(candidate);
    const Value rule(base::Map{{Value("id"), Value("step")}, {Value("source_ordinal"), Value(1)}});
    Value::Items rows;
    ms_diff::append_group_rows(rows, ms_diff::step_groups(material, answer, student, group_rules()), units, row_style(),
                               rule, "单一", false);
    return ms_diff::diff_result(std::move(rows));
}

MsSpreadsheetScorer::MsSpreadsheetScorer(const Value& question, const std::optional<fs::path>& asset_root,
                                         WorkbookModelReader reader)
    : m_question(question),
      m_asset_root(
          fs::absolute(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root()).lexically_normal()),
      m_reader(std::move(reader))
{
    const Value* name = question.get("candidate_workbook");
    m_candidate_name = name != nullptr && name->is_text() ? name->as_text() : std::string();
}

MsSpreadsheetScorer::~MsSpreadsheetScorer()
{
    ms_diff::release_caches(m_cache, m_changes);
}

ms_diff::FlatModelPtr MsSpreadsheetScorer::read_model(const fs::path& path, const std::string& role) const
{
    require_plain_file(path, role);
    if (m_reader) {
        Value tree = m_reader(path);
        normalise_column_widths(tree);
        normalise_cell_styles(tree);
        return std::make_shared<const ms_diff::FlatModel>(
            ms_diff::flat_view(std::move(tree), ms_spreadsheet_ignored_keys()));
    }
    return std::make_shared<const ms_diff::FlatModel>(flattened_workbook(path));
}

namespace {

// A task on the worker pool whose result several waiters take (each reference read serves the full answer, the
// steps and their comparisons). The first waiter takes it from the pool task, running it when no worker has
// started it yet; the others wait for that and get the same result or error.
template <class T> class SharedTask {
public:
    template <class F> explicit SharedTask(F&& body) : m_task(base::submit_task(std::forward<F>(body))) {}

    T get()
    {
        std::call_once(m_once, [this] {
            try {
                m_value = m_task.get();
            } catch (...) {
                m_error = std::current_exception();
            }
        });
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return m_value;
    }

private:
    base::PoolTask<T> m_task;
    std::once_flag m_once;
    T m_value{};
    std::exception_ptr m_error;
};

template <class T> using SharedTaskPtr = std::shared_ptr<SharedTask<T>>;

} // namespace

// The reads and step comparisons of one score that run on the worker pool while the score goes on. The score
// takes their results where it would otherwise read or compare, in its usual order, so that an error comes out
// exactly where reading one file after the other would raise it; work past such an error is dropped.
// Destroying it waits for every task, so no task outlives the scorer.
struct MsSpreadsheetScorer::Prefetch {
    std::optional<base::PoolTask<ms_diff::FlatModelPtr>> candidate;
    std::map<fs::path, SharedTaskPtr<ms_diff::FlatModelPtr>> models;
    std::map<std::pair<fs::path, fs::path>, SharedTaskPtr<ms_diff::StepChangesPtr>> changes;

    ~Prefetch()
    {
        // The comparisons first: they wait for the reads.
        changes.clear();
        models.clear();
    }
};

ms_diff::FlatModelPtr MsSpreadsheetScorer::cached_model(const fs::path& path, const std::string& role,
                                                        Prefetch* prefetch)
{
    // Steps are checked on the worker pool: each takes its own hold of a read's task.
    SharedTaskPtr<ms_diff::FlatModelPtr> task;
    {
        const std::lock_guard lock(m_cache_mutex);
        if (const auto found = m_cache.find(path); found != m_cache.end()) {
            return found->second;
        }
        if (prefetch != nullptr && prefetch->models.contains(path)) {
            task = prefetch->models.at(path);
        }
    }
    ms_diff::FlatModelPtr model = task ? task->get() : read_model(path, role);
    const std::lock_guard lock(m_cache_mutex);
    return m_cache.emplace(path, std::move(model)).first->second;
}

ms_diff::StepChangesPtr MsSpreadsheetScorer::cached_changes(const fs::path& material, const fs::path& answer,
                                                            const std::string& step, Prefetch* prefetch)
{
    const auto key = std::make_pair(material, answer);
    SharedTaskPtr<ms_diff::StepChangesPtr> task;
    {
        const std::lock_guard lock(m_cache_mutex);
        if (const auto found = m_changes.find(key); found != m_changes.end()) {
            return found->second;
        }
        if (prefetch != nullptr && prefetch->changes.contains(key)) {
            task = prefetch->changes.at(key);
        }
    }
    const ms_diff::FlatModelPtr before = cached_model(material, "reference", prefetch);
    const ms_diff::FlatModelPtr after = cached_model(answer, "reference", prefetch);
    ms_diff::StepChangesPtr changes =
        task ? task->get()
             : std::make_shared<const ms_diff::StepChanges>(ms_diff::step_changes(*before, after, group_rules(), step));
    const std::lock_guard lock(m_cache_mutex);
    return m_changes.emplace(key, std::move(changes)).first->second;
}

void MsSpreadsheetScorer::start_reads(Prefetch& prefetch, const fs::path& candidate, const std::vector<Value>& rules)
{
    prefetch.candidate.emplace(base::submit_task([this, candidate] { return read_model(candidate, "candidate"); }));
    // Each missing reference is read once, under the role of its first use in the score.
    const auto start_model = [&](const fs::path& path, const std::string& role) {
        {
            const std::lock_guard lock(m_cache_mutex);
            if (m_cache.contains(path)) {
                return SharedTaskPtr<ms_diff::FlatModelPtr>();
            }
        }
        auto& task = prefetch.models[path];
        if (!task) {
            task = std::make_shared<SharedTask<ms_diff::FlatModelPtr>>(
                [this, path, role] { return read_model(path, role); });
        }
        return task;
    };
    try {
        const Value* full_dir = m_question.get("full_answer_dir");
        start_model(reference_workbook(full_dir != nullptr ? *full_dir : Value()), "full answer");
        for (const Value& rule : rules) {
            const fs::path material =
                reference_workbook(Value(ms_diff::rule_text(rule, "reference_material_dir", KIND)));
            const fs::path answer = reference_workbook(Value(ms_diff::rule_text(rule, "reference_answer_dir", KIND)));
            const auto key = std::make_pair(material, answer);
            bool known = false;
            {
                const std::lock_guard lock(m_cache_mutex);
                known = m_changes.contains(key);
            }
            if (known || prefetch.changes.contains(key)) {
                continue;
            }
            SharedTaskPtr<ms_diff::FlatModelPtr> before = start_model(material, "reference");
            SharedTaskPtr<ms_diff::FlatModelPtr> after = start_model(answer, "reference");
            // A reference already cached is taken from the cache when the comparison starts.
            const std::string step = ms_diff::rule_label(rule, KIND);
            prefetch.changes[key] =
                std::make_shared<SharedTask<ms_diff::StepChangesPtr>>([this, material, answer, before, after, step] {
                    const auto model = [this](const SharedTaskPtr<ms_diff::FlatModelPtr>& task, const fs::path& path) {
                        if (task) {
                            return task->get();
                        }
                        const std::lock_guard lock(m_cache_mutex);
                        return m_cache.at(path);
                    };
                    const ms_diff::FlatModelPtr first = model(before, material);
                    return std::make_shared<const ms_diff::StepChanges>(
                        ms_diff::step_changes(*first, model(after, answer), group_rules(), step));
                });
        }
    } catch (const std::exception&) {
        // The score raises the same error when it comes to this rule; nothing more is started.
    }
}

fs::path MsSpreadsheetScorer::reference_workbook(const Value& folder) const
{
    if (!folder.is_text() || m_candidate_name.empty()) {
        throw ValueError("MS spreadsheet reference folder is invalid");
    }
    const fs::path path =
        (m_asset_root / base::utf8_path(folder.as_text()) / base::utf8_path(m_candidate_name)).lexically_normal();
    if (!base::_is_lexically_within(m_asset_root, path)) {
        throw ValueError("reference workbook escaped the application root");
    }
    return path;
}

Value MsSpreadsheetScorer::score(const std::string& workbook_path, const Value* rules)
{
    const Value* own_rules = m_question.get("scoring_rules");
    const std::vector<Value> ordered = ms_diff::rules_by_ordinal(
        rules != nullptr ? *rules : (own_rules != nullptr ? *own_rules : Value::list()), KIND);
    const fs::path candidate_path = fs::absolute(base::utf8_path(workbook_path));
    // The package reader reads files on several threads at once; a reader given by the caller is called one
    // file after the other, as it may not allow more.
    Prefetch prefetch;
    Prefetch* started = nullptr;
    if (!m_reader) {
        start_reads(prefetch, candidate_path, ordered);
        started = &prefetch;
    }
    // The candidate is never cached: every call reads the file as it is now.
    const ms_diff::FlatModelPtr candidate =
        started != nullptr ? prefetch.candidate->get() : read_model(candidate_path, "candidate");
    const Value* full_dir = m_question.get("full_answer_dir");
    const ms_diff::FlatModelPtr full_answer =
        cached_model(reference_workbook(full_dir != nullptr ? *full_dir : Value()), "full answer", started);
    // The whole-model comparison runs beside the steps' checks, which need it only for their rows.
    base::PoolTask<bool> same =
        base::submit_task([&candidate, &full_answer] { return ms_diff::same_model(*candidate, *full_answer); });
    // A step's check on the worker pool, or, with a reader of the caller's, on this thread when its result is
    // taken.
    struct Step {
        const Value* rule;
        std::int64_t units;
        std::string logic;
        std::optional<base::PoolTask<std::vector<ms_diff::DiffGroup>>> pooled;
        std::function<std::vector<ms_diff::DiffGroup>()> check;
    };
    std::vector<Step> steps;
    // The steps are checked each as a task of its own once their rules are read in order; their results are
    // taken in order, so the first step that fails raises its error, and a rule that cannot be read raises its
    // error after every step before it.
    std::exception_ptr unread_rule;
    for (const Value& rule : ordered) {
        try {
            const std::int64_t units = ms_diff::rule_integer(rule, "score_units", KIND);
            const Value* logic_value = rule.get("logic");
            const std::string logic =
                logic_value != nullptr && logic_value->is_text() ? logic_value->as_text() : std::string("单一");
            const fs::path material =
                reference_workbook(Value(ms_diff::rule_text(rule, "reference_material_dir", KIND)));
            const fs::path answer = reference_workbook(Value(ms_diff::rule_text(rule, "reference_answer_dir", KIND)));
            const auto check = [this, material, answer, started, &candidate, step = ms_diff::rule_label(rule, KIND)] {
                return ms_diff::step_groups(*cached_changes(material, answer, step, started), *candidate,
                                            group_rules());
            };
            Step& added = steps.emplace_back(Step{&rule, units, logic, std::nullopt, check});
            if (started != nullptr) {
                added.pooled.emplace(base::submit_task(check));
            }
        } catch (const std::exception&) {
            unread_rule = std::current_exception();
            break;
        }
    }
    Value::Items rows;
    std::vector<std::vector<ms_diff::DiffGroup>> groups;
    for (Step& step : steps) {
        groups.push_back(step.pooled ? step.pooled->get() : step.check());
    }
    if (unread_rule) {
        std::rethrow_exception(unread_rule);
    }
    const bool exact = same.get();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        ms_diff::append_group_rows(rows, groups[index], steps[index].units, row_style(), *steps[index].rule,
                                   steps[index].logic, exact);
    }
    return ms_diff::diff_result(std::move(rows));
}

} // namespace zedo::subjects
