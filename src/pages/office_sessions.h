#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {
class OperationQuestionSession;
}

// The sessions of the office document questions, made the one way the pages and the developer tools share.
namespace zedo::pages {

/// The Word session of a record: the Microsoft Word session or the WPS document session; it works under
/// `work_root` and reads its files from `content_root`.
std::unique_ptr<wps_spreadsheet_scoring::OperationQuestionSession>
make_word_session(bool microsoft_word, const std::filesystem::path& work_root, const base::Value& record,
                  const std::filesystem::path& content_root);

/// Whether a subject's Word questions are Microsoft Word questions.
bool is_ms_word_subject(const std::string& subject_code);

/// Scores `candidate` as the answer of the Word question `question_id` of a content root: the subject's Word
/// bank is loaded, the question's session installs its materials under `work_root`, the file replaces the
/// candidate document and the session scores it. Raises ValueError for an unknown subject or question.
base::Value score_office_candidate(const std::filesystem::path& content_root, const std::string& subject_code,
                                   const std::string& question_id, const std::filesystem::path& candidate,
                                   const std::filesystem::path& work_root);

} // namespace zedo::pages
