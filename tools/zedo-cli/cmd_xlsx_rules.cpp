#include <iostream>

#include "base/file_read.h"
#include "base/json.h"
#include "base/json_stream.h"
#include "base/paths.h"
#include "command.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/rules/rules.h"

namespace {

using zedo::base::Value;
namespace scoring = zedo::wps_spreadsheet_scoring;

// Rule files are small; this bounds what a mistaken argument can make the command read.
constexpr std::size_t MAX_RULES_FILE_BYTES = 16 * 1024 * 1024;

Value outcome(const scoring::WorkbookModel& model, const Value& rule)
{
    try {
        const Value row = scoring::evaluate_rule(model, rule);
        zedo::base::Map entry;
        for (const char* key : {"rule_id", "status", "earned_units", "max_units", "candidate_answer"}) {
            entry.set(key, *row.get(key));
        }
        return entry;
    } catch (const scoring::RuleConfigurationError& error) {
        const Value* id = rule.get("id");
        return zedo::base::Map{{"rule_id", id != nullptr ? *id : Value()}, {"error", error.what()}};
    }
}

// Evaluates each rule of a JSON list on the workbook's model and prints one entry per rule as JSON.
int run(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: zedo-cli xlsx-rules RULES.json WORKBOOK.xlsx\n";
        return 2;
    }
    const Value rules =
        zedo::base::json::parse(zedo::base::read_file_limited(zedo::base::utf8_path(args[0]), MAX_RULES_FILE_BYTES));
    if (!rules.is_list()) {
        std::cerr << "rules file must hold a JSON list of rules\n";
        return 2;
    }
    try {
        const scoring::XlsxPackage package(zedo::base::utf8_path(args[1]));
        Value::Items entries;
        for (const Value& rule : rules.items()) {
            entries.push_back(outcome(package.model(), rule));
        }
        zedo::base::json::WriteStyle style;
        style.ensure_ascii = false;
        // Written as it is made: an answer may hold a large range of cells.
        zedo::base::json::StreamWriter out(std::cout, style);
        out.value(Value::list(std::move(entries)));
        out.finish();
        std::cout << "\n";
        return 0;
    } catch (const scoring::XlsxPackageError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}

const zedo::cli::CommandRegistration
    registration("xlsx-rules", "evaluate a JSON list of spreadsheet rules on an .xlsx file and print one row per rule",
                 run);

} // namespace
