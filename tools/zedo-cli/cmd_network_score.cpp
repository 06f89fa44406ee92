/*
 * Scores a list of typed answers against the rules of one network question and prints the report
 * as JSON. The rule content comes from the content root, the question is found by its id with the
 * help of the catalogue's network bank, and the answers are checked to be texts before scoring.
 * Any standard exception on the way ends as one line on standard error and status 1, so standard
 * output carries no error text.
 */
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/errors.h"
#include "base/paths.h"
#include "base/json.h"
#include "command.h"
#include "network/answer_report.h"
#include "network/rule_content.h"

namespace {

namespace json = zedo::base::json;
using zedo::base::Value;

constexpr const char* kUsage =
    "usage: zedo-cli network-score CONTENT_ROOT QUESTION_ID ANSWERS.json\n\n"
    "Scores the blank answers of one network question with the rule table of CONTENT_ROOT, as the fill-in page\n"
    "does, and prints per blank the verdict and the points, and the total, as JSON. QUESTION_ID is\n"
    "CATEGORY/NUMBER (for example \"IP地址规划设计技术/3\" or \"应用题/5\") or the internal id the page shows;\n"
    "ANSWERS.json is a JSON list of the blank texts in blank order, given as a file or, when the argument starts\n"
    "with \"[\", as the list itself.\n";

// Throws when the file cannot be opened, and parse errors pass through too; run turns both into
// its error line.
Value read_json(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw zedo::base::FileSystemError("cannot open", zedo::base::path_utf8(path));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

/// The subject's network bank of the content root's catalogue, or null when it has none.
Value network_bank(const std::filesystem::path& root)
{
    const std::filesystem::path catalog = root / "subject_catalog.json";
    if (!std::filesystem::exists(catalog)) {
        return Value();
    }
    const Value value = read_json(catalog);
    // The pointer leads into the local value, so the bank is copied on return. A catalogue that is
    // not a map, or lacks the key, gives the same null as a missing file, while a broken one
    // throws.
    const Value* bank = value.is_map() ? value.as_map().find("network_question_bank") : nullptr;
    return bank != nullptr ? *bank : Value();
}

int run(const std::vector<std::string>& args)
{
    // Tested before the argument count, because a lone "--help" would otherwise fail the test for
    // three arguments.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() != 3) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        const std::filesystem::path root(zedo::base::utf8_path(args[0]));
        const zedo::network::NetworkRuleContent content =
            zedo::network::NetworkRuleContent::load_from_content_root(root);
        const zedo::network::RuleQuestionContext question =
            zedo::network::find_network_question(args[1], network_bank(root));
        // Only the first character decides: ["a","b"] is parsed as the list itself, anything else
        // is opened as a file. A list with a space before the bracket would be taken for a path.
        const Value answers =
            args[2].starts_with("[") ? json::parse(args[2]) : read_json(zedo::base::utf8_path(args[2]));
        if (!answers.is_list()) {
            throw zedo::base::ValueError("ANSWERS.json must be a JSON list of texts");
        }
        std::vector<std::string> texts;
        // Order matters, as the position in the list tells which blank a text belongs to. A number
        // is refused rather than converted, so 24 has to be written "24", and a blank left open
        // needs an empty text to hold its place.
        for (const Value& answer : answers.items()) {
            if (!answer.is_text()) {
                throw zedo::base::ValueError("ANSWERS.json must be a JSON list of texts");
            }
            texts.push_back(answer.as_text());
        }
        std::cout << json::dumps_sorted_unicode(zedo::network::network_score_report(content, question, texts)) << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "zedo-cli network-score: " << error.what() << "\n";
        return 1;
    }
}

const zedo::cli::CommandRegistration registration("network-score",
                                                  "score the blank answers of a network question as JSON", run);

} // namespace
