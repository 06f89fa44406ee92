/*
 * Builds the session of one MS spreadsheet question and ties it to the difference scorer. The
 * factory takes or creates a scorer, wraps it as the scoring function in the session options, and
 * hands these to the shared session builder. The overrides accept only the MSEXCEL ids and supply
 * no reference totals.
 */
#include "subjects/ms_office/spreadsheet_session.h"

#include "base/errors.h"
#include "subjects/ms_office/spreadsheet_scoring.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// The ordinal of `text` when it is `prefix` followed by three digits, else 0.
int three_digit_ordinal(const std::string& text, const std::string& prefix)
{
    if (text.size() != prefix.size() + 3 || !text.starts_with(prefix)) {
        return 0;
    }
    for (std::size_t index = prefix.size(); index < text.size(); ++index) {
        if (text[index] < '0' || text[index] > '9') {
            return 0;
        }
    }
    // Three checked digits keep signs and spaces out and cannot overflow: "007" gives 7. "000"
    // gives 0, the same as no match, so callers must treat 0 as invalid.
    return std::stoi(text.substr(prefix.size()));
}

} // namespace

std::pair<std::string, int> MsSpreadsheetSession::_canonical_question_id(const Value& value) const
{
    if (!value.is_text()) {
        throw ValueError("question id must be canonical MSEXCEL-QNNN");
    }
    const std::string& text = value.as_text();
    const int question = three_digit_ordinal(text, "MSEXCEL-Q");
    const int chapter = three_digit_ordinal(text, "MSEXCEL-CH");
    // The prefixes exclude each other, so at most one ordinal is nonzero. Q005 and CH005 both give
    // 5; only the returned text tells them apart.
    if (question >= 1 && question <= 28) {
        return {text, question};
    }
    if (chapter >= 1 && chapter <= 99) {
        return {text, chapter};
    }
    throw ValueError("question id must be canonical MSEXCEL-Q001 through MSEXCEL-Q028");
}

std::optional<long> MsSpreadsheetSession::_reference_step_total(const fs::path&, const std::string&,
                                                                const std::string&) const
{
    return std::nullopt;
}

std::optional<long> MsSpreadsheetSession::_reference_full_answer_total(const fs::path&) const
{
    return std::nullopt;
}

wps_spreadsheet_scoring::WorkbookScorer workbook_scorer_of(std::shared_ptr<MsSpreadsheetScorer> scorer)
{
    // The closure shares ownership of the scorer, so reference models cached in one score serve
    // the next. The rules passed in replace the question's own, even when empty.
    return [scorer = std::move(scorer)](const std::string& workbook_path, const Value& rules) {
        return scorer->score(workbook_path, &rules);
    };
}

std::unique_ptr<MsSpreadsheetSession> make_ms_spreadsheet_session(const fs::path& work_root, const Value& question,
                                                                  const std::optional<fs::path>& asset_root,
                                                                  std::shared_ptr<MsSpreadsheetScorer> scorer)
{
    // A scorer passed in keeps its own question and asset root.
    if (!scorer) {
        scorer = std::make_shared<MsSpreadsheetScorer>(question, asset_root);
    }
    wps_spreadsheet_scoring::SessionOptions options;
    options.asset_root = asset_root;
    options.scorer = workbook_scorer_of(std::move(scorer));
    return wps_spreadsheet_scoring::make_session<MsSpreadsheetSession>(work_root, question, std::move(options));
}

} // namespace zedo::subjects
