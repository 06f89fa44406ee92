/*
 * Turns a content root into a raw catalogue that holds one subject. The code is checked first,
 * then the root's declaration decides between a file of the subject's own and the shared
 * catalogue. Both routes parse through the same strict reader, require exactly one row for the
 * code and end in the same selection step, which builds a small catalogue around that row. A
 * declared file must also pass a content check for its subject before the selection. Nothing is
 * cached between calls, so each load reads the disk again.
 */
#include "shell/subject_sources.h"

#include <set>

#include "base/damaged_content.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "shell/asset_references.h"
#include "shell/source_files.h"
#include "subjects/ms65/catalog.h"
#include "subjects/python/catalog66.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::ValueError;
using base::list_member;
using base::map_member;
using base::member_text;

// Accepts "10" to "99" only: "65" passes, while "07", "6" and "650" are refused.
bool is_subject_code(const std::string& code) {
    return code.size() == 2 && code[0] >= '1' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9';
}

// The pointers lead into the catalogue's own list, so they hold only while that catalogue lives
// unchanged. All matches are returned, which lets the callers tell a missing row from a duplicated
// one.
std::vector<const Value*> rows_with_code(const Value& catalog, const std::string& code) {
    std::vector<const Value*> rows;
    if (const Value* subjects = list_member(catalog, "subjects")) {
        for (const auto& row : subjects->items()) {
            if (row.is_map() && member_text(row, "code") == code) {
                rows.push_back(&row);
            }
        }
    }
    return rows;
}

// Counts entries of any shape, even ones that are not maps, so a stray entry also breaks the
// one-row rule of a declared file.
std::size_t row_count(const Value& catalog) {
    const Value* subjects = list_member(catalog, "subjects");
    return subjects != nullptr ? subjects->items().size() : 0;
}

// Derives the public bank from the Python bank by keeping the choice questions of the public
// chapter in their order. A missing bank or question list gives a bank with empty lists.
Value public_bank_from_python(const Value& shared) {
    Value records = Value::list();
    Value points = Value::list();
    std::set<std::string> seen;
    const Value* bank = map_member(shared, "python_question_bank");
    const Value* choices = bank != nullptr ? list_member(*bank, "choice_questions") : nullptr;
    // With no question list the loop runs over an empty temporary, so the null pointer is never
    // followed.
    for (const auto& record : choices != nullptr ? choices->items() : Value::Items{}) {
        if (!record.is_map() || member_text(record, "chapter") != subjects::PUBLIC_FOUNDATION_CHAPTER) {
            continue;
        }
        records.append(record);
        const std::string point = member_text(record, "knowledge_point");
        // Points are listed once, in order of first appearance: records with the points "a", "b",
        // "a" and an empty one give the list "a", "b", yet all four records stay in the bank.
        if (!point.empty() && seen.insert(point).second) {
            points.append(Value(point));
        }
    }
    // The points serve both the single chapter and the bank as a whole, so they are not moved
    // here; the records are used once and can be.
    Value chapter(base::Map{{Value("name"), Value(subjects::PUBLIC_FOUNDATION_CHAPTER)}, {Value("knowledge_points"), points}});
    return Value(base::Map{{Value("subject_code"), Value("65")},
                           {Value("chapters"), Value::list({chapter})},
                           {Value("knowledge_points"), points},
                           {Value("choice_questions"), std::move(records)}});
}

// The members of a raw catalogue that belong to one subject.
Value select_subject(const Value& source, const Value& row, const std::string& code) {
    base::Map selected;
    if (const Value* templates = source.get("page_templates")) {
        selected.set(Value("page_templates"), *templates);
    }
    if (const Value* home = source.get("python_home")) {
        selected.set(Value("python_home"), *home);
    }
    selected.set(Value("subjects"), Value::list({row}));
    // A row without a level gives an empty `levels` list, so the member is present either way.
    const Value* level = row.get("level");
    selected.set(Value("levels"), level != nullptr ? Value::list({*level}) : Value::list());
    // The bank is dereferenced without a test here, because both loaders refuse a source for 66
    // whose `python_question_bank` is not a map. A new caller must make the same check first.
    if (code == "66") {
        selected.set(Value("python_question_bank"), *source.get("python_question_bank"));
    } else if (const Value* bank = map_member(source, "public_foundation_question_bank")) {
        selected.set(Value("public_foundation_question_bank"), *bank);
    } else {
        selected.set(Value("public_foundation_question_bank"), public_bank_from_python(source));
    }
    return Value(std::move(selected));
}

void check_declared_python(const Value& source) {
    const Value* home = map_member(source, "python_home");
    const Value* bank = map_member(source, "python_question_bank");
    if (home == nullptr || bank == nullptr) {
        throw ValueError("declared Python66 home/bank missing");
    }
    // Each of the four members must be present as a list, but an empty list passes.
    for (const char* key : {"choice_questions", "basic_operation_questions", "simple_application_questions",
                            "comprehensive_application_questions"}) {
        const Value* list = bank->get(key);
        if (list == nullptr || !list->is_list()) {
            throw ValueError("declared Python66 source must include its complete question collections");
        }
    }
}

void check_declared_public(const Value& source) {
    const Value* bank = map_member(source, "public_foundation_question_bank");
    // Starting from false when the bank is null matters: the `&&` in the loop below then stops
    // before `bank->get`. Past the throw that follows, the bank is known to exist.
    bool only_public = bank != nullptr && source.get("python_question_bank") == nullptr;
    for (const char* key : {"basic_operation_questions", "simple_application_questions",
                            "comprehensive_application_questions"}) {
        only_public = only_public && bank->get(key) == nullptr;
    }
    if (!only_public) {
        throw ValueError("MS65 source must contain only its public foundation bank");
    }
    const Value* choices = list_member(*bank, "choice_questions");
    // A missing question list fails and an empty one passes. The flag only ever goes from true to
    // false, so a single record from another chapter, or without a text chapter, refuses the whole
    // bank.
    bool public_records = choices != nullptr;
    for (const auto& record : public_records ? choices->items() : Value::Items{}) {
        const Value* chapter = record.is_map() ? record.get("chapter") : nullptr;
        public_records = public_records && chapter != nullptr && chapter->is_text() &&
                         chapter->as_text() == subjects::PUBLIC_FOUNDATION_CHAPTER;
    }
    if (!public_records) {
        throw ValueError("MS65 source includes a non-public question");
    }
    for (const auto& reference : subject_asset_references(*bank)) {
        // The closing slash is part of the test: a reference under
        // "assets/ms_public_foundation_2/" does not match.
        if (!reference.starts_with("assets/ms_public_foundation/")) {
            throw ValueError("declared MS65 images must belong to its independent asset root");
        }
    }
}

Value load_declared(const fs::path& root, const std::map<std::string, std::string>& declared, const std::string& code) {
    const auto entry = declared.find(code);
    if (entry == declared.end()) {
        throw ValueError("subject source is not declared");
    }
    const fs::path path = safe_source_path(root, entry->second);
    std::error_code error;
    // With the error code argument a failed lookup returns false instead of throwing, so it is
    // reported as a missing catalogue too.
    if (!fs::is_regular_file(path, error)) {
        throw ValueError("declared subject catalog is missing");
    }
    const Value source = read_subject_source(path);
    // The total is tested before the match. A file with rows for 65 and 66 is refused here
    // although one of them fits, and a single row with another code is refused by the next test.
    if (row_count(source) != 1) {
        throw ValueError("declared source contains a different subject");
    }
    const auto rows = rows_with_code(source, code);
    if (rows.size() != 1) {
        throw ValueError("subject catalog must contain exactly one selected identity");
    }
    if (code == "66") {
        check_declared_python(source);
    } else {
        check_declared_public(source);
    }
    return select_subject(source, *rows.front(), code);
}

// Unlike a declared file, the shared catalogue may list other subjects; only the absence or
// repetition of the requested code is an error.
Value load_shared(const fs::path& root, const std::string& code) {
    const Value shared = read_subject_source(safe_source_path(root, "subject_catalog.json"));
    const auto rows = rows_with_code(shared, code);
    if (rows.size() != 1) {
        throw ValueError("subject catalog must contain exactly one selected identity");
    }
    if (code == "66" && map_member(shared, "python_question_bank") == nullptr) {
        throw ValueError("Python66 source bank is missing");
    }
    return select_subject(shared, *rows.front(), code);
}

} // namespace

Value read_subject_source(const fs::path& path) {
    const auto bytes = read_optional_bytes(path);
    if (!bytes) {
        throw base::FileSystemError("subject source file is missing", base::path_utf8(path));
    }
    // The bytes are checked before parsing, so damaged text is reported with its byte offset and
    // not as a JSON fault.
    if (const std::optional<std::size_t> offset = base::utf8_error_offset(*bytes)) {
        throw base::damaged_utf8(base::path_utf8(path), *bytes, *offset);
    }
    base::json::ParseOptions options;
    options.allow_bom = true;
    options.duplicate_keys = base::json::DuplicateKeys::Refuse;
    Value value;
    try {
        value = base::json::parse(*bytes, options);
    } catch (const base::json::SyntaxFault& fault) {
        throw base::damaged_json(base::path_utf8(path), fault);
    } catch (const ValueError& error) {
        // A repeated key is recognised by the start of the parser's message, so this prefix must
        // stay in step with the parser's wording. Other value errors pass through unchanged.
        if (std::string_view(error.what()).starts_with("duplicate key")) {
            throw ValueError("duplicate key in subject source JSON");
        }
        throw;
    }
    if (!value.is_map()) {
        throw ValueError("subject source must be an object");
    }
    return value;
}

std::optional<std::map<std::string, std::string>> read_source_declaration(const fs::path& root) {
    const fs::path path = safe_source_path(root, CATALOG_SOURCES_PATH);
    // Only absence matters here; the content is read again below with the full checks. An existing
    // declaration with no entries gives an empty map, not nullopt, so 65 and 66 are then refused
    // rather than looked up in the shared catalogue.
    if (!read_optional_bytes(path)) {
        return std::nullopt;
    }
    const Value declaration = read_subject_source(path);
    const Value* schema = declaration.get("schema_version");
    const Value* subjects = map_member(declaration, "subjects");
    if (schema == nullptr || !schema->is_int() || schema->as_int() != 1 || subjects == nullptr) {
        throw ValueError("invalid subject source declaration");
    }
    std::map<std::string, std::string> declared;
    std::set<std::string> folded;
    for (const auto& entry : subjects->as_map()) {
        const Value* catalog = entry.value.is_map() ? entry.value.get("catalog") : nullptr;
        // The order of the tests counts: a non-null `catalog` proves that the entry is a map
        // before `as_map` is called on it. An entry with any second member is refused.
        if (!entry.key.is_text() || !is_subject_code(entry.key.as_text()) || catalog == nullptr ||
            entry.value.as_map().size() != 1 || !catalog->is_text()) {
            throw ValueError("invalid declared subject source entry");
        }
        // Called for its refusal of an unsafe path; the resolved path is not needed yet.
        safe_source_path(root, catalog->as_text());
        // Paths are compared without regard to case, so "subjects/A.json" and "subjects/a.json"
        // count as one file and cannot serve two subjects.
        if (!folded.insert(base::casefold(catalog->as_text())).second) {
            throw ValueError("declared subject source paths alias");
        }
        declared[entry.key.as_text()] = catalog->as_text();
    }
    return declared;
}

Value load_subject_catalog(const fs::path& root, const std::string& subject_code) {
    if (!is_subject_code(subject_code)) {
        throw ValueError("invalid subject code");
    }
    // The declaration is read for every code, so a broken one also stops subjects that are then
    // taken from the shared catalogue.
    const auto declared = read_source_declaration(root);
    if (declared && (subject_code == "65" || subject_code == "66")) {
        return load_declared(root, *declared, subject_code);
    }
    return load_shared(root, subject_code);
}

void save_compatibility_catalog(const fs::path& path, const Value& catalog,
                                const std::function<Value(const Value&)>& normalizer) {
    // The path is split so that the file name is checked against its own folder.
    const fs::path target = safe_source_path(path.parent_path(), base::path_utf8(path.filename()));
    // Normalising and serialising come before the write, so an exception from either leaves the
    // disk untouched.
    const std::string bytes = base::json::dumps_indented(normalizer(catalog), false);
    write_catalog_targets({{target, std::nullopt, bytes}});
}

} // namespace zedo::shell
