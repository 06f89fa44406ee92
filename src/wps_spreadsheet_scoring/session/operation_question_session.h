#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

/// What the practice pages and the mock exam use of every office operation-question session. One session
/// serves one question record and owns its candidate folder; every install replaces that folder as a whole.
/// Install and restore failures are ValueError or FileSystemError; scoring either returns a complete result
/// or raises.
class OperationQuestionSession {
public:
    virtual ~OperationQuestionSession() = default;

    /// The folder the student works in; it may not exist before the first install.
    virtual std::filesystem::path candidate_folder() const = 0;
    /// The file the office program is started on, inside the candidate folder; it need not exist.
    virtual std::filesystem::path candidate_file_path() const = 0;

    /// Installs the question's materials; returns the candidate folder.
    virtual std::filesystem::path extract_resources() = 0;
    /// Installs the materials of one practice step; returns the candidate folder.
    virtual std::filesystem::path extract_step_resources(const std::string& step_id) = 0;
    /// Installs the answer state of one practice step; returns the candidate folder.
    virtual std::filesystem::path apply_step_answer(const std::string& step_id) = 0;
    /// Installs the question's full-score answer; returns the candidate folder.
    virtual std::filesystem::path apply_full_score_answer() = 0;

    /// One map {`path`, `kind`} per original entry the student may restore; touches no file.
    virtual base::Value original_entries() const = 0;
    /// Restores the named original entries and keeps everything else; returns the restored file paths.
    virtual std::vector<std::string> copy_original_entries(const base::Value& paths) = 0;

    /// Called before the office program is started on the candidate file; most sessions need nothing.
    virtual void mark_candidate_opened() {}

    /// Scores the candidate: the whole question, or one practice step's rules. The result map holds
    /// `earned_units`, `max_units`, `incomplete_count` and `rows`. Every page, the mock exam and the tools score
    /// through here, so a candidate file that exists but is no readable office package of the kind its name
    /// says is refused on all of them alike, before any scorer reads it: CandidateFileRefused, and nothing is
    /// scored. A missing file is left to `score_candidate`.
    base::Value score(const std::optional<std::string>& step_id = std::nullopt);

protected:
    /// The session's own scoring, after the candidate file passed the look of `score`.
    virtual base::Value score_candidate(const std::optional<std::string>& step_id) = 0;
    /// Whether the candidate file is an office package that `score` looks at; a session whose scorer reads
    /// something else says no.
    virtual bool candidate_is_office_package() const { return true; }
};

/// The refusal of a candidate file that no office program could open as what its name says: code
/// "candidate_unreadable" (cut short, empty, no package) or "candidate_wrong_kind" (another kind of document),
/// and a Chinese message that names the file and what to do.
class CandidateFileRefused : public base::UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

/// Raises CandidateFileRefused when `file` exists and is an office file by its name (.docx, .xlsx, .pptx and
/// their kin) but not a readable package of that kind; a missing file or another kind of name passes.
void refuse_unreadable_candidate(const std::filesystem::path& file);

} // namespace zedo::wps_spreadsheet_scoring
