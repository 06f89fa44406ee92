#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"
#include "subjects/chapter_session_base.h"

namespace zedo::subjects {

/// The operation session of one MS Office chapter question over the MS Word, spreadsheet or presentation
/// session, which does the file work in `<work_root>/<record id>/考生文件夹`. Right after the session installed
/// the materials or the full answer, and until the student opens the document or restores files, a score is
/// the captured result of that state while the folder still has exactly the installed digest; otherwise the
/// delegate's score is rescaled onto the chapter's maximum.
///
/// Scores are in hundredths when the record has `score_hundredths`, else in tenths; every result also carries
/// `earned_hundredths` and `max_hundredths` (ten times the tenths where the record has no exact maximum) and
/// `score_unit` ("hundredths" or "tenths"), so that no caller shows tenths as hundredths.
class MsChapterSession : public ChapterSessionBase {
public:
    /// Throws ValueError "unsupported MS chapter section: {}" and the errors of the delegate's constructor.
    MsChapterSession(const std::filesystem::path& work_root, const base::Value& record,
                     const std::optional<std::filesystem::path>& asset_root = std::nullopt);

    const base::Value& record() const { return m_record; }
    const std::string& section_code() const { return m_section; }
    /// The delegate's workbook, presentation or document path, by section.
    std::filesystem::path candidate_document_path() const { return candidate_file_path(); }
    std::filesystem::path candidate_path() const { return candidate_file_path(); }

    /// The delegate's install, then the folder digest must be `material_sha256` ("installed MS chapter material
    /// digest mismatch"); the materials become the trusted snapshot.
    std::filesystem::path extract_resources() override;
    /// The delegate's full-answer install, checked against `answer_sha256` the same way.
    std::filesystem::path apply_full_score_answer() override;

protected:
    /// The trusted-snapshot result, else the delegate's score rescaled. A step id throws ValueError "MS chapter
    /// questions do not have practice steps".
    base::Value score_candidate(const std::optional<std::string>& step_id) override;

private:
    std::optional<base::Value> trusted_result() const;
    base::Value snapshot_result(bool full) const;
    std::int64_t result_maximum() const;
    std::int64_t result_maximum_hundredths() const;
    bool exact() const;
    std::string installed_digest() const;

    base::Value m_record;
    std::string m_section;
    std::filesystem::path m_work_root;
    std::filesystem::path m_asset_root;
};

/// The delegate's result rescaled onto the chapter's maximum M (`score_hundredths`, else `score_tenths`): the
/// total and every row's `max_units` (else `score_units`) and `earned_units` become M × value ÷ the raw maximum,
/// rounded half to even (0 when the raw maximum is 0); the raw totals are kept as `raw_earned_units` and
/// `raw_max_units`, every other key unchanged, and the exact hundredths and unit are added.
base::Value project_ms_chapter_result(const base::Value& record, const base::Value& raw);

} // namespace zedo::subjects
