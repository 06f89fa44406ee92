/*
 * Keeps the fixed design values of the interface in lookup tables and parses hexadecimal colour
 * texts. Each table is a function-local static, built on the first call of its accessor and then
 * handed out by const reference. The colour table is assembled in two passes, literal base tokens
 * first and then aliases that copy a base value, and color reads from the result.
 * hex_colour_channels uses no table; it accepts or rejects a text by its form alone.
 */
#include "ui_kit/ui_tokens.h"

#include <utility>
#include <vector>

#include "base/errors.h"

namespace zedo::ui_kit {

namespace {

using Pairs = std::vector<std::pair<const char*, const char*>>;

// The base tokens, grouped by family. Equal values stay separate tokens because they name separate roles.
const Pairs& base_colors()
{
    // Names must be unique, because build_colors keeps the first entry of a name and silently
    // ignores a later one. Related tokens repeat their numbers by hand: "focus_ring_rgba" spells
    // the channels of "primary", #4F46E5, as 79, 70, 229, and "modal_overlay_solid", #141D33, is
    // the opaque form of 20, 29, 51. Changing one does not change the other. The rgba texts cannot
    // be blended by color_at_progress, which takes only the #RRGGBB form.
    static const Pairs pairs = {
        // Primary (indigo).
        {"primary", "#4F46E5"},
        {"primary_hover", "#4338CA"},
        {"primary_pressed", "#3730A3"},
        {"primary_soft", "#EEF2FF"},
        {"primary_soft_hover", "#E0E7FF"},
        {"primary_text", "#3730A3"},
        {"focus_ring", "#C7D2FE"},
        {"focus_ring_rgba", "rgba(79, 70, 229, 0.18)"},
        // Accent (rose).
        {"brand", "#D1435B"},
        {"brand_hover", "#B9384E"},
        {"brand_pressed", "#9F2F43"},
        {"brand_soft", "#FFF1F3"},
        {"brand_border", "#FECDD6"},
        {"brand_focus", "#FFE4E9"},
        {"brand_focus_rgba", "rgba(209, 67, 91, 0.16)"},
        // Surfaces.
        {"app_background", "#F5F7FB"},
        {"sidebar_background", "#F8FAFC"},
        {"card_background", "#FFFFFF"},
        {"input_background", "#F8FAFC"},
        {"hover_background", "#F5F7FF"},
        {"selected_background", "#EEF2FF"},
        {"selected_card_background", "#F5F7FF"},
        {"secondary_background", "#F2F4F7"},
        {"modal_overlay", "rgba(20, 29, 51, 0.48)"},
        {"modal_overlay_solid", "#141D33"},
        {"toolbar_background", "rgba(255, 255, 255, 0.96)"},
        {"toolbar_background_solid", "#FFFFFF"},
        {"disabled_background", "#EAECF0"},
        // Text.
        {"text_primary", "#182230"},
        {"text_secondary", "#667085"},
        {"text_auxiliary", "#7D889D"},
        {"placeholder", "#98A2B3"},
        {"text_disabled", "#A7B0C0"},
        {"on_primary", "#FFFFFF"},
        // Python question reader.
        {"reader_text", "#27272A"},
        {"reader_secondary", "#52525B"},
        {"reader_hint_background", "#F4F5F7"},
        // Borders and controls.
        {"border_default", "#E4E7EC"},
        {"choice_outline", "#000000"},
        {"border_control", "#D0D5DD"},
        {"border_hover", "#AEB8C6"},
        {"border_focus", "#4F46E5"},
        {"card_hover_border", "#C7D2FE"},
        {"category_background", "#F2F4F7"},
        {"category_text", "#667085"},
        {"scrollbar_thumb", "#C4CBD6"},
        {"scrollbar_thumb_hover", "#98A2B3"},
        // Shadows.
        {"card_shadow", "rgba(42, 57, 96, 0.04)"},
        {"card_shadow_hover", "rgba(42, 57, 96, 0.08)"},
        {"modal_shadow", "rgba(23, 32, 55, 0.14)"},
        // Answer results.
        {"correct", "#16A36A"},
        {"correct_text", "#067647"},
        {"correct_background", "#ECFDF3"},
        {"correct_border", "#ABEFC6"},
        {"wrong", "#D92D20"},
        {"wrong_text", "#B42318"},
        {"wrong_background", "#FEF3F2"},
        {"wrong_border", "#FECDCA"},
        // Status.
        {"success", "#16A36A"},
        {"success_text", "#067647"},
        {"success_background", "#ECFDF3"},
        {"success_border", "#ABEFC6"},
        {"warning", "#F79009"},
        {"warning_text", "#B54708"},
        {"warning_background", "#FFFAEB"},
        {"warning_border", "#FEDF89"},
        {"error", "#D92D20"},
        {"error_text", "#B42318"},
        {"error_background", "#FEF3F2"},
        {"error_border", "#FECDCA"},
        // Exam imitation.
        {"exam_black", "#000000"},
        {"exam_panel_background", "#F5F5F5"},
        // Classic score table window.
        {"ms_score_window_background", "#F3F3F3"},
        {"ms_score_button_background", "#F1F1F1"},
        {"ms_score_button_active", "#E5E5E5"},
        {"ms_score_text", "#202020"},
        {"ms_score_separator", "#D4D4D4"},
        {"ms_score_grid", "#D9D9D9"},
        {"ms_score_header", "#4C74A7"},
        {"ms_score_header_border", "#D5DBE3"},
        {"ms_score_cell_border", "#DEDEDE"},
        {"ms_score_correct", "#15854B"},
        {"ms_score_wrong", "#C9382A"},
    };
    return pairs;
}

// Role names kept for older controls; each copies the value of its target base token.
const Pairs& alias_colors()
{
    // The second text of each pair is a token name, not a colour. Several aliases may share a
    // target: "dark", "orange" and "orange_button" all end up as #4F46E5, so editing "primary"
    // moves the three together.
    static const Pairs pairs = {
        {"page", "app_background"},
        {"panel", "card_background"},
        {"panel_soft", "input_background"},
        {"peach", "selected_background"},
        {"mint", "category_background"},
        {"mint_dark", "category_text"},
        {"ink", "text_primary"},
        {"muted", "text_secondary"},
        {"subtle", "text_auxiliary"},
        {"dark", "primary"},
        {"dark_hover", "primary_hover"},
        {"sidebar", "sidebar_background"},
        {"sidebar_panel", "card_background"},
        {"sidebar_panel_line", "border_default"},
        {"sidebar_text", "text_primary"},
        {"sidebar_muted", "text_secondary"},
        {"link", "primary_text"},
        {"orange", "primary"},
        {"orange_dark", "primary_text"},
        {"orange_soft", "primary_soft"},
        {"orange_soft_hover", "primary_soft_hover"},
        {"orange_soft_active", "primary_soft_hover"},
        {"orange_button", "primary"},
        {"orange_button_hover", "primary_hover"},
        {"orange_button_active", "primary_pressed"},
        {"orange_line", "border_focus"},
        {"line", "border_default"},
        {"disabled", "disabled_background"},
        {"success_soft", "success_background"},
        {"success_line", "success_border"},
        {"danger", "error"},
        {"danger_soft", "error_background"},
        {"danger_line", "error_border"},
        {"cool_line", "border_control"},
    };
    return pairs;
}

// Merges both lists into one map, so callers of color cannot tell an alias from a base token.
std::map<std::string, std::string> build_colors()
{
    std::map<std::string, std::string> table;
    for (const auto& [name, value] : base_colors()) {
        table.emplace(name, value);
    }
    // This pass has to follow the base pass, because at() throws std::out_of_range when the target
    // is not in the table yet. The error would surface on the first use of COLORS. An alias that
    // repeats a base name would leave the base value in place.
    for (const auto& [alias, target] : alias_colors()) {
        table.emplace(alias, table.at(target));
    }
    return table;
}

} // namespace

// Initialisation of a local static runs once even when several threads make the first call, and
// references into the table stay valid because it is not modified later.
const std::map<std::string, std::string>& COLORS()
{
    static const std::map<std::string, std::string> table = build_colors();
    return table;
}

const std::map<std::string, int>& MOTION()
{
    // motion_duration looks up "normal" with at() when it shortens "page", so that entry must
    // remain. It also has to stay below "page" for reduced motion to mean a shorter transition.
    static const std::map<std::string, int> table = {
        {"instant", 90}, {"fast", 140}, {"normal", 200}, {"page", 240}, {"slow", 320}, {"loading_delay", 300},
    };
    return table;
}

const std::map<std::string, BezierCurve>& CURVES()
{
    // The numbers are x1, y1, x2, y2. "standard" must exist, as cubic_bezier_progress falls back
    // to it for unknown names. Both x values must lie in 0..1, otherwise the time axis could turn
    // back and the bisection there could settle on a wrong point; the y values have no such limit.
    static const std::map<std::string, BezierCurve> table = {
        {"standard", {0.2, 0.8, 0.2, 1.0}},
        {"enter", {0.16, 1.0, 0.3, 1.0}},
        {"exit", {0.4, 0.0, 1.0, 1.0}},
    };
    return table;
}

const std::map<std::string, std::map<std::string, ComponentValue>>& COMPONENTS()
{
    // The literal decides the stored alternative: 8 is an int, 0.98 a double. Reading with
    // std::get and another type throws, so writing 8.0 for a radius would break a reader that
    // expects an int. The "pressed_scale" here is not linked to interaction_scale, which carries
    // its own 0.98.
    static const std::map<std::string, std::map<std::string, ComponentValue>> table = {
        {"toolbar_button", {{"radius", 8}, {"hover_motion", std::string("fast")}, {"pressed_scale", 0.98}}},
        {"operation_card", {{"radius", 12}, {"padding", 16}, {"border", std::string("border_default")}}},
        {"status_pill", {{"radius", 10}, {"padding_x", 12}, {"padding_y", 6}}},
    };
    return table;
}

std::optional<std::array<int, 3>> hex_colour_channels(std::string_view text)
{
    // Gives 0..15 for a hexadecimal digit and -1 for any other character; no valid digit is
    // negative, so the sign alone marks a failure.
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // The length test comes first, so an empty text is never indexed and the loop below can read
    // positions 1 to 6 freely. Short forms such as "#FFF" are refused.
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::array<int, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Channel i occupies positions 1 + 2i and 2 + 2i, that is 1-2 for red, 3-4 for green and
        // 5-6 for blue.
        const int high = digit(text[1 + 2 * i]);
        const int low = digit(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "#4F46E5" the red pair gives 4 * 16 + 15 = 79, and the whole text gives 79, 70, 229.
        channels[i] = high * 16 + low;
    }
    return channels;
}

// The returned reference points into the static table, so it outlives the call and costs no copy.
const std::string& color(const std::string& token)
{
    const auto& table = COLORS();
    const auto found = table.find(token);
    if (found == table.end()) {
        throw base::KeyError(token);
    }
    return found->second;
}

} // namespace zedo::ui_kit
