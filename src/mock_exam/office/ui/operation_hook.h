#pragma once

#include <cstdint>
#include <functional>

#include "mock_exam/ui/control_page.h"

// The control page's way into the Office operation section window, and the defaults an Office exam's control
// page takes: that window and the Office hand-in.
namespace zedo::mock_exam {

/// Opens the Office operation window of the control page's active attempt at a zero-based operation index.
/// The window belongs to the control page; it goes back to the page's controller for the choice tab and
/// takes the page home when it closes. Raises what the window's opening raises.
std::function<bool(MockExamControlPage& page, std::int64_t start_index)> office_operation_hook();

/// The Office defaults of a control page (registered with `set_office_control_defaults`): the operation window
/// and the hand-in through the submission coordinator (`office_submit_hook` over the hooks' `office_sessions`),
/// each where the hooks have none.
void add_office_control_hooks(MockExamControlPage::Hooks& hooks);

} // namespace zedo::mock_exam
