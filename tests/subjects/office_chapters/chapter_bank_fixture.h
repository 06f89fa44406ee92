/*
 * Builds chapter banks in memory that pass validation unchanged, so a test can spoil one field and
 * expect one particular error. The category tables of the code under test set how many records
 * there are and in which order. Records and files on disk draw on the same constants, so declared
 * sizes and digests agree, but a test that validates against a content root must call
 * `write_chapter_assets` on it first.
 */
#pragma once

// Generated WPS chapter banks of the exact sizes the bank demands, all sharing one small material folder and one
// answer patch, which `write_chapter_assets` writes under a content root.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "base/value.h"
#include "subjects/office_chapters/bank.h"

namespace zedo::testing {

// Records and the patch manifest compute size and SHA-256 from these two strings, so editing a
// text keeps them consistent.
inline const std::string CHAPTER_DOCUMENT = "chapter document bytes";
inline const std::string CHAPTER_PAYLOAD = "answer payload bytes";
// Not computed from files: `answer_sha256` and the manifest's `target_tree_sha256` both take this
// value, and they have to be equal.
inline const std::string CHAPTER_ANSWER_TREE(64, 'a');

inline base::Value chapter_material_files() {
    return base::Value::list({base::Value(base::Map{{base::Value("path"), base::Value("WPS.docx")},
                                                    {base::Value("size"), base::Value(CHAPTER_DOCUMENT.size())},
                                                    {base::Value("sha256"), base::Value(base::sha256_hex(CHAPTER_DOCUMENT))}})});
}

// Any section other than the first two gets the presentation prefix, so a misspelt section is not
// noticed here.
inline const char* chapter_id_prefix(const std::string& section) {
    return section == "wps_word" ? "WPSWORD" : (section == "wps_spreadsheet" ? "WPSSHEET" : "WPSPRESENT");
}

/// One valid record of `section` and `category`; `number` is its position in the whole bank from 1.
inline base::Value chapter_record(const std::string& section, const std::string& category, std::size_t index,
                                  std::size_t count, std::size_t number, int schema) {
    char id[32];
    // The longest id, such as WPSPRESENT-CH240, takes 17 bytes with its terminator.
    std::snprintf(id, sizeof id, "%s-CH%03zu", chapter_id_prefix(section), number);
    // The single row's `max_tenths` equals `score_tenths`, because validation compares the row
    // total with the header.
    base::Value record = base::json::parse(R"({"prompt": "设置文字格式", "topic": "字体设置", "score_tenths": 10,
      "scoring_rules": [], "score_rows": [{"ordinal": 1, "max_tenths": 10, "logic": "单一", "knowledge_point": "",
        "requirement": "", "standard_answer": "", "candidate_answer": ""}],
      "materials_dir": "chapters/materials", "candidate_file": "WPS.docx", "answer_patch_dir": "chapters/patch",
      "source_question_id": "SOURCE-1"})");
    base::Map& map = record.as_map();
    map["id"] = base::Value(id);
    map["section_code"] = base::Value(section);
    map["category"] = base::Value(category);
    map["category_index"] = base::Value(index);
    map["internal_id"] = base::Value(1000 + number);
    map["material_files"] = chapter_material_files();
    // Derived from the declared list, so a test that edits `material_files` leaves this digest as
    // it was.
    map["material_sha256"] = base::Value(subjects::chapter_files_digest(chapter_material_files()));
    map["answer_sha256"] = base::Value(CHAPTER_ANSWER_TREE);
    // Schema 1 rejects any record that carries this key, so it is added for schema 2 only.
    if (schema == 2) {
        map["reference_picker"] = base::Value(base::Map{{base::Value("schema_version"), base::Value(2)},
                                                        {base::Value("topic"), base::Value("字体设置")},
                                                        {base::Value("category_count"), base::Value(count)}});
    }
    return record;
}

/// A complete bank of the schema's tables.
inline base::Value chapter_bank(int schema) {
    const auto& tables = schema == 1 ? subjects::SECTION_CATEGORIES() : subjects::SECTION_CATEGORIES_V2();
    base::Value records = base::Value::list();
    std::size_t number = 0;
    for (const auto& [section, categories] : tables) {
        for (const auto& [category, count] : categories) {
            for (std::size_t index = 1; index <= count; ++index) {
                // `number` runs on through the whole bank and keeps ids unique, while `index`
                // restarts at 1 in each category.
                records.append(chapter_record(section, category, index, count, ++number, schema));
            }
        }
    }
    return base::Value(base::Map{{base::Value("schema_version"), base::Value(schema)},
                                 {base::Value("questions"), std::move(records)}});
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

/// The material folder and answer patch every generated record names.
inline void write_chapter_assets(const std::filesystem::path& root) {
    write_text(root / "chapters" / "materials" / "WPS.docx", CHAPTER_DOCUMENT);
    write_text(root / "chapters" / "patch" / "payload.bin", CHAPTER_PAYLOAD);
    write_text(root / "chapters" / "patch" / "manifest.json",
               R"({"schema_version": 1, "candidate_file": "WPS.docx", "target_tree_sha256": ")" + CHAPTER_ANSWER_TREE +
                   R"(", "replace": [{"payload": "payload.bin", "size": )" + std::to_string(CHAPTER_PAYLOAD.size()) +
                   R"(, "sha256": ")" + base::sha256_hex(CHAPTER_PAYLOAD) + R"("}]})");
}

} // namespace zedo::testing
