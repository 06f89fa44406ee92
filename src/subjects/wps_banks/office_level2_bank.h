#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// What every question of one subject-67 component must carry.
struct ComponentContract {
    std::string_view component;
    std::string_view candidate_field;
    std::string_view candidate_name;
    std::string_view id_prefix;
    long long score_units; ///< tenths of a point
    std::size_t question_count;
};

/// The three components of the level-2 WPS operation bank (`COMPONENT_CONTRACTS`).
inline constexpr std::array<ComponentContract, 3> COMPONENT_CONTRACTS = {{
    {"word", "candidate_document", "WPS.docx", "WPSWORD-Q", 300, 15},
    {"spreadsheet", "candidate_workbook", "ET.xlsx", "WPSSHEET-Q", 300, 15},
    {"presentation", "candidate_presentation", "WPP.pptx", "WPSPRESENT-Q", 200, 15},
}};

/// Checks a whole raw level-2 bank and returns its `components` mapping. Raises ValueError with the first
/// broken rule.
Value validate_wps_office_level2_bank(const Value& data);

/// Reads `wps_office_level2_bank.json`, validates the whole bank and returns a copy of one component's
/// questions. An unknown component is refused before the file is read; read and parse errors pass through.
Value load_wps_office_level2_bank(std::string_view component, const std::filesystem::path& path);

} // namespace zedo::subjects
