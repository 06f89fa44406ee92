/*
 * Builds a throwaway folder tree of workbooks and the JSON bank that describes it. A shared folder
 * table drives the constructor, which copies one workbook into each snapshot folder under the
 * temporary root. `question` assembles a record as JSON text, asking `files_json` for the digest
 * and size of each copy, and `bank` collects such records. Manifests reflect the copies at the
 * time of the call, so altering a copy afterwards makes an earlier record stale.
 */
#pragma once

// An asset tree of MS spreadsheet questions made from the LibreOffice workbooks in data/ms_spreadsheet: one
// three-step question (material, three step snapshots, full answer) that every record of a generated bank
// shares, with its declared sizes and digests.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "base/value.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::testing {

inline std::filesystem::path ms_spreadsheet_data()
{
    return source_path("tests/subjects/data/ms_spreadsheet");
}

/// The snapshot folders of the shared question and the workbook each one holds.
inline const std::vector<std::pair<std::string, std::string>>& ms_spreadsheet_folders()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    // Each step's material is the workbook that answers the step before it, and the full answer
    // equals the answer of step 3; keep that chain when changing an entry.
    static const std::vector<std::pair<std::string, std::string>> folders = {
        {"materials/q", "before"}, {"answers/full", "step3"}, {"steps/p1m", "before"}, {"steps/p1a", "step1"},
        {"steps/p2m", "step1"},    {"steps/p2a", "step2"},    {"steps/p3m", "step2"},  {"steps/p3a", "step3"},
    };
    return folders;
}

class MsSpreadsheetAssets {
public:
    static constexpr const char* CANDIDATE = "sheet.xlsx";

    MsSpreadsheetAssets()
    {
        for (const auto& [folder, workbook] : ms_spreadsheet_folders()) {
            std::filesystem::create_directories(m_root / folder);
            // The copy takes the candidate name whatever the source is called, which is what lets
            // one file name serve all the manifests. An existing target would make `copy_file`
            // throw.
            std::filesystem::copy_file(ms_spreadsheet_data() / (workbook + ".xlsx"), m_root / folder / CANDIDATE);
        }
    }

    // The reference is valid while this object lives, so keep the assets alive as long as a
    // session or validator uses the path.
    const std::filesystem::path& root() const { return m_root.path(); }
    /// A fixture workbook ("before", "step1", ... "half", "other_sheet").
    static std::filesystem::path workbook(const std::string& name) { return ms_spreadsheet_data() / (name + ".xlsx"); }

    /// The declared file list of a snapshot folder.
    std::string files_json(const std::string& folder) const
    {
        // The copy is read again on each call, and a missing folder makes the digest or size
        // lookup fail. The result is a complete JSON array, ready to be spliced in or parsed by
        // itself.
        const std::filesystem::path file = m_root / folder / CANDIDATE;
        return "[{\"path\": \"" + std::string(CANDIDATE) + "\", \"sha256\": \"" + base::sha256_file_hex(file) +
               "\", \"size\": " + std::to_string(std::filesystem::file_size(file)) + "}]";
    }

    /// A valid record at `ordinal` (steps of 700, 600 and 700 units).
    base::Value question(int ordinal) const
    {
        char code[8];
        std::snprintf(code, sizeof code, "Q%03d", ordinal);
        const std::string q(code);
        std::string steps, practice, rules;
        // These must sum to the 2000 units of the header: 700 + 600 + 700, with no residual. The
        // same figure goes into the step, the practice step and the rule, so the three levels
        // agree.
        const int units[3] = {700, 600, 700};
        for (int i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            // For ordinal 3 and i = 2 this gives step Q003-S02, practice step Q003-P02 and rule
            // Q003-S02-R01. The rule names both of the others, and the practice step lists the
            // step, so a renamed id has to change in all of them.
            const std::string step = q + "-S0" + n;
            const std::string p = q + "-P0" + n;
            const std::string sep = i > 1 ? ", " : "";
            const std::string u = std::to_string(units[i - 1]);
            steps += sep + "{\"id\": \"" + step + "\", \"score_units\": " + u + "}";
            practice += sep + "{\"id\": \"" + p + "\", \"ordinal\": " + n + ", \"step_ids\": [\"" + step +
                        "\"], \"score_units\": " + u + ", \"materials_dir\": \"steps/p" + n +
                        "m\", \"material_files\": " + files_json("steps/p" + n + "m") + ", \"answer_dir\": \"steps/p" +
                        n + "a\", \"answer_files\": " + files_json("steps/p" + n + "a") + "}";
            rules += sep + "{\"id\": \"" + step + "-R01\", \"step_id\": \"" + step + "\", \"practice_step_id\": \"" + p +
                     "\", \"score_units\": " + u + ", \"source_ordinal\": " + n +
                     ", \"reference_material_dir\": \"steps/p" + n + "m\", \"reference_answer_dir\": \"steps/p" + n +
                     "a\", \"logic\": \"单一\"}";
        }
        // The pieces are joined without escaping, so a quote or backslash added to a text value
        // must already be escaped for JSON. Parsing here makes malformed text fail in the fixture
        // instead of in the code under test.
        return base::json::parse("{\"id\": \"MSEXCEL-" + q + "\", \"ordinal\": " + std::to_string(ordinal) +
                                 ", \"source_internal_id\": " + std::to_string(1000 + ordinal) +
                                 ", \"score\": 20, \"score_units\": 2000, \"prompt\": \"完成表格操作\", "
                                 "\"prompt_images\": [], \"candidate_workbook\": \"sheet.xlsx\", "
                                 "\"materials_dir\": \"materials/q\", \"material_files\": " +
                                 files_json("materials/q") +
                                 ", \"full_answer_dir\": \"answers/full\", \"full_answer_files\": " +
                                 files_json("answers/full") + ", \"steps\": [" + steps + "], \"practice_steps\": [" +
                                 practice + "], \"scoring_rules\": [" + rules + "]}");
    }

    /// A valid bank of 28 records.
    base::Value bank() const
    {
        // Ordinals run from 1 without gaps, giving ids MSEXCEL-Q001 to MSEXCEL-Q028. The records
        // differ in ordinals and ids but point at the same folders.
        base::Value questions = base::Value::list();
        for (int ordinal = 1; ordinal <= 28; ++ordinal) {
            questions.append(question(ordinal));
        }
        base::Map bank;
        bank.set("schema_version", base::Value(1));
        bank.set("subject_code", base::Value("ms_spreadsheet"));
        bank.set("questions", questions);
        return base::Value(std::move(bank));
    }

private:
    TempDir m_root;
};

} // namespace zedo::testing
