#pragma once

#include <filesystem>

class QWidget;

namespace zedo::app {

/// Registers the office document pages the home opens through its operation-page opener: "WpsWordQuestionPage"
/// (subject 14), "WpsOfficeLevel2WordQuestionPage" (67), "MsWordQuestionPage" (15) and
/// "MsOfficeLevel2WordQuestionPage" (65), working in this application folder.
void register_office_pages(const std::filesystem::path& app_dir);

/// For the demo run: when `window` is an office document page, installs its current question's full-score
/// answer and scores it; returns the score window, or null for any other window or a failed score.
QWidget* score_office_page_for_demo(QWidget* window);

} // namespace zedo::app
