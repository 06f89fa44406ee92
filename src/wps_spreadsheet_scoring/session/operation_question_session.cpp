/*
 * Puts a readability check in front of scoring, so that a damaged office file, or one of another
 * kind than its name says, is refused with a message for the student. Scoring asks the session for
 * its file, checks it if the session expects an office package, and then hands over to the
 * session's own scoring.
 */
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

#include <system_error>

#include "base/paths.h"
#include "formats/office_package.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;

namespace {

std::string kind_words(formats::OfficeKind kind)
{
    switch (kind) {
    case formats::OfficeKind::document:
        return "文档";
    case formats::OfficeKind::workbook:
        return "工作簿";
    case formats::OfficeKind::presentation:
        return "演示文稿";
    }
    return "办公文档";
}

} // namespace

void refuse_unreadable_candidate(const fs::path& file)
{
    const std::string name = base::path_utf8(file.filename());
    const std::optional<formats::OfficeKind> kind = formats::office_kind_of_name(name);
    std::error_code error;
    // A name without an office kind, or a path that is no regular file, passes silently and is
    // left to the scoring that follows.
    if (!kind || !fs::is_regular_file(file, error)) {
        return;
    }
    switch (formats::office_package_state(file, *kind)) {
    case formats::OfficePackageState::readable:
        return;
    case formats::OfficePackageState::damaged:
        throw CandidateFileRefused("candidate_unreadable", "考生文件“" + name +
                                                               "”已损坏或不完整，无法读取。请在办公软件中重新打开并保存后再评分。");
    case formats::OfficePackageState::other_kind:
        // The kind comes from the file name, so the message tells the student which format to save
        // as.
        throw CandidateFileRefused("candidate_wrong_kind", "考生文件“" + name + "”不是" + kind_words(*kind) +
                                                               "，无法评分。请在办公软件中另存为" + kind_words(*kind) +
                                                               "后再评分。");
    }
}

base::Value OperationQuestionSession::score(const std::optional<std::string>& step_id)
{
    // Stays empty when the path is refused, which skips the check but not the scoring.
    std::optional<fs::path> file;
    try {
        file = candidate_file_path();
    } catch (const base::Error&) {
        // A candidate path the session refuses is refused by its own scoring in its own words.
    }
    if (file && candidate_is_office_package()) {
        refuse_unreadable_candidate(*file);
    }
    return score_candidate(step_id);
}

} // namespace zedo::wps_spreadsheet_scoring
