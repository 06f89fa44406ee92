#include <iostream>

#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "command.h"
#include "subjects/ms_office/presentation_scoring.h"
#include "subjects/ms_office/spreadsheet_scoring.h"

namespace {

// A step scored with this many units, so that the earned units read as hundredths of a whole step.
constexpr std::int64_t STEP_UNITS = 100;

// Scores one MS difference step (the changes from BEFORE to AFTER, checked in CANDIDATE) and prints the
// result as JSON; a refused file prints the reader's message and exits with 1.
int ms_diff_score(const std::vector<std::string>& args)
{
    if (args.size() != 4 || (args[0] != "xlsx" && args[0] != "pptx")) {
        std::cerr << "usage: zedo-cli ms-diff-score xlsx|pptx BEFORE AFTER CANDIDATE\n";
        return 2;
    }
    try {
        const zedo::base::Value result =
            args[0] == "xlsx"
                ? zedo::subjects::score_workbook_step(zedo::base::utf8_path(args[1]), zedo::base::utf8_path(args[2]),
                                                      zedo::base::utf8_path(args[3]), STEP_UNITS)
                : zedo::subjects::score_presentation_step(zedo::base::utf8_path(args[1]),
                                                          zedo::base::utf8_path(args[2]),
                                                          zedo::base::utf8_path(args[3]), STEP_UNITS);
        std::cout << zedo::base::json::dumps_indented(result, false) << "\n";
    } catch (const zedo::base::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}

const zedo::cli::CommandRegistration registration(
    "ms-diff-score", "score one MS spreadsheet or presentation step (KIND BEFORE AFTER CANDIDATE) as JSON",
    ms_diff_score);

} // namespace
