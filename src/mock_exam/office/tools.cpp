// The Office operation section's toolbox entries and the command line of the office program.

#include "mock_exam/office/tools.h"
#include "base/paths.h"

#include "mock_exam/exam_geometry.h"
#include "mock_exam/office/contracts.h"
#include "mock_exam/office/sessions.h"
#include "platform/office_discovery.h"

namespace zedo::mock_exam {

std::string office_suite(const std::string& subject_code)
{
    return subject_code == "15" ? "ms" : "wps";
}

std::string office_product_name(const std::string& subject_code)
{
    return subject_code == "15" ? "Microsoft Office" : "WPS Office";
}

// The labels are read by position, so toolbox_entries must keep the order Outlook, Internet
// Explorer, office suite. A list that is too short throws std::out_of_range; the third label is
// not read for "ms".
std::vector<ToolboxEntry> operation_toolbox_items(const std::string& suite)
{
    const std::vector<std::string> labels = toolbox_entries();
    return {{"outlook", labels.at(0)}, {"ie", labels.at(1)}, {"wps", suite == "ms" ? "Microsoft Office" : labels.at(2)}};
}

OfficeToolLaunch office_tool_launch(const std::string& section_code, const std::string& subject_code,
                                    const WpsOperationSession* session, const OfficeProgramFinder& finder)
{
    OfficeToolLaunch launch;
    launch.tool_id = resolve_wps_tool(section_code);
    if (launch.tool_id.empty())
        launch.tool_id = "wps";
    launch.product = office_product_name(subject_code);
    // A given finder replaces the platform discovery completely; its empty answer does not lead to
    // a second search.
    const std::string program = finder ? finder(launch.tool_id) : platform::discover_wps_executable(launch.tool_id);
    // The tool id and product are already filled in, so a caller can still name the product that
    // was not found.
    if (program.empty())
        return launch;
    launch.arguments.push_back(program);
    if (session != nullptr) {
        // The program stays first and the files follow in session order: a Word question with two
        // documents gives three arguments.
        for (const std::filesystem::path& file : session->candidate_files())
            launch.arguments.push_back(base::path_utf8(file));
        launch.working_folder = session->candidate_folder();
    }
    return launch;
}

} // namespace zedo::mock_exam
