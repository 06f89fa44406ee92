/*
 * Validates the WPS chapter question bank against fixed tables of sections, categories and counts,
 * and loads it through a per-process cache. The schema number selects the table set, which then
 * decides the exact number of questions. Records are checked singly for shape, ids and, when an
 * asset root is given, files; the order and size of the categories are checked last over the whole
 * list. The first failure throws ValueError, so the cached loader goes on to filter by section
 * only after the complete bank has passed.
 */
#include "subjects/office_chapters/bank.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/chapter_bank_cache.h"
#include "subjects/json_file.h"
#include "subjects/office_chapters/scoring.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::ValueError;
using chapter_bank_detail::text_of_member;

namespace {

// Shared by both schemas, with 70 questions in total. The two table functions copy it on their
// first call, so that call has to come after this file's statics are initialised.
const ChapterCategoryTable PRESENTATION_CATEGORIES = {{"开始", 17},      {"插入", 21},       {"设计", 7},
                                                      {"动画和切换", 15}, {"幻灯片放映", 3}, {"视图和审阅", 6},
                                                      {"文件", 1}};

// Adds up the counts of all sections. For schema 1 this is 72 + 89 + 70 = 231.
std::size_t table_total(const ChapterSectionTables& tables) {
    std::size_t total = 0;
    for (const auto& [section, categories] : tables) {
        for (const auto& [category, count] : categories) {
            total += count;
        }
    }
    return total;
}

// The pointer leads into the caller's tables, so they must outlive it. An unknown section gives
// null.
const ChapterCategoryTable* section_table(const ChapterSectionTables& tables, const std::string& section) {
    for (const auto& [code, categories] : tables) {
        if (code == section) {
            return &categories;
        }
    }
    return nullptr;
}

// Applies to schema 2 records only. The table is the one for the record's own section, so a
// category from another section is unknown here unless both share its name.
void check_reference_picker(const Value& record, const ChapterCategoryTable& table,
                            const std::optional<fs::path>& scoring_root) {
    const Value* picker = record.get("reference_picker");
    if (picker == nullptr || !picker->is_map()) {
        throw ValueError("chapter reference_picker must be an object");
    }
    if (integer_member(*picker, "schema_version") != std::optional<std::int64_t>(2)) {
        throw ValueError("unsupported chapter reference_picker schema");
    }
    const Value* topic = picker->get("topic");
    // Comparing with the stripped text refuses outer spaces, and also a topic made of spaces
    // alone, since that strips to "".
    if (topic == nullptr || !topic->is_text() || topic->as_text().empty() ||
        base::strip(topic->as_text()) != topic->as_text()) {
        throw ValueError("chapter reference_picker topic must be non-empty trimmed text");
    }
    const std::string category = text_of_member(record, "category");
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == category; });
    if (found == table.end()) {
        throw ValueError("unknown WPS chapter category");
    }
    // The stored count repeats the table's number: a schema 2 wps_word record in "插入" must say 28.
    // A missing count is an empty optional and fails as well.
    if (integer_member(*picker, "category_count") != std::optional<std::int64_t>(static_cast<std::int64_t>(found->second))) {
        throw ValueError("chapter reference_picker category_count must match its category");
    }
    validate_chapter_scoring(record, scoring_root);
}

// internal_ids is filled across calls, so one set has to serve the whole bank for duplicates to be
// noticed.
void check_record(const Value& record, const ChapterSectionTables& tables, bool schema_two,
                  const std::optional<fs::path>& asset_root, const std::optional<fs::path>& scoring_root,
                  std::set<std::pair<std::string, std::int64_t>>& internal_ids) {
    const std::string section = text_of_member(record, "section_code");
    const ChapterCategoryTable* table = section_table(tables, section);
    if (table == nullptr) {
        throw ValueError("unknown WPS chapter section: " + section);
    }
    const Value* prompt = record.get("prompt");
    if (prompt == nullptr || !prompt->is_text() || base::strip(prompt->as_text()).empty()) {
        throw ValueError("chapter prompt is required");
    }
    if (base::strip(prompt->as_text()) != prompt->as_text()) {
        throw ValueError("chapter prompt cannot have outer whitespace");
    }
    const std::optional<std::int64_t> internal_id = integer_member(record, "internal_id");
    if (!internal_id) {
        throw ValueError("chapter internal_id must be an integer");
    }
    // The key is the pair of section and number: 5 may appear once in wps_word and once in
    // wps_spreadsheet, but not twice in either.
    if (!internal_ids.insert({section, *internal_id}).second) {
        throw ValueError("chapter internal_id must be unique within its section");
    }
    if (!schema_two) {
        if (record.get("reference_picker") != nullptr) {
            throw ValueError("legacy chapter schema cannot contain reference_picker");
        }
        if (record.get("chapter_scoring") != nullptr) {
            throw ValueError("legacy chapter schema cannot contain explicit chapter scoring");
        }
    } else {
        // The asset root wins over the scoring root, and the module folder is the last resort, so
        // a root is always passed on.
        const std::optional<fs::path> root = asset_root ? asset_root : (scoring_root ? scoring_root : chapter_module_root());
        check_reference_picker(record, *table, root);
    }
    chapter_bank_detail::check_record_shape(record, asset_root);
}

// Every section's records, in bank order, form contiguous categories in table order with the table's counts.
void check_category_layout(const Value& records, const ChapterSectionTables& tables) {
    for (const auto& [section, table] : tables) {
        const auto integral_position = [](const Value& record, std::size_t position) {
            // An absent or non-integer index yields an empty optional, which does not equal the
            // position.
            return integer_member(record, "category_index") == std::optional<std::int64_t>(static_cast<std::int64_t>(position));
        };
        // The comparison covers names, counts and order together, so swapping two categories fails
        // even if their counts are right.
        if (chapter_bank_detail::category_groups(records, section, integral_position,
                                                 "chapter category indices must be consecutive") != table) {
            throw ValueError("WPS chapter category counts do not match reference");
        }
    }
}

// Made absolute first, so a relative path is taken from the current working directory.
fs::path resolved(const fs::path& path) {
    return base::_resolved(fs::absolute(path));
}

} // namespace

// Built once on first use; the returned reference stays valid until the program ends.
const ChapterSectionTables& SECTION_CATEGORIES() {
    static const ChapterSectionTables tables = {
        {"wps_word", {{"开始", 35}, {"页面布局", 11}, {"插入", 26}}},
        {"wps_spreadsheet", {{"开始", 37}, {"插入", 10}, {"公式和函数", 26}, {"数据", 10}, {"页面布局", 5}, {"审阅和视图", 1}}},
        {"wps_presentation", PRESENTATION_CATEGORIES}};
    return tables;
}

// Differs from schema 1 by nine questions: five more in wps_word and four more in wps_spreadsheet,
// giving 77 + 93 + 70 = 240. The section codes must stay the same in both sets, because the loader
// checks a requested section against the first one.
const ChapterSectionTables& SECTION_CATEGORIES_V2() {
    static const ChapterSectionTables tables = {
        {"wps_word", {{"开始", 38}, {"页面布局", 11}, {"插入", 28}}},
        {"wps_spreadsheet", {{"开始", 38}, {"插入", 11}, {"公式和函数", 27}, {"数据", 10}, {"页面布局", 6}, {"审阅和视图", 1}}},
        {"wps_presentation", PRESENTATION_CATEGORIES}};
    return tables;
}

Value validate_wps_chapter_bank(const Value& bank, const std::optional<fs::path>& asset_root,
                                const std::optional<fs::path>& scoring_root) {
    // A bank that is not a map gets an empty schema, which differs from both 1 and 2 and is
    // refused. Past that test the optional can be dereferenced.
    const std::optional<std::int64_t> schema = bank.is_map() ? integer_member(bank, "schema_version") : std::nullopt;
    if (schema != 1 && schema != 2) {
        throw ValueError("unsupported WPS chapter bank schema");
    }
    const ChapterSectionTables& tables = *schema == 1 ? SECTION_CATEGORIES() : SECTION_CATEGORIES_V2();
    const Value* records = bank.get("questions");
    const std::size_t total = table_total(tables);
    if (records == nullptr || !records->is_list() || records->items().size() != total) {
        throw ValueError("WPS chapter bank must contain exactly " + std::to_string(total) + " questions");
    }
    std::set<std::string> ids;
    for (const auto& record : records->items()) {
        // This pass covers the whole list before any detailed check, so the later loops can rely
        // on each record being a map.
        if (!record.is_map() || !ids.insert(text_of_member(record, "id")).second) {
            throw ValueError("WPS chapter question ids must be unique");
        }
    }
    std::set<std::pair<std::string, std::int64_t>> internal_ids;
    // Keeps file digests for the whole run, so a file shared by several records is hashed once.
    std::map<fs::path, std::string> digests;
    for (const auto& record : records->items()) {
        check_record(record, tables, *schema == 2, asset_root, scoring_root, internal_ids);
        if (asset_root) {
            chapter_bank_detail::check_record_assets(record, *asset_root, digests);
        }
    }
    // Needs the complete list, since a category's size and position show only across records.
    check_category_layout(*records, tables);
    return *records;
}

Value load_wps_chapter_bank(const std::optional<std::string>& section_code, const std::optional<fs::path>& path,
                            const std::optional<fs::path>& asset_root, bool verify_assets) {
    // Fails on a bad section code before any file is read.
    if (section_code && section_table(SECTION_CATEGORIES(), *section_code) == nullptr) {
        throw ValueError("unknown WPS chapter section: " + *section_code);
    }
    const fs::path bank_file =
        resolved(base::content_file(path.value_or(chapter_module_root() / base::utf8_path(WPS_CHAPTER_BANK_NAME))));
    // Also serves as the validation root when assets are verified. Resolving it keeps different
    // spellings of one folder from producing separate cache entries.
    const fs::path scoring_root = asset_root ? resolved(*asset_root) : bank_file.parent_path();
    const std::optional<fs::path> validation_root =
        verify_assets ? std::optional<fs::path>(scoring_root) : std::nullopt;
    // The empty validation root marks an unverified load in the key, so its result is not reused
    // for a caller who asks for file checks. The section is left out of the key because the whole
    // bank is cached.
    const Value records = cached_chapter_records({bank_file, validation_root.value_or(fs::path()), scoring_root}, [&] {
        const Value bank = read_json_document(bank_file);
        // No scoring root is needed in the first case, as check_record prefers the asset root,
        // which is the same folder here.
        return validation_root ? validate_wps_chapter_bank(bank, validation_root)
                               : validate_wps_chapter_bank(bank, std::nullopt, scoring_root);
    });
    return section_code ? records_of_section(records, *section_code) : records;
}

} // namespace zedo::subjects
