#pragma once

#include <cstdint>
#include <string>

#include "mock_exam/exam_geometry.h"

// The side bar of the Python exam's controller: docked at the left or right edge it is registered with the
// Windows shell as an app bar, so that the desktop keeps its strip free. Elsewhere nothing is registered and
// the window only moves to the strip.
namespace zedo::mock_exam {

/// The registered name of the shell's notification message of the side bar.
inline constexpr const char* PYTHON_SIDEBAR_MESSAGE = "KarvoZEDOPythonSidebar";

class PythonSideAppBar {
public:
    PythonSideAppBar() = default;
    virtual ~PythonSideAppBar() { release(); }
    PythonSideAppBar(const PythonSideAppBar&) = delete;
    PythonSideAppBar& operator=(const PythonSideAppBar&) = delete;

    /// Releases any earlier registration and reserves a strip min(500, work width) wide (at least 1) over the
    /// work area's full height at `edge` ("left" or "right"; anything else counts as left) for the native
    /// window. Gives the rectangle the window may occupy. Raises base::Error "Could not register the Python exam
    /// sidebar" or "Could not reserve the Python exam sidebar" when the shell refuses (nothing stays registered).
    virtual WorkArea reserve(std::uintptr_t native_window, const std::string& edge, const WorkArea& work_area);
    /// Unregisters; the handle is forgotten in every case.
    virtual void release() noexcept;
    /// The registered handle; 0 when none (always off Windows).
    std::uintptr_t handle() const { return m_handle; }

private:
    std::uintptr_t m_handle = 0;
};

} // namespace zedo::mock_exam
