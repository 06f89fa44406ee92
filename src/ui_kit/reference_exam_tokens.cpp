/*
 * Holds the exam-room palette as one table from role name to colour text, built on the first call
 * and shared by all callers for the rest of the program.
 */
#include "ui_kit/reference_exam_tokens.h"

namespace zedo::ui_kit {

// The map is constant, so operator[] cannot be used on it: look names up with find, or with at,
// which throws std::out_of_range for an unknown name.
const std::map<std::string, std::string>& REFERENCE_RANDOM_COLORS()
{
    // Roles with equal colours keep separate entries, such as "marked" and "submit_red", both
    // #FB2520, so one can change without the other. Names must be unique: a name listed twice
    // compiles but leaves a single entry.
    static const std::map<std::string, std::string> table = {
        // Screens and bars.
        {"login_background", "#2A4563"},
        {"finish_fallback", "#2A4967"},
        {"panel_gray", "#F0F0F0"},
        {"instruction_yellow", "#FFF8D5"},
        {"top_dark_blue", "#164C7F"},
        {"controller_blue", "#1B88ED"},
        {"tab_blue", "#258EE7"},
        {"button_blue", "#2691EB"},
        // Question states.
        {"selected", "#3498DB"},
        {"answered", "#2FE18D"},
        {"marked", "#FB2520"},
        {"submit_red", "#FB2520"},
        {"unanswered_border", "#8FB0BE"},
        // Text.
        {"white", "#FFFFFF"},
        {"text", "#000000"},
        {"content_text", "#111111"},
        {"dialog_text", "#222222"},
        {"muted_light", "#999999"},
        {"muted_dark", "#777777"},
        {"disabled", "#B9B9B9"},
        {"disabled_button", "#A2A2A2"},
        // Borders and controls.
        {"border_blue_gray", "#95B2C1"},
        {"checkbox_border", "#8A8A8A"},
        {"checkbox_tick", "#1D78C1"},
        {"table_background", "#F2F2F2"},
        {"table_border", "#D0D0D0"},
        {"band_blue", "#DCEFFB"},
        {"light_gray", "#F4F4F4"},
        {"border_gray", "#C8C8C8"},
        // Results.
        {"summary_background", "#FAFAFA"},
        {"summary_border", "#B8B8B8"},
        {"result_background", "#FFFFFF"},
        {"summary_score", "#0000FF"},
        {"score_number", "#DF2020"},
        {"detail_table_header", "#4670AA"},
        // Errors and prompts.
        {"error_text", "#D83B3B"},
        {"error_background", "#FFF0F0"},
        {"dialog_red", "#E52B20"},
        {"prompt_red", "#E43A31"},
        {"active_link", "#0C5CA8"},
        // Document icons.
        {"word_icon", "#E85237"},
        {"sheet_icon", "#27925A"},
        {"presentation_icon", "#D66431"},
    };
    return table;
}

} // namespace zedo::ui_kit
