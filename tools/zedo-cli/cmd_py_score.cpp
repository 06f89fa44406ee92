/*
 * Turns command-line arguments into one scoring run and prints the scorer's result as JSON. The
 * arguments are split into positional paths and an optional interpreter, the rules file is parsed
 * and wrapped in a question record, and the scorer gets that record with the candidate folder. The
 * exit status is 0 for a printed result or the help text, 1 when reading, parsing or scoring
 * throws, and 2 when there are not two positional arguments.
 */
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "command.h"
#include "subjects/python/operation_scorer.h"

namespace {

namespace json = zedo::base::json;
using zedo::base::Value;

constexpr const char* kUsage = "usage: zedo-cli py-score SCORING_JSON CANDIDATE_DIR [--python PATH]\n\n"
                               "Scores the candidate folder against the scoring points of SCORING_JSON with the\n"
                               "operation scorer and prints the result as JSON. Without --python the student's\n"
                               "Python 3.5 interpreter is looked for as the scorer does; with it PATH is used\n"
                               "without a version probe.\n";

Value read_json(const std::string& path)
{
    // Binary mode hands the parser the file's bytes unchanged; a text-mode stream on Windows would
    // translate line ends.
    std::ifstream in(zedo::base::utf8_path(path), std::ios::binary);
    if (!in) {
        throw zedo::base::FileSystemError("cannot open", path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

int run(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::optional<zedo::subjects::PythonCommand> python;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // The path is consumed by ++i, so it is not counted as positional, and a repeated --python
        // keeps the last path. A --python at the very end has no path to take and becomes
        // positional: "rules.json folder --python" gives three and ends in the usage text.
        if (args[i] == "--python" && i + 1 < args.size()) {
            python = zedo::subjects::PythonCommand{args[++i]};
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        // The rules travel inside the question record, as a frozen paper question carries them.
        Value question(zedo::base::Map{{"scoring_config", read_json(positional[0])}});
        zedo::subjects::PythonOperationScorer scorer(std::nullopt, python);
        zedo::subjects::PythonScoringResult result = scorer.score(question, zedo::base::utf8_path(positional[1]));
        std::cout << json::dumps_sorted_unicode(result.to_value()) << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "zedo-cli py-score: " << error.what() << "\n";
        return 1;
    }
}

const zedo::cli::CommandRegistration registration("py-score", "score a Python candidate folder against scoring.json",
                                                  run);

} // namespace
