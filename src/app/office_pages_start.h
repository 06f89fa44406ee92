#pragma once

#include <filesystem>

class QWidget;

namespace zedo::app {

/// Registers the office document pages the home opens through its operation-page opener, working in this
/// application folder: the Word, spreadsheet and presentation pages of subjects 14 ("Wps…QuestionPage"), 67
/// ("WpsOfficeLevel2…QuestionPage"), 15 ("Ms…QuestionPage") and 65 ("MsOfficeLevel2…QuestionPage"), and the
/// chapter pages "WpsChapterOfficeQuestionPage" and "MsChapterOfficeQuestionPage" of the route's section.
void register_office_pages(const std::filesystem::path& app_dir);

/// For the demo run: when `window` is an office document page, installs its current question's full-score
/// answer and scores it; returns the score window, or null for any other window or a failed score.
QWidget* score_office_page_for_demo(QWidget* window);

} // namespace zedo::app
