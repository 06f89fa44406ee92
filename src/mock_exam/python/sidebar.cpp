/*
 * Docks the controller window at a screen edge by asking the platform for an app bar over the
 * strip that python_sidebar_rect computes, and keeps its handle until release; reserving again
 * gives up the old strip first.
 */
#include "mock_exam/python/sidebar.h"

#include "mock_exam/python/operation.h"
#include "platform/app_bar.h"

namespace zedo::mock_exam {

WorkArea PythonSideAppBar::reserve(std::uintptr_t native_window, const std::string& edge, const WorkArea& work_area)
{
    release();
    const WorkArea wanted = python_sidebar_rect(edge, work_area);
    platform::AppBarRequest request;
    request.window = native_window;
    request.edge = edge == "right" ? platform::AppBarEdge::right : platform::AppBarEdge::left;
    request.rect = wanted;
    request.message_name = PYTHON_SIDEBAR_MESSAGE;
    // The shell may move the strip (another bar at that edge); its width stays the chosen one.
    request.follow_shell = true;
    request.register_error = "Could not register the Python exam sidebar";
    request.reserve_error = "Could not reserve the Python exam sidebar";
    // If this throws, the handle is already 0 from the release above.
    const platform::AppBarRegistration registration = platform::register_app_bar(request);
    m_handle = registration.handle;
    return registration.rect;
}

void PythonSideAppBar::release() noexcept
{
    // Cleared before unregistering, so a second release, such as the destructor's, does not pass
    // the old handle again.
    const std::uintptr_t handle = m_handle;
    m_handle = 0;
    platform::unregister_app_bar(handle);
}

} // namespace zedo::mock_exam
