/*
 * Supplies the fixed pixel measures of the subject, practice and chapter pages as maps from key to
 * value. A page function picks a table by kind and returns a copy, which the caller may alter
 * without touching the shared tables. layout_int and layout_tuple then read single values from
 * such a copy and check their type. A wrong kind or key raises an exception instead of yielding a
 * default, so a misspelling shows at once.
 */
#include "ui_kit/reference_layout.h"

#include "base/errors.h"

namespace zedo::ui_kit {

namespace {

using Tuple = std::vector<int>;

// The rail, question and side widths add up to the window width: 191 + 798 + 277 = 1266. Change
// them together.
const LayoutContract& practice_choice()
{
    static const LayoutContract contract = {
        {"window", Tuple{1266, 742}},
        {"toolbar_height", 47},
        {"rail_width", 191},
        {"question_width", 798},
        {"side_width", 277},
        {"separator_width", 1},
        {"toolbar_button", Tuple{60, 28}},
        {"toolbar_button_gap", 6},
        {"dock_button", Tuple{40, 19}},
        {"category_button_height", 31},
        {"ai_category_button_height", 48},
        {"category_button_gap", 11},
        {"ai_fill_number_width", 38},
        {"ai_fill_badge_canvas", Tuple{42, 38}},
        {"ai_fill_badge_oval", Tuple{3, 1, 39, 37}},
        {"ai_fill_badge_outline_width", 2},
        {"ai_fill_badge_font_role", std::string("body_large")},
        {"ai_fill_inline_blank_width", 190},
        {"ai_fill_answer_line_width", 260},
        {"ai_fill_answer_top_gap", 25},
    };
    return contract;
}

// There is no rail here, and its 191 pixels go to the question: 0 + 989 + 277 = 1266.
const LayoutContract& practice_operation()
{
    static const LayoutContract contract = {
        {"window", Tuple{1266, 742}},
        {"toolbar_height", 47},
        {"rail_width", 0},
        {"question_width", 989},
        {"side_width", 277},
        {"separator_width", 1},
        {"toolbar_button", Tuple{60, 28}},
        {"toolbar_button_gap", 6},
        {"dock_button", Tuple{40, 19}},
        {"action_button", Tuple{114, 34}},
        {"action_columns", 2},
        {"outer_pad", 0},
        {"column_gap", 0},
        {"panel_radius", 0},
        {"side_padx", 8},
        {"side_pady", 10},
        {"action_button_width", 114},
        {"action_button_gap", 4},
        {"section_gap", 12},
        {"source_wraplength", 255},
    };
    return contract;
}

LayoutContract practice_office()
{
    LayoutContract contract = practice_operation();
    // Extends a copy, so the operation table stays as it is. insert does not overwrite: a key that
    // the operation table already has would keep its old value.
    contract.insert({{"score_outer_pad", 20},
                     {"score_summary_height", 164},
                     {"score_card_width", 344},
                     {"score_table_minwidth", 590},
                     {"score_detail_minwidth", 350}});
    return contract;
}

const LayoutContract& chapter_office()
{
    // The window size is stored both as a tuple and as two lengths, so either reader can be used;
    // keep the two forms equal.
    static const LayoutContract contract = {
        {"window", Tuple{1266, 742}},
        {"window_width", 1266},
        {"window_height", 742},
        {"toolbar_height", 47},
        {"rail_width", 191},
        {"question_width", 798},
        {"side_width", 277},
        {"separator_width", 1},
        {"toolbar_button_width", 60},
        {"toolbar_button_height", 29},
        {"toolbar_button_gap", 4},
        {"category_margin_x", 8},
        {"category_gap", 2},
        {"question_padx", 20},
        {"question_pady", 15},
        {"badge_size", 36},
        {"prompt_gap", 6},
        {"side_button_width", 114},
        {"side_button_height", 34},
        {"side_button_gap_x", 14},
        {"side_button_gap_y", 8},
        {"side_button_top", 15},
        {"dock_button_width", 42},
        {"dock_button_height", 18},
        {"category_height", 30},
    };
    return contract;
}

// Marked noreturn because the callers end with this call and have no return statement after it.
[[noreturn]] void unknown(const char* family, const std::string& kind)
{
    throw base::ValueError(std::string("unknown ") + family + " layout: " + kind);
}

// The reference points into the contract, so it is valid only while that contract exists; both
// readers below copy the value out before they return.
const LayoutValue& value_of(const LayoutContract& contract, const std::string& key)
{
    const auto found = contract.find(key);
    if (found == contract.end()) {
        throw base::KeyError(key);
    }
    return found->second;
}

} // namespace

LayoutContract subject_home_layout()
{
    // Vertical positions build on each other: the header's 105 is the promo top, and 105 + 330 =
    // 435 is the feature top. A new header height therefore means changing all that follow.
    return {
        {"window", Tuple{1266, 742}},
        {"header_height", 105},
        {"promo_top", 105},
        {"promo_height", 330},
        {"feature_top", 435},
        {"feature_columns", 4},
        {"feature_button", Tuple{113, 34}},
        {"banner_rect", Tuple{41, 19, 841, 292}},
        {"qr_rect", Tuple{938, 19, 267, 292}},
        {"feature_group_x", Tuple{64, 353, 642, 931}},
        {"feature_group_y", 36},
        {"feature_icon_y", 14},
        {"feature_title_y", 22},
        {"feature_button_y", 106},
    };
}

LayoutContract subject_selector_layout()
{
    // The columns repeat every 236 pixels, a width of 220 plus a gap of 16, and the heading centre
    // 393 is half the window width 786.
    return {
        {"window", Tuple{786, 563}},
        {"column_x", Tuple{25, 261, 497}},
        {"column_width", 220},
        {"heading_center_x", 393},
        {"level_heading_y", Tuple{25, 137, 316, 432}},
        {"item_height", 32},
        {"side_width", 0},
        {"action_height", 0},
    };
}

LayoutContract practice_layout(const std::string& kind)
{
    if (kind == "choice") {
        return practice_choice();
    }
    if (kind == "operation" || kind == "web") {
        return practice_operation();
    }
    if (kind == "office") {
        return practice_office();
    }
    unknown("practice", kind);
}

LayoutContract chapter_layout(const std::string& kind)
{
    if (kind == "choice") {
        LayoutContract contract = practice_choice();
        // Adds the window size as plain lengths, as the chapter office table has them, so
        // layout_int can read "window_width" for both chapter kinds.
        contract.insert({{"window_width", 1266}, {"window_height", 742}});
        return contract;
    }
    if (kind == "office") {
        return chapter_office();
    }
    unknown("chapter", kind);
}

int layout_int(const LayoutContract& contract, const std::string& key)
{
    // get_if gives null for another type, so asking for "window", a tuple, ends in the error
    // below, which names the key, and not in std::bad_variant_access.
    const auto* number = std::get_if<int>(&value_of(contract, key));
    if (number == nullptr) {
        throw base::ValueError("layout value is not a length: " + key);
    }
    return *number;
}

std::vector<int> layout_tuple(const LayoutContract& contract, const std::string& key)
{
    const auto* tuple = std::get_if<Tuple>(&value_of(contract, key));
    if (tuple == nullptr) {
        throw base::ValueError("layout value is not a tuple: " + key);
    }
    return *tuple;
}

} // namespace zedo::ui_kit
