/*
 * Checks a parsed presentation bank from the outside in and throws a ValueError at the first rule
 * it breaks. The top-level schema comes first, then the clause contract is chosen, then the
 * questions are taken in order, with headers, folders, practice steps, totals and scoring rules.
 * One BankContext travels through these calls: it gathers the declared files and holds the
 * contract that the scoring rules are checked against. The comparison of the asset tree with the
 * declared files therefore has to come last. Loading from disk is a thin layer that parses the
 * JSON and runs the same validation with an asset root set.
 */
#include "wps_presentation_scoring/bank/question_bank.h"
#include "base/paths.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/data_folders.h"
#include "wps_presentation_scoring/bank/bank_files.h"
#include "wps_presentation_scoring/bank/bank_rules.h"
#include "wps_presentation_scoring/model/node.h"
#include "wps_presentation_scoring/rules/result.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_presentation_scoring {

namespace fs = std::filesystem;

using bank::half_units;
using bank::Step;

namespace {

// Marked noreturn, so code after a failed check can rely on the condition it tested, such as a
// value being a list.
[[noreturn]] void refuse(const std::string& message) { throw base::ValueError(message); }

// Pads with leading zeros up to `width`: 7 at width 3 gives "007". A number already wider is left
// whole, and the max with 0 keeps a negative count from turning into a huge size_t.
std::string padded(std::int64_t number, int width)
{
    std::string text = std::to_string(number);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

// Holds only for a map with exactly these keys. The equal size rules out extra keys and the
// lookups rule out missing ones, so `keys` must not repeat a name. Callers rely on this before
// they use at() or dereference get().
bool has_keys(const base::Value& value, std::initializer_list<std::string_view> keys)
{
    if (!value.is_map() || value.as_map().size() != keys.size()) {
        return false;
    }
    return std::all_of(keys.begin(), keys.end(), [&](auto key) { return value.as_map().contains(key); });
}

// A null pointer, a value that is not text and text of white space alone all count as blank.
bool non_blank(const base::Value* value)
{
    return value != nullptr && value->is_text() && !base::strip(value->as_text()).empty();
}

// Walks the whole value recursively, with different tests for keys and for text. Map keys are
// refused when they contain one of the words anywhere, so "Screenshot_Path" fails; text values are
// searched only for the path markers, so a prompt may use the word "capture".
void developer_screen(const base::Value& value)
{
    if (value.is_map()) {
        for (const auto& entry : value.as_map()) {
            if (entry.key.is_text()) {
                const std::string key = base::casefold(entry.key.as_text());
                for (const auto word : {"evidence", "screenshot", "capture", "temporary", "command"}) {
                    if (key.find(word) != std::string::npos) {
                        refuse("formal bank cannot contain developer evidence fields");
                    }
                }
            }
            developer_screen(entry.value);
        }
    } else if (value.is_sequence()) {
        for (const auto& item : value.items()) {
            developer_screen(item);
        }
    } else if (value.is_text()) {
        std::string text = value.as_text();
        // Both separators and letter case are levelled before the search, so
        // "Docs\Source_Ledgers\a" is found as "docs/source_ledgers/a".
        std::replace(text.begin(), text.end(), '\\', '/');
        text = base::casefold(text);
        for (const auto marker : {"evidence/", ".capture-tmp", "docs/source_ledgers/"}) {
            if (text.find(marker) != std::string::npos) {
                refuse("formal bank cannot contain developer runtime references");
            }
        }
    }
}

// State shared by the checks of one bank. It is built afresh for each validation, so declarations
// from one bank don't reach the next.
struct BankContext {
    bank::Declared declared;
    // Empty when only the structure is validated; the closure check is then skipped.
    std::optional<fs::path> root;
    ClauseContract contract;
};

// Reads the folder and list fields with at(), so the key set of `question` must have been checked
// before. It serves whole questions and single practice steps alike, since both pair a folder key
// with a list key.
std::vector<std::string> files_of(const base::Value& question, const char* folder, const char* list,
                                  const std::string& id, BankContext& context)
{
    return bank::file_list(question.as_map().at(folder), question.as_map().at(list), id, context.declared, context.root);
}

bool lists(const std::vector<std::string>& paths, const std::string& name)
{
    return std::find(paths.begin(), paths.end(), name) != paths.end();
}

// Checks the steps in list order and returns them for the scoring rules. Position decides
// identity: the third step of question 7 must have id "Q007-S03", ordinal 3 and the folders
// "assets/wps_presentation/Q007/step_materials/S03" and ".../step_answers/S03". Moving or
// inserting a step therefore means renumbering those after it.
std::vector<Step> practice_steps(const base::Value& question, const std::string& id, const std::string& number,
                                 const std::string& candidate, BankContext& context)
{
    const base::Value& steps = question.as_map().at("practice_steps");
    if (!steps.is_list() || steps.items().empty()) {
        refuse("question " + id + " practice steps are required");
    }
    std::vector<Step> result;
    double total = 0;
    for (std::size_t i = 0; i < steps.items().size(); ++i) {
        const base::Value& step = steps.items()[i];
        // The exact key set makes the unguarded get() dereferences below valid.
        if (!has_keys(step, {"id", "ordinal", "label", "score_units", "step_materials_dir", "material_files",
                             "step_answers_dir", "answer_files"})) {
            refuse("question " + id + " practice step schema is invalid");
        }
        const std::string code = base::concat("S", padded(static_cast<std::int64_t>(i + 1), 2));
        if (!text_is(*step.get("id"), "Q" + number + "-" + code)) {
            refuse("question " + id + " must use stable practice step ids");
        }
        if (!step.get("ordinal")->is_int()) {
            refuse("practice step ordinal must be an integer");
        }
        if (step.get("ordinal")->as_int() != static_cast<long>(i + 1)) {
            refuse("question " + id + " practice step ordinals must be continuous");
        }
        if (!non_blank(step.get("label"))) {
            refuse("question " + id + " practice step label is required");
        }
        const double units = half_units(step.get("score_units"), "practice step score", true);
        const std::string prefix = "assets/wps_presentation/Q" + number;
        if (!text_is(*step.get("step_materials_dir"), prefix + "/step_materials/" + code)) {
            refuse("question " + id + " step materials directory is invalid");
        }
        if (!text_is(*step.get("step_answers_dir"), prefix + "/step_answers/" + code)) {
            refuse("question " + id + " step answers directory is invalid");
        }
        const auto before = files_of(step, "step_materials_dir", "material_files", id, context);
        const auto after = files_of(step, "step_answers_dir", "answer_files", id, context);
        // The candidate file has to be in both lists, because a step is described by the same
        // presentation before and after the work.
        if (!lists(before, candidate) || !lists(after, candidate)) {
            refuse("question " + id + " candidate presentation is missing from practice assets");
        }
        total += units;
        result.push_back({step.get("id")->as_text(), static_cast<std::int64_t>(i + 1), step.get("label")->as_text(), units});
    }
    // The step scores must add up to exactly the question's full score; steps of 67, 20, 30 and 33
    // units pass, for example. The comparison has no tolerance, which suits whole and half units
    // because a double holds them exactly.
    if (total != 150) {
        refuse("question " + id + " practice step scores must total 150 units");
    }
    return result;
}

// Needs the number of steps already validated, since both lists carry one total per step. A
// question with four steps must have four material totals and four answer totals, each from 0 to
// 150. Their order and their agreement with the step scores are not compared here.
void reference_totals(const base::Value& question, const std::string& id, std::size_t steps)
{
    const base::Value& totals = question.as_map().at("reference_totals");
    if (!has_keys(totals, {"materials", "answers", "full_answer"})) {
        refuse("question " + id + " reference totals schema is invalid");
    }
    for (const auto key : {"materials", "answers"}) {
        const base::Value& list = totals.as_map().at(key);
        if (!list.is_list() || list.items().size() != steps) {
            refuse("question " + id + " reference " + key + " totals are incomplete");
        }
        for (const auto& total : list.items()) {
            const double units = half_units(&total, "reference total");
            if (units < 0 || units > 150) {
                refuse("question " + id + " reference total is outside its range");
            }
        }
    }
    if (half_units(totals.get("full_answer"), "full-answer reference total") != 150) {
        refuse("question " + id + " full-answer reference total must be 150");
    }
}

// Checks the exact key set first, which lets the later functions read the question with at(). `id`
// is an output: it is filled once the text has matched the pattern, and later messages quote it.
void question_header(const base::Value& question, std::size_t position, std::string& id)
{
    if (!has_keys(question, {"id", "ordinal", "source_internal_id", "source_session", "prompt", "score_units",
                             "knowledge_points", "candidate_presentation", "materials_dir", "material_files",
                             "full_answer_dir", "full_answer_files", "practice_steps", "reference_totals",
                             "scoring_rules"})) {
        refuse("question schema is invalid");
    }
    const base::Map& map = question.as_map();
    if (!map.at("ordinal").is_int()) {
        refuse("question ordinal must be an integer");
    }
    // `position` counts from 1, so the list order of the questions must equal their ordinals, with
    // no gaps.
    if (map.at("ordinal").as_int() != static_cast<long>(position)) {
        refuse("WPS presentation ordinals must be 1 through the bank length");
    }
    // Static, so the expression is compiled once and not again for each question. regex_match must
    // cover the whole text, which rules out anything before or after the id.
    static const std::regex pattern("WPSPRESENT-Q[0-9]{3}");
    if (!map.at("id").is_text() || !std::regex_match(map.at("id").as_text(), pattern)) {
        refuse("question id must be an ASCII stable presentation id");
    }
    id = map.at("id").as_text();
    // The pattern alone would accept any three digits; this ties them to the place in the list, so
    // the second question must be "WPSPRESENT-Q002".
    if (id != "WPSPRESENT-Q" + padded(static_cast<std::int64_t>(position), 3)) {
        refuse("question id must match its ordinal");
    }
    if (!map.at("source_internal_id").is_int()) {
        refuse("source internal id must be an integer");
    }
    if (map.at("source_internal_id").as_int() < 1) {
        refuse("source internal id is outside its range");
    }
    if (!non_blank(map.find("prompt"))) {
        refuse("question " + id + " prompt is required");
    }
    if (!non_blank(map.find("source_session"))) {
        refuse("question " + id + " source session is required");
    }
    if (half_units(map.find("score_units"), "question score") != 150) {
        refuse("question " + id + " must total 150 units");
    }
}

// An empty list is accepted, unlike the practice steps.
void knowledge_points(const base::Value& question, const std::string& id)
{
    const base::Value& points = question.as_map().at("knowledge_points");
    if (!points.is_list()) {
        refuse("question " + id + " knowledge points must be a list");
    }
    for (const auto& point : points.items()) {
        if (!has_keys(point, {"label", "score_units"})) {
            refuse("question " + id + " knowledge point is invalid");
        }
        if (!non_blank(point.get("label"))) {
            refuse("question " + id + " knowledge point label is required");
        }
        // The result is dropped: the call is made for its check alone, and the knowledge point
        // scores are not summed or compared with the 150 units.
        half_units(point.get("score_units"), "knowledge point score");
    }
}

// The header check has to run first, because it proves the keys that the other checks read and
// supplies the id for their messages.
void validate_question(const base::Value& question, std::size_t position, BankContext& context)
{
    std::string id;
    question_header(question, position, id);
    knowledge_points(question, id);
    const std::string number = padded(static_cast<std::int64_t>(position), 3);
    const base::Map& map = question.as_map();
    if (!text_is(map.at("materials_dir"), "assets/wps_presentation/Q" + number + "/materials")) {
        refuse("question " + id + " materials directory is invalid");
    }
    if (!text_is(map.at("full_answer_dir"), "assets/wps_presentation/Q" + number + "/full_answer")) {
        refuse("question " + id + " full-answer directory is invalid");
    }
    const base::Value& candidate = map.at("candidate_presentation");
    bank::check_relative_path(candidate);
    const std::string& name = candidate.as_text();
    // The length test comes before substr, which would throw on a name shorter than five
    // characters. Six is the minimum because ".pptx" alone has no stem, so "a.pptx" is the
    // shortest name accepted. The suffix must be in lower case.
    if (name.find('/') != std::string::npos || name.size() < 6 || name.substr(name.size() - 5) != ".pptx") {
        refuse("question " + id + " candidate presentation must be an exact .pptx filename");
    }
    const auto materials = files_of(question, "materials_dir", "material_files", id, context);
    const auto answers = files_of(question, "full_answer_dir", "full_answer_files", id, context);
    if (!lists(materials, name) || !lists(answers, name)) {
        refuse("question " + id + " candidate presentation is missing from declared assets");
    }
    // The returned steps feed both calls below: their count sizes the reference totals, and the
    // scoring rules are checked against the steps themselves.
    const auto steps = practice_steps(question, id, number, name, context);
    reference_totals(question, id, steps.size());
    bank::scoring_rules(question, id, number, steps, context.contract);
}

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as present.
bool exists_at_all(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Decides which clause contract the questions are judged by. A bank with an approved legacy
// contract uses it only when neither runtime file is there; if even one of the two exists, the
// runtime contract is loaded with the given pin.
void choose_contract(const base::Value& bank, const PresentationBankOptions& options, BankContext& context)
{
    // A contract is needed even when no asset root was given, so the default root supplies it in
    // that case.
    const fs::path root =
        platform::real_root(options.asset_root ? *options.asset_root : wps_spreadsheet_scoring::default_asset_root());
    fs::path contract_file = root / fs::u8path(std::string(RUNTIME_CONTRACT_RELATIVE));
    fs::path attributes_file = root / fs::u8path(std::string(RUNTIME_ATTRIBUTES_RELATIVE));
    if (options.asset_root) {
        contract_file = bank::asset_path(root, std::string(RUNTIME_CONTRACT_RELATIVE));
        attributes_file = bank::asset_path(root, std::string(RUNTIME_ATTRIBUTES_RELATIVE));
    }
    auto legacy = approved_legacy_clause_contract(bank);
    if (legacy && !exists_at_all(contract_file) && !exists_at_all(attributes_file)) {
        context.contract = std::move(*legacy);
        return;
    }
    context.contract = load_runtime_clause_contract(root, options.contract_pin);
    // Both contract files lie under the asset root but belong to no question. Without these two
    // declarations the closure check would meet them as undeclared files.
    context.declared.file(std::string(RUNTIME_CONTRACT_RELATIVE));
    context.declared.file(std::string(RUNTIME_ATTRIBUTES_RELATIVE));
}

} // namespace

// The returned reference points into `bank`, so the caller must keep that value alive while using
// it.
const base::Value& validate_wps_presentation_bank(const base::Value& bank, const PresentationBankOptions& options)
{
    if (!bank.is_map()) {
        refuse("WPS presentation bank must be an object");
    }
    // Runs before the schema checks so that it also covers fields the schema doesn't know, and
    // reports those with its own message.
    developer_screen(bank);
    if (!has_keys(bank, {"schema_version", "subject_code", "questions"})) {
        refuse("WPS presentation bank schema is invalid");
    }
    const base::Map& map = bank.as_map();
    if (!map.at("schema_version").is_int()) {
        refuse("bank schema version must be an integer");
    }
    if (map.at("schema_version").as_int() != 1) {
        refuse("WPS presentation bank schema_version must be 1");
    }
    if (!text_is(map.at("subject_code"), "wps_presentation")) {
        refuse("WPS presentation bank subject_code is invalid");
    }
    const base::Value& questions = map.at("questions");
    if (!questions.is_list() || questions.items().size() < 19 || questions.items().size() > 20) {
        refuse("WPS presentation bank must contain 19 or 20 questions");
    }
    BankContext context;
    if (options.asset_root) {
        // The root is resolved once: links above it are the user's own, links from it down are refused.
        context.root = platform::real_root(*options.asset_root);
    }
    // Must come before the loop, since each question's scoring rules are checked against the
    // contract stored here.
    choose_contract(bank, options, context);
    std::set<std::string> source_ids;
    for (std::size_t i = 0; i < questions.items().size(); ++i) {
        validate_question(questions.items()[i], i + 1, context);
        // Inserted after the question has passed, when the id is known to be an integer. The
        // decimal text serves as the key, so ids of any size compare without being narrowed.
        if (!source_ids.insert(questions.items()[i].as_map().at("source_internal_id").as_int().get_str()).second) {
            refuse("WPS presentation source internal ids must be unique");
        }
    }
    // Only now has each question added its files; an earlier comparison would report files of
    // later questions as undeclared.
    if (context.root) {
        bank::check_closure(*context.root, context.declared);
    }
    return questions;
}

base::Value load_wps_presentation_bank(const std::optional<fs::path>& asset_root, const ClauseContractPin& contract_pin)
{
    const fs::path root = fs::absolute(asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root());
    // Opened in binary mode so that the parser gets the bytes as stored, without newline
    // translation.
    std::ifstream in(base::content_path(root, WPS_PRESENTATION_BANK_FILE), std::ios::binary);
    if (!in) {
        throw base::FileSystemError("cannot open " + std::string(WPS_PRESENTATION_BANK_FILE), base::path_utf8(root));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const base::Value bank = base::json::parse(text);
    // The root is passed on explicitly even when it is the default, so loading includes the file
    // checks. The result is returned by value because the validated reference points into the
    // local `bank`.
    return validate_wps_presentation_bank(bank, {root, contract_pin});
}

} // namespace zedo::wps_presentation_scoring
