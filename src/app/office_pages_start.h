#pragma once

#include <filesystem>

namespace zedo::app {

/// Registers the office document pages the home opens through its operation-page opener: "WpsWordQuestionPage"
/// (subject 14), "WpsOfficeLevel2WordQuestionPage" (67), "MsWordQuestionPage" (15) and
/// "MsOfficeLevel2WordQuestionPage" (65), working in this application folder.
void register_office_pages(const std::filesystem::path& app_dir);

} // namespace zedo::app
