/*
 * Loads a chapter bank for the Office sections and accepts it only if it matches a fixed table of
 * categories and counts. load_ms_chapter_bank settles the paths, passes reading and validation to
 * the chapter cache as a callback, and filters by section at the end. Validation moves from the
 * question total to unique ids, then each record's shape and, with an asset root, its files, and
 * last the category groups. The order matters, because later steps dereference what earlier ones
 * have proved. The first failed check throws ValueError.
 */
#include "subjects/ms_office/chapter_bank.h"

#include <set>
#include <system_error>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/chapter_bank_cache.h"
#include "subjects/json_file.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::integer_member;
using base::text_member;
using base::ValueError;

namespace {

// The result points into the static table and stays valid for the whole run. Null means an unknown
// section, which callers use as their test.
const ChapterCategoryTable* ms_section_table(const std::string& section) {
    for (const auto& [code, categories] : MS_SECTION_CATEGORIES()) {
        if (code == section) {
            return &categories;
        }
    }
    return nullptr;
}

// For ms_word this is 3 + 36 + 29 + 10 + 8 + 6 = 92 questions.
std::size_t section_total(const ChapterCategoryTable& table) {
    std::size_t total = 0;
    for (const auto& entry : table) {
        total += entry.second;
    }
    return total;
}

// A row that is not a map, or has no integer under `key`, adds 0. Such a row gets no message of
// its own and shows up only when the sum misses the header.
std::int64_t row_sum(const Value& rows, const char* key) {
    std::int64_t sum = 0;
    for (const auto& row : rows.items()) {
        sum += row.is_map() ? integer_member(row, key).value_or(0) : 0;
    }
    return sum;
}

// The section is tested first, and check_categories relies on that when it dereferences the table
// of each section.
void check_record_shape(const Value& record) {
    const std::string section = text_member(record, "section_code");
    if (ms_section_table(section) == nullptr) {
        throw ValueError("unknown MS chapter section: " + section);
    }
    const Value* prompt = record.get("prompt");
    if (prompt == nullptr || !prompt->is_text() || base::strip(prompt->as_text()).empty()) {
        throw ValueError("MS chapter prompt is required");
    }
    if (!integer_member(record, "internal_id")) {
        throw ValueError("MS chapter internal_id must be an integer");
    }
    const std::optional<std::int64_t> tenths = integer_member(record, "score_tenths");
    if (!tenths || *tenths <= 0) {
        throw ValueError("MS chapter score_tenths must be positive");
    }
    const Value* hundredths_value = record.get("score_hundredths");
    // Hundredths are optional: missing or null means the record is scored in tenths alone. A value
    // that is present but not an integer becomes 0 and is refused as not positive.
    const bool exact = hundredths_value != nullptr && !hundredths_value->is_null();
    const std::int64_t hundredths = exact ? integer_member(record, "score_hundredths").value_or(0) : 0;
    if (exact && hundredths <= 0) {
        throw ValueError("MS chapter score_hundredths must be positive");
    }
    // Called only for its checks, so the returned path is dropped. A missing key is passed on as a
    // null value.
    for (const char* key : {"candidate_file", "materials_dir", "full_answer_dir"}) {
        const Value* value = record.get(key);
        chapter_relative_path(value != nullptr ? *value : Value());
    }
    const Value* rows = record.get("score_rows");
    if (rows == nullptr || !rows->is_list() || rows->items().empty()) {
        throw ValueError("MS chapter score rows are required");
    }
    // The rows must add up exactly: a header of 20 tenths fits rows of 5 and 15, but not 5 and 10.
    if (row_sum(*rows, "max_tenths") != *tenths) {
        throw ValueError("MS chapter score-row total does not match the header");
    }
    if (exact && row_sum(*rows, "max_hundredths") != hundredths) {
        throw ValueError("MS chapter exact score-row total does not match");
    }
}

// A declared folder of files under the asset root: sizes, digests and the digest of the whole list.
void check_tree(const Value& record, const fs::path& asset_root, const char* folder_key, const char* list_key,
                const char* digest_key, bool empty_allowed) {
    const std::string folder_text = chapter_relative_path(*record.get(folder_key));
    // Root and folder are both resolved before they are compared, so a folder that leaves the root
    // through a link is refused.
    const fs::path root = base::_resolved(fs::absolute(asset_root));
    const fs::path folder = base::_resolved(root / base::utf8_path(folder_text));
    if (!base::_is_within(root, folder)) {
        throw ValueError("chapter asset escaped the application root");
    }
    const Value* files = record.get(list_key);
    if (files == nullptr || !files->is_list() || (files->items().empty() && !empty_allowed)) {
        throw ValueError("MS chapter file manifest must not be empty");
    }
    const std::string declared_tree = base::to_lower(text_member(record, digest_key));
    // An accepted empty list returns from this branch before the directory test, so its folder
    // need not exist on disk.
    if (files->items().empty()) {
        if (declared_tree != base::sha256_hex("")) {
            throw ValueError("MS chapter empty asset tree digest mismatch");
        }
        return;
    }
    if (!fs::is_directory(folder)) {
        throw ValueError("MS chapter asset directory is missing: " + folder_text);
    }
    // Holds case-folded paths, so "A.docx" and "a.docx" count as duplicates; on a file system that
    // ignores case they would be the same file.
    std::set<std::string> aliases;
    for (const auto& entry : files->items()) {
        const Value* path_value = entry.is_map() ? entry.get("path") : nullptr;
        const std::string path = chapter_relative_path(path_value != nullptr ? *path_value : Value());
        if (!aliases.insert(base::casefold(path)).second) {
            throw ValueError("MS chapter asset paths must be unique");
        }
        const fs::path file = folder / base::utf8_path(path);
        std::error_code error;
        // symlink_status looks at the entry itself, so a file that is a link is refused even when
        // its target is a regular file.
        if (!base::_is_within(folder, file) || !fs::is_regular_file(fs::symlink_status(file, error))) {
            throw ValueError("MS chapter asset file is missing: " + path);
        }
        const std::optional<std::int64_t> size = integer_member(entry, "size");
        // The tests run left to right: the size is known to be present and not negative before the
        // cast, and `error` is read after file_size has set it. A size of 0 is allowed for an
        // empty file.
        if (!size || *size < 0 || static_cast<std::uintmax_t>(*size) != fs::file_size(file, error) || error) {
            throw ValueError("MS chapter asset size mismatch");
        }
        // The declared digest is lowered first, so upper-case digits are accepted here.
        if (base::to_lower(text_member(entry, "sha256")) != base::sha256_file_hex(file)) {
            throw ValueError("MS chapter asset digest mismatch");
        }
    }
    // Runs after every listed file has matched, and ties the list as a whole to the digest in the
    // record.
    if (declared_tree != chapter_files_digest(*files)) {
        throw ValueError("MS chapter asset tree digest mismatch");
    }
}

void check_record_assets(const Value& record, const fs::path& asset_root) {
    // Only presentation questions may come without material files; an answer folder must list at
    // least one file in every section.
    const bool presentation = text_member(record, "section_code") == "ms_presentation";
    check_tree(record, asset_root, "materials_dir", "material_files", "material_sha256", presentation);
    check_tree(record, asset_root, "full_answer_dir", "answer_files", "answer_sha256", false);
    // The reference image wins over the question image, and only the chosen one is checked. When
    // both are missing or null, the record passes without an image.
    const Value* image = record.get("reference_prompt_image");
    if (image == nullptr || image->is_null()) {
        image = record.get("question_image");
    }
    if (image != nullptr && !image->is_null()) {
        const fs::path root = base::_resolved(fs::absolute(asset_root));
        const fs::path file = base::_resolved(root / base::utf8_path(chapter_relative_path(*image)));
        if (!base::_is_within(root, file) || !fs::is_regular_file(file)) {
            throw ValueError("MS chapter prompt image is missing");
        }
    }
}

// Consecutive records of one category form a group; each section's groups must be its table. A category index
// counts by its numeric value (missing as 0).
void check_categories(const Value& records, const std::set<std::string>& sections) {
    // The comparison is made on doubles, so an index of 2.0 fits position 2. An index that is
    // missing or not a number counts as 0 and fits position 0 only.
    const auto numeric_position = [](const Value& record, std::size_t position) {
        const Value* index = record.get("category_index");
        const double value = index != nullptr && index->is_number() ? base::number_of(*index).value_or(0) : 0;
        return value == static_cast<double>(position);
    };
    for (const std::string& section : sections) {
        // The groups are compared with the table as a whole: ms_spreadsheet needs 18, 13, 53 and
        // 14 records under its four categories. The table pointer cannot be null here, because
        // check_record_shape has already refused unknown sections.
        if (chapter_bank_detail::category_groups(records, section, numeric_position,
                                                 "MS chapter category indices must be consecutive") !=
            *ms_section_table(section)) {
            throw ValueError("MS chapter category counts do not match the reference");
        }
    }
}

} // namespace

// The table is built once, on the first call, and references to it stay valid. Its counts are
// exact requirements, so changing one also changes the question total the validator accepts.
const ChapterSectionTables& MS_SECTION_CATEGORIES() {
    static const ChapterSectionTables tables = {
        {"ms_word", {{"文件", 3}, {"开始", 36}, {"插入", 29}, {"设计", 10}, {"页面布局", 8}, {"引用与审阅", 6}}},
        {"ms_spreadsheet", {{"开始", 18}, {"插入", 13}, {"公式与函数", 53}, {"数据", 14}}},
        {"ms_presentation", {{"开始", 13}, {"插入", 35}, {"设计", 11}, {"切换与动画", 17}, {"放映", 4}}}};
    return tables;
}

Value validate_ms_chapter_bank(const Value& bank, const std::optional<fs::path>& asset_root) {
    const Value* records = bank.is_map() ? bank.get("questions") : nullptr;
    if (records == nullptr || !records->is_list()) {
        throw ValueError("MS chapter bank must contain a questions list");
    }
    // Only the sections found in the bank are expected, so a bank may leave a section out but must
    // hold each one it uses in full. Records that are not maps are passed over here and refused by
    // the id check.
    std::set<std::string> sections;
    for (const auto& record : records->items()) {
        if (record.is_map()) {
            sections.insert(text_member(record, "section_code"));
        }
    }
    // Word and presentation together need 92 + 80 = 172 questions. An unknown section adds nothing
    // to the total, and an empty list passes with an expected total of 0.
    std::size_t expected = 0;
    for (const std::string& section : sections) {
        if (const ChapterCategoryTable* table = ms_section_table(section)) {
            expected += section_total(*table);
        }
    }
    if (records->items().size() != expected) {
        throw ValueError("MS chapter bank question total does not match its sections");
    }
    // This loop finishes before any shape check, so the next one can treat every record as a map.
    std::set<std::string> ids;
    for (const auto& record : records->items()) {
        if (!record.is_map() || !ids.insert(text_member(record, "id")).second) {
            throw ValueError("MS chapter question ids must be unique");
        }
    }
    for (const auto& record : records->items()) {
        check_record_shape(record);
        // Without an asset root the files on disk are not touched; the declared paths still go
        // through the shape check.
        if (asset_root) {
            check_record_assets(record, *asset_root);
        }
    }
    check_categories(*records, sections);
    return *records;
}

Value load_ms_chapter_bank(const std::optional<std::string>& section_code, const std::optional<fs::path>& path,
                           const std::optional<fs::path>& asset_root, bool verify_assets) {
    // An unknown section is refused before any path is resolved or file read.
    if (section_code && ms_section_table(*section_code) == nullptr) {
        throw ValueError("unknown MS chapter section: " + *section_code);
    }
    const fs::path bank_file = base::_resolved(
        fs::absolute(base::content_file(path.value_or(chapter_module_root() / base::utf8_path(MS_CHAPTER_BANK_NAME)))));
    // Assets are looked up under the given root, or else in the bank file's own folder. With
    // verification off there is no root, which makes the validator skip the files.
    const std::optional<fs::path> validation_root =
        verify_assets ? std::optional<fs::path>(asset_root ? base::_resolved(fs::absolute(*asset_root))
                                                           : bank_file.parent_path())
                      : std::nullopt;
    // An empty path stands for a load without asset checks, so the cache is told which kind of
    // load this is as well as which file.
    const Value records = cached_chapter_records({bank_file, validation_root.value_or(fs::path())},
                                                 [&] { return validate_ms_chapter_bank(read_json_document(bank_file), validation_root); });
    // The filter comes after validation of the whole bank, so a bad record in one section also
    // fails a request for another.
    return section_code ? records_of_section(records, *section_code) : records;
}

} // namespace zedo::subjects
