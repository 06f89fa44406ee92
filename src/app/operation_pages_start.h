#pragma once

#include <filesystem>

#include "pages/operation/ui/page.h"

namespace zedo::shell {
class SubjectHomeShell;
}

namespace zedo::app {

/// Registers the operation practice pages the home opens by class name, working in this application folder:
/// "PythonBasicOperationPage" for the three programming kinds of subject 66, "WpsBasicOperationPage" and
/// "MsOfficeBasicOperationPage" for the Windows file-operation questions, "WpsWebQuestionPage" and
/// "MsOfficeWebQuestionPage" for the internet questions.
void register_operation_pages(const std::filesystem::path& app_dir);

/// The page settings of a home: the application folder and the signed-in user.
pages::OperationPageSettings operation_page_settings(const shell::SubjectHomeShell& home,
                                                     const std::filesystem::path& app_dir);

} // namespace zedo::app
