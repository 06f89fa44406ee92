/*
 * Produces the categories and question lists of the network pages, from bank records or from
 * built-in tables. questions_for_category is the main path: it converts the records of the
 * category through question_from_record, and if none match it calls build_placeholder_questions,
 * which takes per-category values from built_in. Both paths start from question_base, so their
 * questions share the same basic fields. The included tables are read-only and are indexed by
 * number and column.
 */
#include "network/catalog.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "network/answer_forms.h"
#include "network/rule_table.h"

namespace zedo::network {
namespace {

#include "network/catalog_tables.inc"

// The values are column indexes into INTERNAL_IDS and SESSION_LISTS, so their order must follow
// the columns of the included tables.
enum Column { IP_PLANNING = 0, ROUTER = 1, DHCP = 2, NETWORK_MANAGEMENT = 3, APPLICATION = 4 };

// table_id and column_sessions do not check their number, and 0 would wrap to a huge index after
// the cast. Callers must test with this function or stay within 1 to 36 by themselves.
bool in_table(int number)
{
    return number >= 1 && number <= 36;
}

int table_id(int number, Column column)
{
    return INTERNAL_IDS[static_cast<std::size_t>(number - 1)][column];
}

// The table holds 1-based numbers of session lists, not sessions; exam_session_list expands them.
std::vector<int> column_sessions(int number, Column column)
{
    return exam_session_list(SESSION_LISTS[static_cast<std::size_t>(number - 1)][column]);
}

base::Value int_list(const std::vector<int>& numbers)
{
    // Starts from an explicit list, so that no numbers still give an empty list and not a null
    // value.
    base::Value list = base::Value::list();
    for (const int number : numbers) {
        list.append(number);
    }
    return list;
}

// The fields every question of the page has, with the built-in catalogue's values.
base::Map question_base(const CatalogPage& page, int number, const std::string& category)
{
    // question_from_record sets several of these keys again with the record's values, so the
    // defaults here matter mostly for built-in questions.
    base::Map question;
    question.set("number", number);
    question.set("category", category);
    question.set("chapter", page.chapter);
    question.set("type", page.page_title);
    question.set("options", base::Value::map());
    question.set("correct", "");
    question.set("analysis", PLACEHOLDER_ANALYSIS);
    question.set("source_text", "");
    question.set("tags", base::Value::map());
    return question;
}

// The values that differ between built-in questions. built_in fills them by position, so
// reordering the fields means reordering its return lists.
struct BuiltIn {
    int score;
    int internal_id;
    std::string title;
    std::string image;
    std::vector<int> sessions;
};

BuiltIn built_in(const CatalogPage& page, const std::string& category, int number)
{
    const std::string n = std::to_string(number);
    // Tested first because the category name plays no part in application mode. `number` must be 1
    // to 36 here, since table_id is called without a check; the loop in
    // build_placeholder_questions keeps to that.
    if (is_network_application_mode(page.page_title, page.subject_code)) {
        return {20, table_id(number, APPLICATION), application_title(number),
                "assets/network_application/q" + n + "_topology.png", column_sessions(number, APPLICATION)};
    }
    if (page.page_title == PAGE_COMPREHENSIVE && category == CATEGORY_ROUTER) {
        return {15, router_placeholder_internal_id(number), router_config_title(number),
                "assets/router_config/q" + n + "_topology.png", router_placeholder_exam_sessions(number)};
    }
    if (page.page_title == PAGE_COMPREHENSIVE && category == CATEGORY_DHCP) {
        return {10, table_id(number, DHCP), dhcp_protocol_title(number), "", column_sessions(number, DHCP)};
    }
    if (page.page_title == PAGE_COMPREHENSIVE && category == CATEGORY_NETWORK_MANAGEMENT) {
        return {10, table_id(number, NETWORK_MANAGEMENT), network_management_title(number),
                "assets/network_management/q" + n + "_sniffer.png", column_sessions(number, NETWORK_MANAGEMENT)};
    }
    // The IP-planning category, and any other category, takes the address-table question of its number.
    return {5, placeholder_internal_id(number), "计算并填写下表", "",
            placeholder_exam_sessions(number, page.page_title)};
}

std::string stripped_text(const base::Value* value)
{
    return value != nullptr ? base::strip(value_text(*value)) : std::string();
}

} // namespace

std::vector<int> exam_session_list(int list)
{
    std::vector<int> sessions;
    // A list number out of range gives no sessions instead of reading beyond the table.
    if (list < 1 || list > static_cast<int>(SESSION_LIST_TEXTS.size())) {
        return sessions;
    }
    for (const std::string& item : base::split(SESSION_LIST_TEXTS[static_cast<std::size_t>(list - 1)], ",")) {
        // An item is a single sitting or a falling range. "77-75,70" gives 77, 76, 75 and 70: an
        // item without a dash splits into one piece, so both ends are the same number. std::stoi
        // throws on an item that does not start with a number.
        const std::vector<std::string> ends = base::split(item, "-");
        const int high = std::stoi(ends.front());
        const int low = std::stoi(ends.back());
        // Counts down to keep the newest sitting first; a range written low to high would add
        // nothing.
        for (int sitting = high; sitting >= low; --sitting) {
            sessions.push_back(sitting);
        }
    }
    return sessions;
}

int placeholder_internal_id(int number)
{
    // Number 40 lies outside the table and gets 9900.
    return in_table(number) ? table_id(number, IP_PLANNING) : 9860 + number;
}

int router_placeholder_internal_id(int number)
{
    // Number 40 gives 4940 here, well apart from the IP-planning fallback.
    return in_table(number) ? table_id(number, ROUTER) : 4900 + number;
}

std::vector<int> placeholder_exam_sessions(int number, const std::string& page_title)
{
    // Other pages use list 1 even for numbers the table covers.
    if (page_title != PAGE_COMPREHENSIVE || !in_table(number)) {
        return exam_session_list(1);
    }
    return column_sessions(number, IP_PLANNING);
}

std::vector<int> router_placeholder_exam_sessions(int number)
{
    return in_table(number) ? column_sessions(number, ROUTER) : std::vector<int>{77};
}

std::vector<KnowledgePoint> build_knowledge_points(const CatalogPage& page, const base::Value& records)
{
    // The comprehensive rail is fixed and does not look at the records.
    if (page.page_title == PAGE_COMPREHENSIVE) {
        return {
            {CATEGORY_IP_PLANNING, 36}, {CATEGORY_ROUTER, 36}, {CATEGORY_DHCP, 36}, {CATEGORY_NETWORK_MANAGEMENT, 36}};
    }
    std::vector<KnowledgePoint> points;
    if (records.is_list()) {
        for (const base::Value& record : records.items()) {
            std::string name = stripped_text(record.is_map() ? record.get("knowledge_point") : nullptr);
            if (name.empty()) {
                name = page.page_title;
            }
            // A linear search over a vector keeps the categories in order of first appearance,
            // which a sorted map would lose.
            auto known =
                std::find_if(points.begin(), points.end(), [&](const KnowledgePoint& p) { return p.name == name; });
            if (known == points.end()) {
                points.push_back({name, 1});
            } else {
                ++known->count;
            }
        }
    }
    // Reached with no usable records, including a null value; the 36 equals the number of built-in
    // questions that build_placeholder_questions makes.
    if (points.empty()) {
        points.push_back({page.page_title, 36});
    }
    return points;
}

std::string record_standard_answer(const base::Value& record)
{
    const base::Value* answer = record.get("correct_answers");
    // `correct` counts only if `correct_answers` is absent: an empty list there gives an empty
    // answer and does not fall through.
    if (answer == nullptr) {
        answer = record.get("correct");
    }
    if (answer == nullptr) {
        return {};
    }
    if (!answer->is_list()) {
        return stripped_text(answer);
    }
    std::string joined;
    for (const base::Value& item : answer->items()) {
        const std::string part = stripped_text(&item);
        // Blank items are skipped before the separator is added, so [" a ", "", "b"] becomes "a；b"
        // with no doubled mark.
        if (!part.empty()) {
            joined += (joined.empty() ? "" : "\uFF1B") + part;
        }
    }
    return joined;
}

base::Value question_from_record(const CatalogPage& page, std::size_t index, const base::Value& record)
{
    // The index counts within the category, so the first record is number 1 and, without an id of
    // its own, gets internal id 8800.
    const int number = static_cast<int>(index) + 1;
    const auto field_or = [&](const char* key, base::Value fallback) {
        const base::Value* value = record.get(key);
        return value != nullptr ? *value : fallback;
    };
    const base::Value* point = record.get("knowledge_point");
    // The category keeps the record's text unstripped, just as questions_for_category compares it.
    base::Map question = question_base(page, number, point != nullptr ? value_text(*point) : page.page_title);
    question.set("internal_id", field_or("internal_id", 8800 + number - 1));
    // Replaces the page's chapter even when the record has none; the field is then empty.
    question.set("chapter", field_or("chapter", ""));
    question.set("title", field_or("title", ""));
    question.set("question_image", field_or("question_image", ""));
    question.set("correct", record_standard_answer(record));
    question.set("score", field_or("score", 1));
    question.set("exam_sessions", field_or("exam_sessions", int_list({77})));
    question.set("analysis", field_or("analysis", ""));
    question.set("source_text", field_or("source_text", ""));
    question.set("tags", field_or("tags", base::Value::map()));
    return base::Value::map(std::move(question));
}

std::vector<base::Value> build_placeholder_questions(const CatalogPage& page, const std::string& category)
{
    std::vector<base::Value> questions;
    for (int number = 1; number <= 36; ++number) {
        const BuiltIn entry = built_in(page, category, number);
        base::Map question = question_base(page, number, category);
        question.set("internal_id", entry.internal_id);
        question.set("title", entry.title);
        question.set("question_image", entry.image);
        question.set("score", entry.score);
        question.set("exam_sessions", int_list(entry.sessions));
        questions.push_back(base::Value::map(std::move(question)));
    }
    return questions;
}

std::vector<base::Value> questions_for_category(const CatalogPage& page, const std::string& category,
                                                const base::Value& records)
{
    std::vector<base::Value> questions;
    if (records.is_list()) {
        for (const base::Value& record : records.items()) {
            // The map test has to come first, as the fields are looked up by key.
            if (record.is_map() && record.get("knowledge_point") != nullptr &&
                value_text(*record.get("knowledge_point")) == category) {
                // Using the current size as index numbers the matches without gaps: for records of
                // categories A, B, A, the two of A become 1 and 2.
                questions.push_back(question_from_record(page, questions.size(), record));
            }
        }
    }
    // The result is never empty, because the built-in catalogue always supplies 36 questions.
    return questions.empty() ? build_placeholder_questions(page, category) : questions;
}

} // namespace zedo::network
