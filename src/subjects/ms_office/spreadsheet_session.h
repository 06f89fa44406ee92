#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/value.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::subjects {

class MsSpreadsheetScorer;

/// The candidate folder of one MS spreadsheet question: the spreadsheet session with the MSEXCEL question ids
/// (MSEXCEL-Q001 to Q028, and MSEXCEL-CH001 to CH099 for the chapter questions). No registered reference total
/// ever applies to these questions: the difference scorer's result stands.
class MsSpreadsheetSession : public wps_spreadsheet_scoring::WpsSpreadsheetSession {
public:
    using WpsSpreadsheetSession::WpsSpreadsheetSession;

protected:
    std::pair<std::string, int> _canonical_question_id(const base::Value& value) const override;
    std::optional<long> _reference_step_total(const std::filesystem::path& copy_workbook, const std::string& step_id,
                                              const std::string& kind) const override;
    std::optional<long> _reference_full_answer_total(const std::filesystem::path& copy_workbook) const override;
    std::string _scorer_missing_message() const override { return "MS spreadsheet scorer is not configured"; }
};

/// The session's scoring function for a shared difference scorer.
wps_spreadsheet_scoring::WorkbookScorer workbook_scorer_of(std::shared_ptr<MsSpreadsheetScorer> scorer);

/// A session for `question` under `work_root` that scores with `scorer` (null: a difference scorer for the
/// question and the session's asset root).
std::unique_ptr<MsSpreadsheetSession>
make_ms_spreadsheet_session(const std::filesystem::path& work_root, const base::Value& question,
                            const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                            std::shared_ptr<MsSpreadsheetScorer> scorer = nullptr);

} // namespace zedo::subjects
