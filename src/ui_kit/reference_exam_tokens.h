#pragma once

#include <map>
#include <string>

namespace zedo::ui_kit {

/// The fixed colours of the exam-room imitation (43 entries). Read-only: the table is handed out as a constant.
const std::map<std::string, std::string>& REFERENCE_RANDOM_COLORS();

/// The exam room's font families.
inline constexpr const char* REFERENCE_RANDOM_FONT = "Microsoft YaHei UI";
inline constexpr const char* REFERENCE_DETAIL_FONT = "SimSun";
inline constexpr const char* REFERENCE_DIALOG_FONT = "Microsoft YaHei";
inline constexpr const char* REFERENCE_SYMBOL_FONT = "Segoe UI Symbol";

} // namespace zedo::ui_kit
