#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "wps_word_scoring/wps_automation.h"

namespace zedo::wps_word_scoring {

/// Makes the automation evaluator of one scoring call.
using AutomationEvaluatorFactory = std::function<std::unique_ptr<WpsAutomationEvaluator>()>;

/// The content root used when none is given: `KARVO_ZEDO_CONTENT_ROOT` when set and not blank, else the
/// folder of the running program.
std::filesystem::path default_project_root();

/// Scores one saved document against the rules of one question. Each rule names its engine ("ooxml",
/// "composite", "baseline", "wps_automation", "reference14") and gives exactly one row; failures of reading,
/// resolving or evaluating become incomplete rows, so one bad rule never hides the others. Only faulty rules
/// (an unknown operator, units that are not non-negative halves) raise.
class HybridWpsWordScorer {
public:
    /// `automation_factory` defaults to a WpsAutomationEvaluator that starts WPS Writer; `project_root`
    /// (resolved) to default_project_root().
    explicit HybridWpsWordScorer(AutomationEvaluatorFactory automation_factory = {},
                                 std::optional<std::filesystem::path> project_root = std::nullopt);

    /// {earned_units, max_units, incomplete_count, rows}; with `step_id` only the rules of that step.
    base::Value score(const std::filesystem::path& document_path, const base::Value& rules,
                      const std::optional<std::string>& step_id = std::nullopt) const;

    const std::filesystem::path& project_root() const { return m_project_root; }

private:
    struct Call;
    base::Value score_rule(Call& call, const std::filesystem::path& document_path, const base::Value& rule) const;
    base::Value baseline_row(Call& call, const base::Value& model, const std::filesystem::path& document,
                             const base::Value& rule) const;
    std::filesystem::path baseline_path(const base::Value& rule) const;

    AutomationEvaluatorFactory m_automation_factory;
    std::filesystem::path m_project_root;
};

/// The document a rule reads: the given one, or its `candidate_document` beside it, kept inside that folder.
/// Raises ValueError "candidate document escaped its folder" or "candidate document is missing: <path>".
std::filesystem::path rule_candidate_document(const std::filesystem::path& document_path, const base::Value& rule);

/// The model keys a baseline scope compares ("page", "header_footer", "tables", "graphics", "text", else the
/// whole document but its relationships).
std::vector<std::string> baseline_scope_keys(const base::Value& scope);

} // namespace zedo::wps_word_scoring
