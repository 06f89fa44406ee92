/*
 * Derives from the choice bank the rail of knowledge points with their counts, and the questions
 * behind each rail entry. The rail comes from the configured order of points combined with counts
 * over the records, and an entry is later resolved by its name. Chapter rules are applied on both
 * sides, so a change to one usually needs the same change in the other. When no record fits an
 * entry, its count sets how many placeholder questions are built.
 */
#include <algorithm>

#include "base/record_text.h"
#include "base/text.h"
#include "pages/choice/records.h"

namespace zedo::pages {

namespace {

constexpr const char* OTHER_POINT = "其他";

bool is_subject_14_or_15(const std::string& code)
{
    return code == "14" || code == "15";
}

// A record with a missing or empty point is treated as "其他", which the counting then leaves out.
std::string record_point(const Value& record)
{
    std::string point = base::member_text(record, "knowledge_point");
    return point.empty() ? OTHER_POINT : point;
}

/// Counts per knowledge point in first-record order, "其他" left out.
std::vector<KnowledgePoint> count_points(const std::vector<Value>& records,
                                         const std::function<bool(const Value&)>& counts)
{
    std::vector<KnowledgePoint> counted;
    for (const Value& record : records) {
        const std::string point = record_point(record);
        // An empty `counts` function accepts every record; it is tested first because calling an
        // empty `std::function` throws.
        if (point == OTHER_POINT || (counts && !counts(record))) {
            continue;
        }
        // A linear search in a vector keeps the order of first appearance, which a sorted map
        // would lose: records with X, Y, X give X 2, Y 1.
        auto found =
            std::find_if(counted.begin(), counted.end(), [&](const auto& entry) { return entry.name == point; });
        if (found == counted.end()) {
            counted.push_back({point, 1});
        } else {
            ++found->count;
        }
    }
    return counted;
}

std::vector<std::string> trimmed_points(const Value* raw)
{
    std::vector<std::string> points;
    if (raw && raw->is_sequence()) {
        for (const Value& item : raw->items()) {
            std::string point = base::text_of(&item);
            if (!point.empty()) {
                points.push_back(std::move(point));
            }
        }
    }
    return points;
}

// The result points into the given vector and holds only until that vector changes.
const KnowledgePoint* find_point(const std::vector<KnowledgePoint>& counted, const std::string& name)
{
    auto found = std::find_if(counted.begin(), counted.end(), [&](const auto& entry) { return entry.name == name; });
    return found == counted.end() ? nullptr : &*found;
}

/// The listed points that have a count (all listed points when `keep_uncounted`), then the other counted
/// points in first-record order; a listed point without a count carries 1.
KnowledgeRail ordered_rail(const std::vector<std::string>& listed, const std::vector<KnowledgePoint>& counted,
                           bool keep_uncounted)
{
    KnowledgeRail rail;
    for (const std::string& name : listed) {
        // `entry` points into `counted`, not into the growing `rail`, so the `push_back` below
        // cannot invalidate it.
        const KnowledgePoint* entry = find_point(counted, name);
        const bool duplicate = find_point(rail, name) != nullptr;
        // With B, A, A, D listed and counts of A 2 and C 3, the rail is A 2, C 3. With
        // `keep_uncounted` it is B 1, A 2, D 1, C 3.
        if (name != OTHER_POINT && !duplicate && (entry || keep_uncounted)) {
            rail.push_back({name, entry ? entry->count : 1});
        }
    }
    for (const KnowledgePoint& entry : counted) {
        if (!find_point(rail, entry.name)) {
            rail.push_back(entry);
        }
    }
    return rail;
}

bool passes_chapter_rule(const ChoiceBankContext& context, const Value& record)
{
    const std::optional<std::string> chapter = context.effective_chapter();
    // Without a chapter every record passes. Subjects 14 and 15 and the public chapter of subject
    // 66 also take records of any chapter; elsewhere the record's chapter must equal the effective
    // one.
    return !chapter || is_subject_14_or_15(context.subject_code) || context.is_python_public_chapter() ||
           base::member_text(record, "chapter") == *chapter;
}

} // namespace

std::optional<std::string> ChoiceBankContext::effective_chapter() const
{
    // `source_chapter` names the chapter that records are taken from and goes before the page's
    // own `chapter`.
    return source_chapter ? source_chapter : chapter;
}

std::vector<Value> ChoiceBankContext::records() const
{
    const Value* list = base::list_member(bank, "choice_questions");
    return list ? list->items() : std::vector<Value>();
}

// Returns the first chapter entry with the effective name, or an empty map, so callers can read
// members without testing for a missing entry.
Value ChoiceBankContext::chapter_config() const
{
    const Value* chapters = base::list_member(bank, "chapters");
    const std::optional<std::string> name = effective_chapter();
    if (chapters && name) {
        for (const Value& entry : chapters->items()) {
            if (entry.is_map() && base::member_text(entry, "name") == *name) {
                return entry;
            }
        }
    }
    return Value::map();
}

bool ChoiceBankContext::is_python_public_chapter() const
{
    // An absent chapter compares unequal to the text, so no separate test is needed.
    return subject_code == "66" && effective_chapter() == "公共基础";
}

const KnowledgeRail& default_choice_rail()
{
    static const KnowledgeRail rail = {{"计算机系统", 132},
                                       {"数据结构与算法", 542},
                                       {"程序设计与软件工程", 390},
                                       {"数据库设计基础", 456},
                                       {"基础", 95},
                                       {"控制", 95},
                                       {"函数", 114},
                                       {"组合", 114},
                                       {"文件", 95},
                                       {"生态", 57}};
    return rail;
}

KnowledgeRail all_choice_knowledge_points(const ChoiceBankContext& context, const std::vector<Value>& records)
{
    // Passing false drops listed points that no record carries.
    return ordered_rail(trimmed_points(base::list_member(context.bank, "knowledge_points")),
                        count_points(records, {}), false);
}

// The cases are tried in order: the public chapter of subject 66, a page with a chapter, any bank
// with records, and last the built-in rail. The first needs records; without them such a page is
// handled as an ordinary chapter page.
KnowledgeRail build_choice_rail(const ChoiceBankContext& context)
{
    const std::vector<Value> records = context.records();
    if (!records.empty() && context.is_python_public_chapter()) {
        KnowledgeRail rail = all_choice_knowledge_points(context, records);
        // Keeps at most the first four entries. The minimum matters because `resize` would
        // otherwise fill a shorter rail with blank entries.
        rail.resize(std::min<std::size_t>(rail.size(), 4));
        return rail;
    }
    if (context.chapter) {
        const Value config = context.chapter_config();
        const std::string source = context.effective_chapter().value_or("");
        const auto counts = [&](const Value& record) {
            return is_subject_14_or_15(context.subject_code) || base::member_text(record, "chapter") == source;
        };
        const std::vector<KnowledgePoint> counted = count_points(records, counts);
        // The last argument is true only when no record counted for this chapter. The configured
        // points then all appear with 1 each; as soon as one record counts, points without records
        // are left out.
        KnowledgeRail rail =
            ordered_rail(trimmed_points(base::list_member(config, "knowledge_points")), counted, counted.empty());
        // A chapter page gets at least one entry, so there is always something to select.
        return rail.empty() ? KnowledgeRail{{OTHER_POINT, 1}} : rail;
    }
    if (!records.empty()) {
        return all_choice_knowledge_points(context, records);
    }
    return default_choice_rail();
}

std::vector<Value> choice_questions_for_point(const ChoiceBankContext& context, const KnowledgePoint& point,
                                              const AssetResolver& resolve, const ChoiceQuestionHook& extend)
{
    std::vector<Value> questions;
    for (const Value& record : context.records()) {
        const Value* raw_point = record.is_map() ? record.as_map().find("knowledge_point") : nullptr;
        const bool same_point = raw_point && raw_point->is_text() && raw_point->as_text() == point.name;
        if (same_point && passes_chapter_rule(context, record)) {
            questions.push_back(
                choice_question_from_record(static_cast<int>(questions.size()) + 1, record, resolve, extend));
        }
    }
    // An entry with count 3 and no matching record gives three placeholders.
    return questions.empty() ? placeholder_choice_questions(point.name, point.count) : questions;
}

} // namespace zedo::pages
