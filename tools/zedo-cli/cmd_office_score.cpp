#include <iostream>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_stream.h"
#include "base/paths.h"
#include "command.h"
#include "pages/office_sessions.h"
#include "platform/data_folders.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Scores one candidate file for one office question of a content root through the pages' own session and
// scorer, and prints the result (rows and totals) as JSON. The session works in a temporary folder that is
// removed afterwards, so nothing of the content root or the student's workspace changes.
int office_score(const std::vector<std::string>& args)
{
    if (args.size() != 4) {
        std::cerr << "usage: zedo-cli office-score CONTENT_ROOT SUBJECT QUESTION_ID CANDIDATE_FILE\n";
        return 2;
    }
    try {
        const fs::path work = zedo::platform::create_scratch_folder("zedo-office-score-");
        zedo::base::Value result;
        try {
            result = zedo::pages::score_office_candidate(zedo::base::utf8_path(args[0]), args[1], args[2],
                                                         zedo::base::utf8_path(args[3]), work);
        } catch (...) {
            zedo::base::remove_tree_no_follow(work);
            throw;
        }
        zedo::base::remove_tree_no_follow(work);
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
                 "score a candidate file for one office question of a content root (ROOT SUBJECT ID FILE) as JSON",
                 office_score);

} // namespace
