/*
 * Turns a catalog value, even one that is not a map, into a catalog with a filled home section and
 * question bank. The home comes first, because the buttons of its chapter group decide which
 * chapters the bank keeps. Those chapters and the knowledge points then form the context in which
 * the choice questions are normalized. Empty texts and records normalized to null are dropped, and
 * lists left empty fall back to the default catalog where it has a counterpart that is used here.
 */
#include "subjects/python/catalog66.h"

#include <set>
#include <string>
#include <vector>

#include "base/record_text.h"
#include "subjects/catalog_choice.h"
#include "subjects/python/catalog66_records.h"

namespace zedo::subjects {

namespace {

constexpr const char* CHAPTER_GROUP_TITLE = "章节练习";
// The first three belong to the first three positions; the last one serves every later position.
constexpr const char* DEFAULT_ICONS[] = {"question_bank", "chapter", "mock_exam", "settings"};

// The default catalog is built once, on first use, and the reference points into it. The key has
// to be one of its sections.
const Value& default_section(const char* key) {
    static const Value defaults = python66_default_catalog();
    return defaults.as_map().at(key);
}

// Keeps the order and, if asked, only the first of equal texts: ["a", "", "a"] gives ["a"] with
// drop_repeats and ["a", "a"] without. Anything that is not a sequence gives an empty list.
Value trimmed_texts(const Value* list, bool drop_repeats) {
    Value result = Value::list();
    std::set<std::string> seen;
    if (list == nullptr || !list->is_sequence()) {
        return result;
    }
    for (const auto& item : list->items()) {
        std::string text = text_of(&item);
        if (text.empty() || (drop_repeats && !seen.insert(text).second)) {
            continue;
        }
        result.append(Value(std::move(text)));
    }
    return result;
}

Value feature_groups(const Value& home) {
    Value groups = Value::list();
    const Value* raw_groups = list_member(home, "feature_groups");
    const std::size_t count = raw_groups != nullptr ? raw_groups->items().size() : 0;
    for (std::size_t position = 0; position < count; ++position) {
        const Value& raw = raw_groups->items()[position];
        const std::string title = member_text(raw, "title");
        if (title.empty()) {
            continue;
        }
        std::string icon = member_text(raw, "icon");
        if (icon.empty()) {
            // The position counts the raw groups, skipped ones included, so the second raw group
            // gets "chapter" even when the first had no title.
            icon = DEFAULT_ICONS[position < 3 ? position : 3];
        }
        groups.append(Value(base::Map{{Value("title"), Value(title)},
                                      {Value("icon"), Value(icon)},
                                      {Value("icon_image"), Value(member_text(raw, "icon_image"))},
                                      {Value("buttons"), trimmed_texts(list_member(raw, "buttons"), false)}}));
    }
    // Reached with a missing list as well as with one in which no group has a title.
    if (groups.items().empty()) {
        return *default_section("python_home").get("feature_groups");
    }
    return groups;
}

// The section is built from scratch, so members of python_home other than these three are not
// carried over.
Value normalized_home(const Value& home) {
    return Value(base::Map{{Value("qr_image"), Value(member_text(home, "qr_image"))},
                           {Value("carousel_images"), trimmed_texts(list_member(home, "carousel_images"), false)},
                           {Value("feature_groups"), feature_groups(home)}});
}

// Only the first group with the chapter title counts. An empty result, whether the group is absent
// or has no buttons, means to chapters_for that nothing is filtered.
std::vector<std::string> chapter_buttons(const Value& groups) {
    std::vector<std::string> buttons;
    for (const auto& group : groups.items()) {
        if (member_text(group, "title") == CHAPTER_GROUP_TITLE) {
            for (const auto& button : group.get("buttons")->items()) {
                buttons.push_back(button.as_text());
            }
            break;
        }
    }
    return buttons;
}

// Accepts a chapter either as a map or as plain text; the plain form gets an empty list of
// knowledge points. Entries without a name are skipped, and repeated names are kept.
Value raw_chapters(const Value& bank) {
    Value chapters = Value::list();
    const Value* raw = list_member(bank, "chapters");
    for (const auto& entry : raw != nullptr ? raw->items() : Value::Items{}) {
        const bool is_map = entry.is_map();
        const std::string name = is_map ? member_text(entry, "name") : text_of(&entry);
        if (name.empty()) {
            continue;
        }
        Value points = is_map ? trimmed_texts(list_member(entry, "knowledge_points"), true) : Value::list();
        chapters.append(Value(base::Map{{Value("name"), Value(name)}, {Value("knowledge_points"), points}}));
    }
    return chapters;
}

bool has_chapter(const Value& chapters, const std::string& name) {
    for (const auto& chapter : chapters.items()) {
        if (chapter.get("name")->as_text() == name) {
            return true;
        }
    }
    return false;
}

// Takes the bank's chapters or the defaults, adds a chapter for each button that has none, and
// then keeps only those the buttons allow.
Value chapters_for(const Value& bank, const std::vector<std::string>& buttons) {
    Value chapters = raw_chapters(bank);
    if (chapters.items().empty()) {
        chapters = *default_section("python_question_bank").get("chapters");
    }
    // This has to come before the filter, so that each button finds a chapter of its name
    // afterwards.
    for (const auto& button : buttons) {
        if (!has_chapter(chapters, button)) {
            chapters.append(Value(base::Map{{Value("name"), Value(button)}, {Value("knowledge_points"), Value::list()}}));
        }
    }
    if (buttons.empty()) {
        return chapters;
    }
    std::set<std::string> allowed(buttons.begin(), buttons.end());
    // These two buttons let one further chapter through the filter. They only allow it: "公共基础" is
    // kept if it is already in the list, but is not added to it.
    if (allowed.count("单选题")) {
        allowed.insert("公共基础");
    }
    if (allowed.count("综合题")) {
        allowed.insert("Python语言");
    }
    Value kept = Value::list();
    for (const auto& chapter : chapters.items()) {
        if (allowed.count(chapter.get("name")->as_text())) {
            kept.append(chapter);
        }
    }
    return kept.items().empty() ? *default_section("python_question_bank").get("chapters") : kept;
}

Value knowledge_points_for(const Value& bank) {
    Value points = trimmed_texts(list_member(bank, "knowledge_points"), true);
    if (points.items().empty()) {
        points = *default_section("python_question_bank").get("knowledge_points");
    }
    bool has_other = false;
    for (const auto& point : points.items()) {
        has_other = has_other || point.as_text() == "其他";
    }
    // The list returned thus contains "其他" in every case, at the end when it had to be added.
    if (!has_other) {
        points.append(Value("其他"));
    }
    return points;
}

Value normalized_list(const Value& bank, const OperationListRules& rules) {
    Value records = Value::list();
    const Value* raw = list_member(bank, rules.key);
    const std::size_t count = raw != nullptr ? raw->items().size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The number passed is the place in the raw list, counted from 1. When the second record
        // is dropped, the third is still normalized with 3.
        Value record = normalize_operation_record(raw->items()[i], i + 1, rules);
        if (!record.is_null()) {
            records.append(std::move(record));
        }
    }
    return records;
}

// The result holds only the members set here; others in the raw bank are not carried over.
Value normalized_bank(const Value& bank, const Value& groups) {
    ChoiceBankContext context;
    context.chapters = chapters_for(bank, chapter_buttons(groups));
    context.knowledge_points = knowledge_points_for(bank);
    context.subject_name = PYTHON66_SUBJECT_NAME;
    Value choices = Value::list();
    const Value* raw = list_member(bank, "choice_questions");
    const std::size_t count = raw != nullptr ? raw->items().size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        Value record = normalize_catalog_choice(raw->items()[i], i + 1, context);
        if (!record.is_null()) {
            choices.append(std::move(record));
        }
    }
    base::Map result;
    // The context may be moved from only now, since the loop above passes it to every choice
    // record.
    result.set(Value("chapters"), std::move(context.chapters));
    result.set(Value("knowledge_points"), std::move(context.knowledge_points));
    result.set(Value("choice_questions"), std::move(choices));
    // Each operation list gets its key in the result, with an empty list when the bank has none.
    for (const auto& rules : OPERATION_LISTS) {
        result.set(Value(rules.key), normalized_list(bank, rules));
    }
    return Value(std::move(result));
}

} // namespace

// Members of the catalog other than the two sections stay as they are.
Value normalize_python66_catalog(const Value& catalog) {
    Value result = catalog.is_map() ? catalog : Value::map();
    const Value* home = map_member(result, "python_home");
    Value normalized_home_value = normalized_home(home != nullptr ? *home : Value::map());
    const Value* bank = map_member(result, "python_question_bank");
    // Both sections are computed before either is written back, because `home` and `bank` are
    // looked up in the same map that the set calls change.
    Value bank_value = normalized_bank(bank != nullptr ? *bank : Value::map(), *normalized_home_value.get("feature_groups"));
    result.as_map().set(Value("python_home"), std::move(normalized_home_value));
    result.as_map().set(Value("python_question_bank"), std::move(bank_value));
    return result;
}

} // namespace zedo::subjects
