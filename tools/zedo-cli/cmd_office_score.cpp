#include <iostream>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_stream.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "command.h"
#include "pages/office/operation_rules.h"
#include "pages/office/sessions.h"
#include "platform/data_folders.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each row as the score report shows it: its number and requirement, standard answer, candidate answer and
// logic.
void print_report_texts(const zedo::base::Value& result)
{
    for (const auto& row : zedo::pages::office_report_row_texts(result)) {
        std::cout << row.ordinal << " " << row.requirement << "\n  标准答案：" << row.standard_answer
                  << "\n  考生答案：" << row.candidate_answer << "\n  判断逻辑：" << row.logic << "\n";
    }
}

// Scores one candidate file for one office question of a content root through the pages' own session and
// scorer, and prints the result (rows and totals) as JSON, or with --texts the rows' texts as the score report
// shows them. The session works in a temporary folder that is removed afterwards, so nothing of the content
// root or the student's workspace changes.
int office_score(const std::vector<std::string>& args)
{
    const bool texts = args.size() == 5 && args[4] == "--texts";
    if (args.size() != 4 && !texts) {
        std::cerr << "usage: zedo-cli office-score CONTENT_ROOT SUBJECT QUESTION_ID CANDIDATE_FILE [--texts]\n";
        return 2;
    }
    try {
        const fs::path work = zedo::platform::create_scratch_folder("zedo-office-score-");
        zedo::base::Value result;
        zedo::base::Value record;
        try {
            result = zedo::pages::score_office_candidate(zedo::base::utf8_path(args[0]), args[1], args[2],
                                                         zedo::base::utf8_path(args[3]), work, &record);
        } catch (...) {
            zedo::base::remove_tree_no_follow(work);
            throw;
        }
        zedo::base::remove_tree_no_follow(work);
        if (texts) {
            print_report_texts(zedo::pages::office_report_result(result, record));
            return 0;
        }
        // Written as it is made: a result may hold large answers.
        zedo::base::json::StreamWriter out(std::cout, zedo::base::json::style_named("indented"));
        out.value(result);
        out.finish();
        std::cout << "\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}

const zedo::cli::CommandRegistration
    registration("office-score",
                 "score a candidate file for one office question of a content root (ROOT SUBJECT ID FILE) as JSON, or "
                 "with --texts the score report's texts",
                 office_score);

} // namespace
