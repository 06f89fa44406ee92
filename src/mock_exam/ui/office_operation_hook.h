#pragma once

#include <cstdint>
#include <functional>

// The control page's way into the Office operation section window.
namespace zedo::mock_exam {

class MockExamControlPage;

/// Opens the Office operation window of the control page's active attempt at a zero-based operation index.
/// The window belongs to the control page; it goes back to the page's controller for the choice tab and
/// takes the page home when it closes. Raises what the window's opening raises.
std::function<bool(MockExamControlPage& page, std::int64_t start_index)> office_operation_hook();

} // namespace zedo::mock_exam
