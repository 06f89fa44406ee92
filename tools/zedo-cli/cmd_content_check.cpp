// zedo-cli content-check ROOT CODE [--release-map FILE]: validates one subject of a content root the way the
// subject-update store validates a package before it becomes current, and prints what was loaded or why it was
// refused. The release map is FILE, else the root's own subject_release_map.json, else the installed program's.
// It then lints what a student relies on: every network question of subject 35 has its rules, of the matcher
// kinds its blanks have; every office question that can be scored gives its full answer every point and its
// materials none, and every office step names the values its rules check; no two questions of a bank ask the
// same; every sitting has its date; and every program question of subject 66 runs the program from its starter
// file.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "bank_lints.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/value.h"
#include "command.h"
#include "internet_tools/bank_loaders.h"
#include "network/catalog.h"
#include "network/question_texts.h"
#include "network/rule_content.h"
#include "network/rule_table.h"
#include "network_kinds_lint.h"
#include "office_report_words.h"
#include "office_values_lint.h"
#include "pages/office/sessions.h"
#include "platform/data_folders.h"
#include "shell/subject_bank_loaders.h"
#include "shell/subject_content.h"
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace fs = std::filesystem;
using zedo::base::Value;

namespace {

std::size_t count_of(const Value& value, const char* key = nullptr) {
    const Value* list = key != nullptr ? value.get(key) : &value;
    return list != nullptr && list->is_sequence() ? list->items().size() : 0;
}

fs::path release_map_for(const fs::path& root, const std::string& given) {
    if (!given.empty()) {
        return zedo::base::utf8_path(given);
    }
    std::error_code error;
    const fs::path own = root / zedo::base::utf8_path(zedo::shell::RELEASE_MAP_NAME);
    return fs::is_regular_file(own, error) ? own : zedo::shell::release_map_path();
}

void print_banks(const char* label, const Value& banks) {
    std::cout << label << ":";
    if (banks.as_map().empty()) {
        std::cout << " none";
    }
    for (const auto& entry : banks.as_map()) {
        std::cout << " " << entry.key.as_text() << " " << count_of(entry.value);
    }
    std::cout << "\n";
}

void print_resources(const Value& resources) {
    const Value& choice = *resources.get("choice_bank");
    std::cout << "content root: " << resources.get("content_root")->as_text() << "\n";
    std::cout << "choice bank: " << count_of(choice, "choice_questions") << " choice questions";
    for (const char* extra : {"multiple_choice_questions", "comprehensive_fill_questions"}) {
        if (choice.get(extra) != nullptr) {
            std::cout << ", " << count_of(choice, extra) << " " << extra;
        }
    }
    std::cout << "\n";
    print_banks("operation banks", *resources.get("operation_banks"));
    print_banks("chapter banks", *resources.get("chapter_banks"));
}

// Throws the lint's refusal with every offender on a line of its own, when there is any.
void refuse_listed(const std::string& what, const std::vector<std::string>& offenders)
{
    if (offenders.empty())
        return;
    std::string lines;
    for (const std::string& line : offenders)
        lines += "\n  " + line;
    throw zedo::base::ValueError(what + ":" + lines);
}

// What a student relies on in the network subject: every question of the five categories has its rules, adding
// up to the points the catalogue gives it. The texts file is read too, so a broken one is refused here.
void lint_network_questions(const fs::path& root) {
    const auto content = zedo::network::NetworkRuleContent::load_from_content_root(root);
    (void)zedo::network::NetworkQuestionTexts::load_from_content_root(root);
    int checked = 0;
    for (const auto& [page_title, category] :
         std::vector<std::pair<std::string, std::string>>{{"综合题", "IP地址规划设计技术"},
                                                          {"综合题", "路由器及其配置"},
                                                          {"综合题", "DHCP协议"},
                                                          {"综合题", "网络管理技术"},
                                                          {"应用题", "应用题"}}) {
        const zedo::network::CatalogPage page{page_title, "35", ""};
        const std::vector<Value> questions = zedo::network::build_placeholder_questions(page, category);
        for (std::size_t i = 0; i < questions.size(); ++i) {
            const Value& question = questions[i];
            const int number = static_cast<int>(i + 1);
            const auto rules =
                zedo::network::comprehensive_scoring_rules(content, {page_title, "35", question}, number);
            if (rules.empty()) {
                throw zedo::base::ValueError("network question has no scoring rules: " + category + "/" +
                                             std::to_string(number));
            }
            zedo::network::Points total;
            for (const auto& rule : rules) {
                total += rule.maximum();
            }
            if (total.g_text() != zedo::base::member_text(question, "score")) {
                throw zedo::base::ValueError("network question rules do not add up to its points: " + category + "/" +
                                             std::to_string(number));
            }
            ++checked;
        }
    }
    std::cout << "network questions: " << checked << " with scoring rules\n";
    std::ifstream file(root / zedo::base::utf8_path(zedo::network::RULE_CONTENT_FILE), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    refuse_listed("network rules are not of the kinds their blanks have",
                  zedo::cli::network_kind_faults(zedo::base::json::parse(text)));
    std::cout << "network rules: every written rule of its blank's kind, points and variant\n";
}

// What a student relies on in an office subject: every question that can be scored gives its full answer every
// point and its materials none, through the same sessions and scorers as the pages. A question without rules
// (nothing to earn, or a scorer that has no rules to run) is left to the pages' "cannot be scored yet".
void lint_office_questions(const std::string& code, const Value& resources) {
    zedo::cli::OfficeReportWords words;
    const fs::path root = zedo::base::utf8_path(resources.get("content_root")->as_text());
    const Value* banks = resources.get("operation_banks");
    const fs::path scratch = zedo::platform::create_scratch_folder("zedo-content-check-");
    int scored = 0;
    int work = 0;
    // Each snapshot is scored by a fresh session of the record in a folder of its own, as a page would: the full
    // answer as the page's full-score action installs it, the materials as extracting them leaves them.
    const auto session = [&](const std::string& bank, const Value& record) {
        return zedo::pages::make_office_session(zedo::pages::office_session_kind(code, bank),
                                                scratch / zedo::base::utf8_path(std::to_string(++work)), record, root);
    };
    const auto units = [](const Value& result, const char* key) {
        const Value* value = result.get(key);
        if (value == nullptr) {
            return 0.0;
        }
        return value->is_int() ? static_cast<double>(value->as_int64()) : value->is_float() ? value->as_float() : 0.0;
    };
    try {
        for (const char* bank : {"word", "spreadsheet", "presentation"}) {
            const Value* records = banks != nullptr ? banks->get(bank) : nullptr;
            for (const Value& record : records != nullptr && records->is_sequence() ? records->items() : Value::Items{}) {
                const std::string id = zedo::base::member_text(record, "id");
                Value full;
                try {
                    auto answered = session(bank, record);
                    answered->apply_full_score_answer();
                    full = answered->score();
                } catch (const std::exception& error) {
                    const std::string what = error.what();
                    if (what.find("rules must contain at least one scoring rule") != std::string::npos ||
                        what.find("scoring_rules must be non-empty") != std::string::npos ||
                        what.find("自动评分规则尚未配置") != std::string::npos) {
                        continue;
                    }
                    throw zedo::base::ValueError("office question cannot score its full answer: " + id + ": " + what);
                }
                if (units(full, "max_units") <= 0) {
                    continue;
                }
                if (units(full, "earned_units") != units(full, "max_units")) {
                    throw zedo::base::ValueError("office question's full answer does not score full: " + id);
                }
                words.check(std::string(bank) + " " + id + " full", full, record);
                auto fresh = session(bank, record);
                fresh->extract_resources();
                std::error_code error;
                if (fs::is_regular_file(fs::symlink_status(fresh->candidate_file_path(), error)) &&
                    units(fresh->score(), "earned_units") != 0) {
                    throw zedo::base::ValueError("office question's materials already earn points: " + id);
                }
                ++scored;
            }
        }
    } catch (...) {
        zedo::base::remove_tree_no_follow(scratch);
        throw;
    }
    zedo::base::remove_tree_no_follow(scratch);
    std::cout << "office questions: " << scored << " scored, full answers full and materials zero\n";
    zedo::cli::refuse_report_faults(words);
}

// What a student works from in an office subject: every step has a text of its own, and every value its rules
// check is named by that text or the question's prompt. All offenders are listed, one a line.
void lint_office_values(const Value& resources)
{
    const auto unnamed = zedo::cli::unnamed_office_values(resources);
    if (unnamed.empty()) {
        std::cout << "office steps: every checked value is named by its step or prompt\n";
        return;
    }
    std::string lines;
    for (const auto& item : unnamed) {
        lines += "\n  " + item.question + (item.step.empty() ? "" : " step " + item.step) + ": " + item.missing;
    }
    throw zedo::base::ValueError("office step texts do not name the values their rules check:" + lines);
}

int run(const std::vector<std::string>& args) {
    std::string release_map_arg;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--release-map" && i + 1 < args.size()) {
            release_map_arg = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        std::cerr << "usage: zedo-cli content-check ROOT CODE [--release-map FILE]\n";
        return 2;
    }
    const fs::path root = fs::absolute(zedo::base::utf8_path(positional[0])).lexically_normal();
    const std::string& code = positional[1];
    // The same loaders as the application's: the banks of the folders above the shell join the table.
    zedo::internet_tools::register_bank_loaders(zedo::shell::bank_loader_table());
    zedo::shell::bank_loader_table().register_loader("wps_spreadsheet", [](const zedo::shell::BankLoadRequest& request) {
        return zedo::wps_spreadsheet_scoring::load_wps_spreadsheet_bank(request.content_root / zedo::base::utf8_path(request.file));
    });
    try {
        const fs::path map_path = release_map_for(root, release_map_arg);
        std::cout << "release map: " << zedo::base::path_utf8(map_path) << "\n";
        const Value release_map = zedo::shell::load_subject_release_map(map_path);
        const Value* declaration = release_map.get("subjects")->get(code);
        const Value entrypoints = declaration != nullptr ? *declaration->get("entrypoints") : Value::map();
        const Value resources = zedo::shell::validate_subject_package(code, root, entrypoints, release_map);
        print_resources(resources);
        if (code == "35") {
            lint_network_questions(root);
        }
        lint_office_questions(code, resources);
        lint_office_values(resources);
        refuse_listed("questions of one bank ask the same", zedo::cli::repeated_instructions(resources));
        refuse_listed("sittings without a date", zedo::cli::undated_sittings(resources));
        std::cout << "banks: every question asks its own, every sitting has its date\n";
        if (code == "66") {
            refuse_listed("program questions not scored by running the program from their starter",
                          zedo::cli::python_program_faults(resources));
            std::cout << "program questions: every one runs the program from its starter file\n";
        }
    } catch (const std::exception& error) {
        std::cout << "content-check: subject " << code << " REFUSED: " << error.what() << "\n";
        return 1;
    }
    std::cout << "content-check: subject " << code << " valid\n";
    return 0;
}

const zedo::cli::CommandRegistration registration("content-check",
                                                  "validate one subject of a content root as an update package",
                                                  run);

} // namespace
