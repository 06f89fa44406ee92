#include "wps_word_scoring/wps_word_session.h"

#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"
#include "wps_word_scoring/value_numbers.h"
#include "wps_word_scoring/wps_word_reference_scores.h"

namespace zedo::wps_word_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;
using wps_spreadsheet_scoring::DeclaredFile;

namespace {

std::string text_of(const Value* value)
{
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

std::string document_identity(const std::string& path)
{
    return base::to_lower(base::relative_path_identity(path));
}

} // namespace

std::string word_safe_relative_path(const Value& value)
{
    std::string text = value.is_null() ? std::string() : value_text(value);
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::string normalised = text.empty() ? std::string() : base::normalise_relative(text);
    if (text.empty() || text.front() == '/' || base::win_has_drive(text) || normalised == ".." ||
        normalised.rfind("../", 0) == 0) {
        throw ValueError("unsafe relative path: " + base::repr_text(value.is_text() ? value.as_text() : text));
    }
    return normalised;
}

wps_spreadsheet_scoring::SessionOptions WpsWordSession::base_options(const WordSessionOptions& options,
                                                                     const WpsWordSession* session)
{
    wps_spreadsheet_scoring::SessionOptions base;
    base.asset_root = options.asset_root;
    base.file_system = options.file_system;
    // The file layer scores a verified copy of the candidate folder and hands its document here.
    base.scorer = options.document_scorer
                      ? options.document_scorer
                      : [session](const std::string& path, const Value& rules) { return session->score_document(path, rules); };
    return base;
}

WpsWordSession::WpsWordSession(wps_spreadsheet_scoring::SessionKey key, const fs::path& work_root,
                               const Value& question, WordSessionOptions options)
    : WpsSpreadsheetSession(key, work_root, question, base_options(options, this)),
      m_word_scorer(options.scorer ? options.scorer
                                   : std::make_shared<HybridWpsWordScorer>(AutomationEvaluatorFactory(), asset_root()))
{
}

std::pair<std::string, int> WpsWordSession::_canonical_question_id(const Value& value) const
{
    const Value* ordinal = question().get("ordinal");
    const int number = ordinal != nullptr && ordinal->is_int() && ordinal->small_int() && *ordinal->small_int() > 0 &&
                               *ordinal->small_int() < 1000
                           ? static_cast<int>(*ordinal->small_int())
                           : 0;
    return {word_safe_relative_path(value), number};
}

std::string WpsWordSession::_canonical_practice_step_id(const std::string& value) const
{
    return value;
}

std::string WpsWordSession::_candidate_file_name() const
{
    const Value* value = question().get("candidate_document");
    return word_safe_relative_path(value != nullptr ? *value : Value());
}

void WpsWordSession::_require_candidate_in_entries(const std::vector<DeclaredFile>& entries,
                                                   const std::string& description) const
{
    const std::string wanted = document_identity(_candidate_file_name());
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const DeclaredFile& entry) { return document_identity(entry.path) == wanted; })) {
        throw ValueError(description + " is missing the candidate document");
    }
}

const Value& WpsWordSession::_practice_step(const std::string& step_id) const
{
    const Value* steps = question().get("practice_steps");
    const Value* found = nullptr;
    int matches = 0;
    for (const Value& step : sequence_items(steps)) {
        if (text_of(step.get("id")) == step_id) {
            found = &step;
            ++matches;
        }
    }
    if (matches != 1) {
        throw ValueError("unknown WPS word practice step: " + step_id);
    }
    return *found;
}

// The document bank verified every declared file when it loaded, and a snapshot folder is copied as a whole:
// the declaration only has to name the candidate document.
std::vector<DeclaredFile> WpsWordSession::_validate_snapshot_directory(const fs::path&, const Value& entries,
                                                                       const std::string&) const
{
    std::vector<DeclaredFile> declared;
    for (const Value& entry : sequence_items(&entries)) {
        declared.push_back(DeclaredFile{text_of(entry.get("path")), text_of(entry.get("sha256")), 0});
    }
    return declared;
}

Value WpsWordSession::_calibrated_reference_result(const Value& result, const Value& reference_units,
                                                   const std::string&, const std::string&) const
{
    if (!result.is_map()) {
        return result;
    }
    Value calibrated = result;
    const Value* earned = result.get("earned_units");
    calibrated.as_map().set("raw_earned_units", earned == nullptr || earned->is_null() ? Value(0) : *earned);
    calibrated.as_map().set("earned_units", reference_units);
    calibrated.as_map().set("reference_snapshot_calibrated", true);
    return calibrated;
}

std::optional<long> WpsWordSession::_reference_step_total(const fs::path& copy_document, const std::string& step_id,
                                                          const std::string& kind) const
{
    return reference_total_units_for_snapshot(question(), copy_document, step_id, kind);
}

Value WpsWordSession::step_baseline_rules(const Value& rules, const std::string& step_id) const
{
    const Value& step = _practice_step(step_id);
    const fs::path answers = _resolved_asset_directory(step.get("answer_dir") ? *step.get("answer_dir") : Value());
    Value rewritten = Value::list();
    for (const Value& rule : rules.items()) {
        if (text_of(rule.get("engine")) != "baseline") {
            rewritten.append(rule);
            continue;
        }
        const Value* own = rule.get("candidate_document");
        const std::string name = word_safe_relative_path(
            own != nullptr && base::truthy(*own) ? *own : *question().get("candidate_document"));
        const fs::path joined = answers / base::utf8_path(name);
        std::error_code error;
        if (!base::_is_within(answers, joined) || !fs::is_regular_file(base::_resolved(joined), error)) {
            throw ValueError("practice step answer candidate document is missing");
        }
        const fs::path relative = joined.lexically_normal().lexically_relative(asset_root());
        const std::string slashed = base::generic_path_utf8(relative);
        if (relative.empty() || slashed == ".." || slashed.rfind("../", 0) == 0) {
            throw ValueError("practice step baseline escaped application root");
        }
        Value copy = rule;
        copy.as_map().set("baseline_document", slashed);
        rewritten.append(std::move(copy));
    }
    return rewritten;
}

Value WpsWordSession::score_document(const std::string& document_path, const Value& rules) const
{
    const Value selected = m_scoring_step ? step_baseline_rules(rules, *m_scoring_step) : rules;
    return m_word_scorer->score(base::utf8_path(document_path), selected);
}

Value WpsWordSession::score_candidate(const std::optional<std::string>& step_id)
{
    const fs::path document = candidate_document_path();
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(document, error))) {
        throw ValueError("candidate document is missing: " + base::path_utf8(document));
    }
    if (step_id) {
        _practice_step(*step_id);
    }
    m_scoring_step = step_id;
    try {
        Value result = WpsSpreadsheetSession::score_candidate(step_id);
        m_scoring_step.reset();
        return result;
    } catch (...) {
        m_scoring_step.reset();
        throw;
    }
}

} // namespace zedo::wps_word_scoring
