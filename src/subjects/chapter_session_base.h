#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "subjects/chapter_folder_digest.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::subjects {

/// The key under which a source or delegate question names its candidate file for a chapter section ("wps_word"
/// or "ms_word" → `candidate_document`, "…_spreadsheet" → `candidate_workbook`, "…_presentation" →
/// `candidate_presentation`), or null for another section.
const char* chapter_candidate_key(const std::string& section_code);

/// What the WPS and MS chapter sessions share: a delegate session of the section's kind doing the file work in
/// its candidate folder, no practice steps, and the trusted snapshot of the state the session installed itself,
/// which opening the document or restoring files forgets.
class ChapterSessionBase : public wps_spreadsheet_scoring::OperationQuestionSession {
public:
    ~ChapterSessionBase() override;

    std::filesystem::path candidate_folder() const override { return m_delegate->candidate_folder(); }
    std::filesystem::path candidate_file_path() const override { return m_delegate->candidate_file_path(); }
    /// Chapter questions have no practice steps: both throw ValueError.
    std::filesystem::path extract_step_resources(const std::string& step_id) override;
    std::filesystem::path apply_step_answer(const std::string& step_id) override;
    base::Value original_entries() const override { return m_delegate->original_entries(); }
    /// The delegate's restore; the trusted snapshot is forgotten first.
    std::vector<std::string> copy_original_entries(const base::Value& paths) override;
    void mark_candidate_opened() override { m_trusted.reset(); }

    const ChapterTrustedSnapshot& trusted_snapshot() const { return m_trusted; }

protected:
    /// `no_steps_message` is the refusal of a practice step.
    explicit ChapterSessionBase(std::string no_steps_message);

    /// Throws the refusal when a step id is given.
    void refuse_step(const std::optional<std::string>& step_id) const;
    /// Runs an install, then checks the folder's `digest` against `expected` (ValueError `mismatch` when they
    /// differ) and trusts the folder as `kind`. Returns what the install returned.
    template <class Install>
    auto verified_install(Install install, const std::string& kind, const std::string& expected,
                          const std::function<std::string()>& digest, const char* mismatch)
    {
        auto result = install();
        trust(kind, digest(), expected, mismatch);
        return result;
    }

    std::unique_ptr<wps_spreadsheet_scoring::OperationQuestionSession> m_delegate;
    ChapterTrustedSnapshot m_trusted;

private:
    void trust(const std::string& kind, const std::string& digest, const std::string& expected, const char* mismatch);

    std::string m_no_steps;
};

} // namespace zedo::subjects
