#pragma once

#include <filesystem>

namespace zedo::app {

/// Registers the operation practice pages the home opens by class name ("PythonBasicOperationPage" for the
/// three programming kinds of subject 66, "WpsBasicOperationPage" and "MsOfficeBasicOperationPage" for the
/// Windows file-operation questions), working in this application folder.
void register_operation_pages(const std::filesystem::path& app_dir);

} // namespace zedo::app
