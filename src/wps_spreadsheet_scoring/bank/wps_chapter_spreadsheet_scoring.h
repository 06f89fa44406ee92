#pragma once

// The chapter spreadsheet scorer: the four reviewed spreadsheet chapter questions are slices of question 20's
// reviewed rules. Every validation proves that the chapter's rules equal the current source rules in the bank
// file; scoring lets the ordinary spreadsheet scorer give the group scores (two groups narrowed) and rewrites
// each row into one readable detail per native condition, with the candidate's actual values.

#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// A deep copy of the reviewed source rules that the chapter record selects, in approved order, once the
/// record's identity, scoring block, rules and weights are checked against `wps_spreadsheet_bank.json` in the
/// content root (`asset_root`, else the default content root). ValueError with a fixed English message.
base::Value validate_spreadsheet_chapter_scoring(const base::Value& record,
                                                 const std::optional<std::filesystem::path>& asset_root = std::nullopt);

class WpsChapterSpreadsheetScorer {
public:
    /// Keeps a copy of the record and the content root and validates at once.
    explicit WpsChapterSpreadsheetScorer(const base::Value& record,
                                         const std::optional<std::filesystem::path>& asset_root = std::nullopt);

    /// The spreadsheet result of the workbook with chapter rows (exact hundredths and one detail per native
    /// condition). The rules must equal the record's reviewed source rules; a workbook that changes while it
    /// is scored fails with "workbook changed during chapter scoring".
    base::Value score(const std::string& workbook_path, const base::Value& rules) const;

private:
    base::Value m_record;
    std::filesystem::path m_root;
};

} // namespace zedo::wps_spreadsheet_scoring
