#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace zedo::app {

/// Registers the office document pages the home opens through its operation-page opener, working in this
/// application folder: the Word, spreadsheet and presentation pages of subjects 14 ("Wps…QuestionPage"), 67
/// ("WpsOfficeLevel2…QuestionPage"), 15 ("Ms…QuestionPage") and 65 ("MsOfficeLevel2…QuestionPage"), and the
/// chapter pages "WpsChapterOfficeQuestionPage" and "MsChapterOfficeQuestionPage" of the route's section.
void register_office_pages(const std::filesystem::path& app_dir);

/// What the demo run's scoring of a page gave: the score window, or why the page's question could not be
/// scored. Both are empty for a window that is no office document page.
struct DemoScore {
    QWidget* report = nullptr;
    std::string failure;
};

/// For the demo run: when `window` is an office document page, installs its current question's full-score
/// answer and scores it. Never throws: a question that cannot be scored comes back as the failure, naming it.
DemoScore score_office_page_for_demo(QWidget* window);

} // namespace zedo::app
