#pragma once

#include <map>
#include <string>
#include <string_view>

// The table that turns a home's feature button (subject code, group title, button text) into what the home
// opens. It is pure data: the home window performs the route it gives.
namespace zedo::shell {

/// What a feature button leads to.
enum class RouteKind {
    system_settings, ///< the system settings window
    placeholder,     ///< the "功能待设计" information box
    direct_page,     ///< the home hides itself, then the page is built
    operation_page,  ///< through the office operation-page opener, with a page title
    mock_exam,       ///< one of the mock-exam actions
};

/// The mock-exam actions a button can start.
enum class MockAction {
    none,
    new_exam,      ///< `_open_mock_exam`
    wps_custom,    ///< `_open_wps_custom_dialog`
    wps_resume,    ///< `_continue_wps_mock_exam`
    python_custom, ///< the Python custom selection
    python_resume, ///< `_continue_python_mock_exam`
};

/// One route: the page class to build (by its class name), its title for the operation opener and the fill-in
/// page, and the extra named arguments of the page (`section_code`, `chapter`, `source_chapter`,
/// `question_kind`, `bank_key`).
struct HomeRoute {
    RouteKind kind = RouteKind::placeholder;
    std::string page_class;
    std::string page_title;
    MockAction mock_action = MockAction::none;
    std::map<std::string, std::string> arguments;

    bool operator==(const HomeRoute&) const = default;
};

/// The route of a feature button. "系统设置" opens the settings in every group and subject; a subject whose
/// route family has no routes, and a button that matches no row of its subject's table, get the placeholder.
HomeRoute resolve_home_route(std::string_view subject_code, std::string_view group_title,
                             std::string_view button_text);

/// The title of the box that a button without a route shows.
inline constexpr const char* PLACEHOLDER_TITLE = "功能待设计";
/// The text of that box for a button text.
std::string placeholder_message(std::string_view button_text);

/// The title of the box shown when a page fails to open ("{}页面打开失败").
std::string page_open_error_title(std::string_view page_title);
/// Its text ("无法打开{}页面。\n原因：{}").
std::string page_open_error_message(std::string_view page_title, std::string_view reason);

/// The reason shown for a page that failed to open: the error text with every run of white space made one
/// space and the ends trimmed, cut to 160 characters; the error type's name when that leaves nothing.
std::string wps_page_failure_reason(std::string_view error_text, std::string_view error_type_name);

} // namespace zedo::shell
