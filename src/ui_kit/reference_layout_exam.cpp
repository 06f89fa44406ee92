// The mock-exam surface and dialog contracts of reference_layout.
#include "base/errors.h"
#include "ui_kit/reference_layout.h"

namespace zedo::ui_kit {

namespace {

using Tuple = std::vector<int>;

// The screen size that the mock-exam rectangles are laid out for. Those are written as plain
// numbers and do not follow a change made here.
const Tuple kDesignSize{1920, 1080};

// Rectangles are left, top, width and height. Some kinds lack "design_size", namely "selection"
// and "python_selection", so reading it from them throws base::KeyError.
const std::map<std::string, LayoutContract>& mock_exam_contracts()
{
    // Declared before the main table because it is copied into it twice, for "wps_operation" and
    // "operation", which thereby stay identical. The controller is centred across the screen:
    // (1920 - 750) / 2 = 585.
    static const LayoutContract wps_operation = {
        {"top_bar_height", 40},
        {"controller_width", 750},
        {"controller_height", 450},
        {"work_margin", 8},
        {"controller_rect", Tuple{585, 291, 750, 450}},
        {"design_size", kDesignSize},
    };
    // Related numbers must move together. In "answer_sheet" the confirm form is 96 pixels taller
    // than the normal one, both inside (640 against 544) and outside (671 against 575), and its
    // top lies 48 higher, half of that. In "python_selection" the list and action areas keep 16
    // pixels on each side: 16 + 588 + 16 = 620.
    static const std::map<std::string, LayoutContract> contracts = {
        {"choice",
         {{"top_bar_height", 40},
          {"question_number_width", 196},
          {"answer_sheet_size", Tuple{753, 544}},
          {"design_size", kDesignSize}}},
        {"answer_sheet",
         {{"window_width", 753},
          {"normal_client_height", 544},
          {"confirm_client_height", 640},
          {"top_bar_clearance", 40},
          {"work_margin", 8},
          {"normal_outer_rect", Tuple{583, 225, 754, 575}},
          {"confirm_outer_rect", Tuple{583, 177, 754, 671}},
          {"design_size", kDesignSize}}},
        {"top_bar", {{"height", 40}, {"rect", Tuple{0, 0, 1920, 40}}, {"design_size", kDesignSize}}},
        {"wps_operation", wps_operation},
        {"operation", wps_operation},
        {"score_result",
         {{"window_width", 1142},
          {"window_height", 752},
          {"top_bar_clearance", 40},
          {"work_margin", 8},
          {"rect", Tuple{389, 136, 1142, 752}},
          {"design_size", kDesignSize}}},
        {"selection",
         {{"window_width", 564},
          {"window_height", 530},
          {"outer_width", 566},
          {"outer_height", 561},
          {"min_width", 564},
          {"min_height", 530},
          {"header_height", 42},
          {"list_rect", Tuple{15, 17, 534, 424}},
          {"action_rect", Tuple{232, 468, 100, 33}}}},
        {"python_selection",
         {{"window_width", 620},
          {"window_height", 640},
          {"min_width", 560},
          {"min_height", 605},
          {"header_height", 52},
          {"list_rect", Tuple{16, 56, 588, 506}},
          {"action_rect", Tuple{16, 570, 588, 54}}}},
        {"preparation",
         {{"window_width", 1920},
          {"window_height", 1080},
          {"min_width", 960},
          {"min_height", 540},
          {"instruction_rect", Tuple{610, 302, 700, 477}},
          {"progress_rect", Tuple{805, 695, 80, 60}},
          {"action_rect", Tuple{885, 695, 405, 65}},
          {"design_size", kDesignSize}}},
    };
    return contracts;
}

// A dialog row: window size, minimum size, body split (account dialogs) or summary height, action height.
LayoutContract dialog_row(int width, int height, int min_width, int min_height, const char* split_key, int split,
                          int action_height)
{
    // The four sizes are neighbouring integers, so swapped arguments compile unnoticed. The split
    // key has to differ from the five fixed names, since a map holds one entry per key.
    return {
        {"window_width", width},    {"window_height", height}, {"min_width", min_width},
        {"min_height", min_height}, {split_key, split},        {"action_height", action_height},
    };
}

const std::map<std::string, LayoutContract>& dialog_contracts()
{
    // A 0 is stored like any other length, so layout_int returns 0 for an unused part instead of
    // throwing. Where the minimum equals the size, as in "login" with 480 by 520, the dialog has
    // no smaller form. Each row carries just one of "body_split" and "summary_height", and asking
    // for the other throws base::KeyError.
    static const std::map<std::string, LayoutContract> contracts = {
        {"login", dialog_row(480, 520, 480, 520, "body_split", 0, 44)},
        {"user_info", dialog_row(720, 660, 660, 620, "body_split", 0, 64)},
        {"change_password", dialog_row(560, 520, 520, 500, "body_split", 0, 64)},
        {"search", dialog_row(1084, 682, 840, 560, "summary_height", 70, 0)},
        {"question_picker", dialog_row(1084, 682, 900, 600, "summary_height", 34, 99)},
        {"materials", dialog_row(720, 500, 620, 380, "summary_height", 0, 64)},
        {"score_progress", dialog_row(760, 420, 640, 340, "summary_height", 0, 0)},
        {"score_result", dialog_row(1220, 740, 1040, 600, "summary_height", 78, 64)},
        {"python_operation_materials", dialog_row(589, 358, 589, 358, "summary_height", 0, 67)},
        {"python_operation_score_result", dialog_row(1084, 682, 900, 560, "summary_height", 77, 0)},
        {"python_operation_bank_filter", dialog_row(703, 462, 703, 462, "summary_height", 0, 57)},
    };
    return contracts;
}

} // namespace

// Kinds are matched exactly, including case. "score_result" exists here and in dialog_layout with
// different measures, 1142 by 752 here and 1220 by 740 there, so the choice of function matters.
LayoutContract mock_exam_layout(const std::string& kind)
{
    const auto& contracts = mock_exam_contracts();
    const auto found = contracts.find(kind);
    if (found == contracts.end()) {
        throw base::ValueError("unknown mock exam layout: " + kind);
    }
    // Returns a copy, so a caller's changes do not reach the shared table.
    return found->second;
}

LayoutContract dialog_layout(const std::string& kind)
{
    // The table is built on the first call, and later calls only search it and copy one contract.
    const auto& contracts = dialog_contracts();
    const auto found = contracts.find(kind);
    if (found == contracts.end()) {
        throw base::ValueError("unknown dialog layout: " + kind);
    }
    return found->second;
}

} // namespace zedo::ui_kit
