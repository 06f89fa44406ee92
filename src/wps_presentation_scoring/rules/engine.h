#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "wps_presentation_scoring/rules/result.h"

namespace zedo::wps_presentation_scoring {

/// Scores a candidate presentation against the rules of one presentation question. The package is read and
/// the model built once per call; scoring never writes to the candidate folder.
class WpsPresentationScorer {
public:
    /// `question` is the bank record with `scoring_rules` and `practice_steps`. Throws RuleConfigurationError
    /// ("<question>") for a record that is not an object or whose rules are not a non-empty list.
    explicit WpsPresentationScorer(base::Value question);

    /// The rows and sums of the whole question, or of the practice step `step_id`. A missing or unreadable
    /// candidate makes every selected rule incomplete; a faulty rule throws RuleConfigurationError with its id.
    PresentationScoreResult score(const std::filesystem::path& path,
                                  const std::optional<std::string>& step_id = std::nullopt) const;

private:
    std::vector<base::Value> selected_rules(const std::optional<std::string>& step_id) const;

    base::Value m_question;
    std::vector<base::Value> m_rules;
};

} // namespace zedo::wps_presentation_scoring
