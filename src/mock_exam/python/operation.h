#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "mock_exam/exam_geometry.h"

// The rules of the Python exam's operation section and its header without windows: the status strip's header
// slots, the controller's click areas, the title-bar buttons and side bar of the controller, the command that
// starts IDLE in a question folder, and when the five-minute notice is due.
namespace zedo::mock_exam {

using base::Value;

struct ReferenceRandomTheme;

/// The colours of the operation section by design-token role: a copy of the design tokens in which, under the
/// exam-room theme, the card, panel, text, control border, on-colour, hover and pressed roles take the exam
/// room's colours (`theme` null: the tokens unchanged).
std::map<std::string, std::string> python_operation_colours(const ReferenceRandomTheme* theme);

/// The section code of an operation item: its `section_code`, else the code of its section title (a
/// catalogue item carries only the title); empty for neither.
std::string python_item_section(const Value& item);

/// The header slot (0 collapse, 1 question window, 2 answer card, 3 help) at a design x of the 1920-wide strip.
std::optional<int> python_header_action(double design_x);

/// Whether a design point of the strip lies in the hand-in zone (x 1824 to 1920, y 0 to 40).
bool is_submit_top_point(double design_x, double design_y);

/// The controller's title-bar button at a 750x450 reference point: "pin", "minimize", "maximize", "dock_left",
/// "dock_right", or empty.
std::string python_chrome_action(double x, double y);

/// The rectangle a side bar docked at `edge` ("left" or "right") takes: the work area's full height and
/// min(500, work width) wide. Off Windows nothing is reserved with the shell; this is where the window goes.
WorkArea python_sidebar_rect(const std::string& edge, const WorkArea& work_area);

/// What a click on the operation controller asks for.
struct PythonOperationClick {
    std::string action; ///< "choice", "section", "question", "previous", "next", "toolbox", "folder",
                        ///< "originals" or empty
    std::string section; ///< for "section": the section code
    std::int64_t index = 0; ///< for "question": the zero-based item index
};

/// The action at a 750x450 design point, with `count` items and the footer page starting at `page_start`.
PythonOperationClick python_operation_click(double x, double y, std::size_t count, std::int64_t page_start);

/// The index of the first item of a section, else the fixed index of the standard paper (0, 3 or 5).
std::int64_t python_section_start(const Value& items, const std::string& section_code);

/// IDLE of the interpreter in a question folder: the interpreter, "-m", "idlelib", and the first ".py" file
/// (any case) of the folder in plain order of the full paths, when there is one.
std::vector<std::string> python_idle_command(const std::vector<std::string>& interpreter,
                                             const std::filesystem::path& question_folder);

/// Whether the five-minute notice is due: a configured duration of at least 5 minutes, between 0 and 300
/// seconds left (the end excluded, 300 included), no hand-in running or finished, the attempt in progress and
/// the attempt's metadata without `python_five_minute_notice`.
bool python_time_notice_due(const Value& config, const Value& attempt, double now);

} // namespace zedo::mock_exam
