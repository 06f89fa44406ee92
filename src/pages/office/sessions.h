#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {
class OperationQuestionSession;
}
namespace zedo::shell {
class BankLoaderTable;
}

// The sessions of the office document questions, made the one way the pages and the developer tools share.
namespace zedo::pages {

/// The kinds of office question session.
enum class OfficeSessionKind { wps_word, ms_word, wps_spreadsheet, ms_spreadsheet, wps_presentation, ms_presentation };

/// The session of a record: it works under `work_root` and reads its files from `content_root`. The WPS
/// spreadsheet session scores with a spreadsheet rule scorer; the Microsoft spreadsheet and presentation
/// sessions with the difference scorers of their record.
std::unique_ptr<wps_spreadsheet_scoring::OperationQuestionSession>
make_office_session(OfficeSessionKind kind, const std::filesystem::path& work_root, const base::Value& record,
                    const std::filesystem::path& content_root);

/// The session kind of a subject's runtime bank ("word", "spreadsheet" or "presentation"): the Microsoft kinds
/// for subjects 15 and 65. Raises ValueError for another bank.
OfficeSessionKind office_session_kind(const std::string& subject_code, const std::string& bank);

/// Registers the loaders of the office banks whose readers live above the shell (the WPS spreadsheet bank), as
/// the application does at start-up.
void register_office_bank_loaders(shell::BankLoaderTable& table);

/// Scores `candidate` as the answer of the office question `question_id` of a content root: the question is
/// looked up in the subject's Word, spreadsheet and presentation banks, its session installs the materials
/// under `work_root`, the file replaces the candidate file and the session scores it. Subject 65 is read from its
/// isolated content, as its home reads it; every office bank kind the application registers is read. Raises
/// ValueError for an unknown subject or question (with the first bank's load error when a bank could not be
/// read) and for a candidate that is a link or not a regular file. `record`, when given, receives the question's
/// record as its page holds it.
base::Value score_office_candidate(const std::filesystem::path& content_root, const std::string& subject_code,
                                   const std::string& question_id, const std::filesystem::path& candidate,
                                   const std::filesystem::path& work_root, base::Value* record = nullptr);

} // namespace zedo::pages
