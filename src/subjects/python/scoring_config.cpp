/*
 * Finds a question's scoring rules, loads them and checks that they can be scored.
 * load_scoring_config merges the record with its payload, prefers an embedded configuration, else
 * reads the file that scope and folder name lead to, and runs check_points on either. The practice
 * functions look at the record without its payload, report a missing file as nothing and leave the
 * structure unchecked. Both routes build their path through rules_file and so share its fallback
 * from the scoped to the unscoped folder.
 */
#include "subjects/python/scoring_config.h"
#include "base/paths.h"

#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "subjects/json_file.h"
#include "subjects/python/scoring_detail.h"
#include "subjects/python/scoring_rules.h"

#include <cmath>
#include <map>

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

// Decides which values count as absent in first_non_empty_text. The number 0 and an empty list or
// map are falsy, but the text "0" is not, since only the length of a text matters.
bool is_falsy(const Value& value)
{
    switch (value.kind()) {
    case base::Kind::Null:
        return true;
    case base::Kind::Bool:
        return !value.as_bool();
    case base::Kind::Int:
        return value.as_int() == 0;
    case base::Kind::Float:
        return value.as_float() == 0.0;
    case base::Kind::Text:
        return value.as_text().empty();
    default:
        return value.is_collection() && value.size() == 0;
    }
}

// Maps question type names to rules folder names. The values must stay equal to the names in
// is_scope_name, which question_scope accepts without a lookup.
const std::map<std::string, std::string>& scope_table()
{
    static const std::map<std::string, std::string> table = {{"基本操作题", "basic_operation"},
                                                             {"简单应用题", "simple_application"},
                                                             {"综合应用题", "comprehensive_application"}};
    return table;
}

bool is_scope_name(const std::string& name)
{
    return name == "basic_operation" || name == "simple_application" || name == "comprehensive_application";
}

std::string tags_category(const Value& view)
{
    const Value* tags = view.get("tags");
    return tags != nullptr && tags->is_map() ? first_non_empty_text(*tags, {"category"}) : "";
}

// The category from the tags goes first, then section_code or category of the view. A category
// that is already a folder name wins over the question type; otherwise the type is looked up in
// the table, then the category. An empty result makes rules_file skip the scoped folder.
std::string question_scope(const Value& view)
{
    std::string category = tags_category(view);
    if (category.empty()) {
        category = first_non_empty_text(view, {"section_code", "category"});
    }
    if (is_scope_name(category)) {
        return category;
    }
    std::string kind = first_non_empty_text(view, {"question_type", "type"});
    for (const std::string& key : {kind, category}) {
        auto found = scope_table().find(key);
        if (found != scope_table().end()) {
            return found->second;
        }
    }
    return {};
}

std::filesystem::path rules_file(const std::filesystem::path& rules_root, const std::string& scope,
                                 const std::string& folder)
{
    if (!scope.empty()) {
        std::filesystem::path scoped = rules_root / base::utf8_path(scope) / base::utf8_path(folder) / "scoring.json";
        if (is_regular(scoped)) {
            return scoped;
        }
    }
    // This path is returned without a test for existence, so a missing file shows up only when the
    // caller loads it.
    return rules_root / base::utf8_path(folder) / "scoring.json";
}

void check_points(const Value& config)
{
    const Value* points = config.get("points");
    if (!config.is_map() || points == nullptr || !points->is_list() || points->items().empty()) {
        throw base::ValueError("评分配置缺少有效评分点");
    }
    double total = 0;
    for (const Value& point : points->items()) {
        if (!point.is_map()) {
            throw base::ValueError("评分点配置无效");
        }
        // The result is dropped: the call is made so that faulty branch scores raise here, before
        // any point is evaluated.
        if (point.get("alternative_score_mode") != nullptr) {
            resolve_alternative_scores(point, point.get("alternatives") ? *point.get("alternatives") : Value());
        }
        // An absent score gives 0 and is accepted, so single points may be worth nothing. Scores
        // of 2, "3" and none add up to 5, while a list of points without scores stops at the total
        // check below.
        std::optional<double> score = point_score_number(point.get("score"));
        if (!score) {
            throw base::ValueError("评分点分值无效");
        }
        total += *score;
    }
    if (!(total > 0)) {
        throw base::ValueError("评分配置满分必须大于0");
    }
}

} // namespace

Value question_view(const Value& question)
{
    if (!question.is_map()) {
        return Value(base::Map{});
    }
    const Value* payload = question.get("payload");
    Value view = payload != nullptr && payload->is_map() ? *payload : Value(base::Map{});
    for (const base::MapEntry& item : question.as_map()) {
        // Top-level keys replace payload keys even when their value is null. A payload {id: 5,
        // type: "x"} under a record with id 7 gives id 7 and type "x".
        view.as_map().set(item.key, item.value);
    }
    return view;
}

std::string first_non_empty_text(const Value& view, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const Value* value = view.get(key);
        // Emptiness is tested before trimming, so a text of spaces alone ends the search and comes
        // back empty; later keys are not tried.
        if (value != nullptr && !is_falsy(*value)) {
            return base::strip(scoring_text(*value));
        }
    }
    return {};
}

// Works by code point, so a multi-byte character that is not kept becomes one "_" rather than
// several. "../a b" turns into ".._a_b" and is trimmed to "a_b"; ".." leaves nothing and becomes
// "question". Different identities can therefore share a folder name.
std::string safe_question_folder(std::string_view identity)
{
    std::string folder;
    std::size_t pos = 0;
    while (pos < identity.size()) {
        std::size_t start = pos;
        char32_t cp = base::next_code_point(identity, pos);
        const bool kept = base::is_alnum(cp) || cp == U'-' || cp == U'_' || cp == U'.';
        folder += kept ? std::string(identity.substr(start, pos - start)) : "_";
    }
    folder = base::strip_chars(folder, "._");
    return folder.empty() ? "question" : folder;
}

std::filesystem::path scoring_file_for_question(const Value& question, const std::filesystem::path& content_root)
{
    Value view = question_view(question);
    std::string folder = safe_question_folder(first_non_empty_text(view, {"internal_id", "id"}));
    return rules_file(content_root / "assets" / "scoring" / "python_2", question_scope(view), folder);
}

Value load_scoring_config(const Value& question, const std::filesystem::path& content_root)
{
    Value view = question_view(question);
    const Value* embedded = view.get("scoring_config");
    Value config;
    // Any embedded value other than null is final: if it is malformed, check_points rejects it and
    // the rules file is not tried.
    if (embedded != nullptr && !embedded->is_null()) {
        config = *embedded;
    } else {
        std::filesystem::path file = scoring_file_for_question(question, content_root);
        try {
            config = read_json_document(file);
        } catch (const base::Error& error) {
            throw base::ValueError("评分配置无法读取：" + base::path_utf8(file) + " (" + error.what() + ")");
        }
    }
    check_points(config);
    return config;
}

std::filesystem::path practice_scoring_file_for_question(const Value& question, const std::filesystem::path& rules_root)
{
    const Value* id = question.get("internal_id");
    std::string folder = safe_question_folder(id != nullptr && !id->is_null() ? base::strip(scoring_text(*id)) : "");
    const std::string kind = first_non_empty_text(question, {"type", "question_type"});
    const std::string category = tags_category(question);
    std::string scope;
    // The order of this list settles a conflict between type and category, because the first name
    // matched by either one is kept. Type "综合应用题" with category "basic_operation" gives
    // basic_operation, as that name comes up before comprehensive_application.
    for (const char* name : {"simple_application", "basic_operation", "comprehensive_application"}) {
        auto table = scope_table().find(kind);
        if (scope.empty() && ((table != scope_table().end() && table->second == name) || category == name)) {
            scope = name;
        }
    }
    return rules_file(rules_root, scope, folder);
}

std::optional<Value> load_practice_scoring_config(const std::filesystem::path& file)
{
    std::error_code error;
    // With the error_code overload a failed existence test does not throw; it returns false and so
    // counts as a missing file.
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    try {
        return read_json_document(file);
    } catch (const base::Error& failure) {
        throw base::ValueError("评分配置文件无法读取：" + base::path_utf8(file) + "\n\n" + failure.what());
    }
}

std::optional<double> point_score_number(const Value* score)
{
    if (score == nullptr) {
        return 0.0;
    }
    std::optional<double> number = scoring_number(*score);
    if (!number && score->is_text()) {
        try {
            number = base::parse_float(score->as_text());
        } catch (const base::ValueError&) {
            return std::nullopt;
        }
    }
    // Applies to parsed text as well, so a text that parses to a negative, infinite or NaN value
    // is refused like any other invalid score.
    if (!number || !std::isfinite(*number) || *number < 0) {
        return std::nullopt;
    }
    return number;
}

} // namespace zedo::subjects
