#pragma once

#include <string_view>

namespace zedo::base {

/// The program's own version, N.N.N. Set by the build (ZEDO_APP_VERSION) so that test builds can differ.
std::string_view app_version();

/// The title of the application's main windows.
inline constexpr std::string_view APP_TITLE = "卡沃博士等级考试题库系统";

} // namespace zedo::base
