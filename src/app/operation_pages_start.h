#pragma once

#include <filesystem>

namespace zedo::app {

/// Registers the operation practice pages the home opens by class name, working in this application folder:
/// "PythonBasicOperationPage" for the three programming kinds of subject 66, "WpsBasicOperationPage" and
/// "MsOfficeBasicOperationPage" for the Windows file-operation questions, "WpsWebQuestionPage" and
/// "MsOfficeWebQuestionPage" for the internet questions.
void register_operation_pages(const std::filesystem::path& app_dir);

} // namespace zedo::app
