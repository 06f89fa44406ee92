#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The toolbox of the Office operation section: its three entries and the command that starts the student's
// office program on the current question's candidate file.
namespace zedo::mock_exam {

class WpsOperationSession;

struct ToolboxEntry {
    std::string id;    ///< "outlook", "ie" or "wps"
    std::string label;
};

/// "ms" for subject 15, "wps" for every other subject.
std::string office_suite(const std::string& subject_code);
/// "Microsoft Office" for subject 15, else "WPS Office".
std::string office_product_name(const std::string& subject_code);
/// Outlook Express, Internet Explorer and the office suite ("Microsoft Office" for the suite "ms").
std::vector<ToolboxEntry> operation_toolbox_items(const std::string& suite);

/// Finds an office program by tool id (full path, or empty text).
using OfficeProgramFinder = std::function<std::string(const std::string& tool_id)>;

/// How the office program of a question is started.
struct OfficeToolLaunch {
    std::string tool_id;
    std::string product;                 ///< the product name of the messages
    std::vector<std::string> arguments;  ///< the program and the candidate files; empty when none was found
    std::filesystem::path working_folder; ///< the candidate folder, empty without session
};

/// The section's tool (falling back to "wps") found with `finder` (default: the platform's discovery) and
/// started, when there is a session, on the section's candidate files: every document of a word section, the
/// workbook or the presentation; the file-operation and internet sections pass no file.
OfficeToolLaunch office_tool_launch(const std::string& section_code, const std::string& subject_code,
                                    const WpsOperationSession* session, const OfficeProgramFinder& finder = {});

} // namespace zedo::mock_exam
