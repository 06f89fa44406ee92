/*
 * Builds a throwaway folder tree of decks and the JSON bank that describes it. The constructor
 * copies the source decks into the temporary root. `question` then writes a record as JSON text,
 * taking digests and sizes from those copies through `entry_json`, and parses it. `bank` wraps the
 * generated records in the outer map. Since file facts are read when a record is built, a test
 * that wants a stale manifest has to alter the tree after building it.
 */
#pragma once

// An asset tree of MS presentation questions made from the LibreOffice decks in data/ms_presentation: one
// two-step question (700 units each and a residual of 100) that every record of a generated bank shares, and a
// create-from-scratch folder whose materials hold no presentation.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "base/value.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::testing {

class MsPresentationAssets {
public:
    static constexpr const char* CANDIDATE = "deck.pptx";

    // Points into the source tree rather than at the temporary copy, so a test that wants to alter
    // a deck has to copy it first.
    static std::filesystem::path deck(const std::string& name)
    {
        return source_path("tests/subjects/data/ms_presentation") / (name + ".pptx");
    }

    MsPresentationAssets()
    {
        // The snapshots chain: step 2 starts from the deck that answers step 1, and the full
        // answer is the deck that answers step 2.
        const std::vector<std::pair<std::string, std::string>> folders = {
            {"materials/q", "before"}, {"answers/full", "step2"}, {"steps/p1m", "before"},
            {"steps/p1a", "step1"},    {"steps/p2m", "step1"},    {"steps/p2a", "step2"}};
        for (const auto& [folder, name] : folders) {
            std::filesystem::create_directories(m_root / folder);
            // `copy_file` without options throws if the target exists, so a folder may appear just
            // once in the table.
            std::filesystem::copy_file(deck(name), m_root / folder / CANDIDATE);
        }
        std::filesystem::create_directories(m_root / "scratch");
        std::ofstream(m_root / "scratch/readme.txt") << "新建演示文稿";
    }

    // The reference lives as long as this object, so the assets must outlive the code that reads
    // through it.
    const std::filesystem::path& root() const { return m_root.path(); }

    // Returns a bare object, so callers add the array brackets. Nothing is escaped: `name` must be
    // plain text without quotes or backslashes.
    std::string entry_json(const std::string& folder, const std::string& name = CANDIDATE) const
    {
        const std::filesystem::path file = m_root / folder / name;
        return "{\"path\": \"" + name + "\", \"sha256\": \"" + base::sha256_file_hex(file) +
               "\", \"size\": " + std::to_string(std::filesystem::file_size(file)) + "}";
    }

    /// A valid record at `ordinal`: two steps of 700 units and a residual of 100.
    base::Value question(int ordinal) const
    {
        char code[8];
        std::snprintf(code, sizeof code, "%03d", ordinal);
        // For ordinal 7 the steps are Q007-S01 and Q007-S02, with rules such as Q007-S01-R01; just
        // the record id carries the MSPRESENT- prefix.
        const std::string q = std::string("Q") + code;
        std::string steps, rules;
        for (int i = 1; i <= 2; ++i) {
            const std::string n = std::to_string(i);
            const std::string id = q + "-S0" + n;
            const std::string sep = i > 1 ? ", " : "";
            steps += sep + "{\"id\": \"" + id + "\", \"ordinal\": " + n +
                     ", \"score_units\": 700, \"step_materials_dir\": \"steps/p" + n + "m\", \"material_files\": [" +
                     entry_json("steps/p" + n + "m") + "], \"step_answers_dir\": \"steps/p" + n +
                     "a\", \"answer_files\": [" + entry_json("steps/p" + n + "a") + "], \"label\": \"第" + n + "步\"}";
            rules += sep + "{\"id\": \"" + id + "-R01\", \"practice_step_id\": \"" + id + "\", \"source_ordinal\": " + n +
                     ", \"score_units\": 700, \"reference_material_dir\": \"steps/p" + n +
                     "m\", \"reference_answer_dir\": \"steps/p" + n + "a\"}";
        }
        // The units must add up: 700 + 700 + 100 unassigned = 1500, which is the score of 15 at
        // 100 units a point. Changing a step's units means changing the header or the residual
        // too.
        return base::json::parse(
            "{\"id\": \"MSPRESENT-Q" + std::string(code) + "\", \"ordinal\": " + std::to_string(ordinal) +
            ", \"source_internal_id\": " + std::to_string(500 + ordinal) +
            ", \"score\": 15, \"score_units\": 1500, \"prompt\": \"完成演示文稿操作\", "
            "\"candidate_presentation\": \"deck.pptx\", \"materials_dir\": \"materials/q\", \"material_files\": [" +
            entry_json("materials/q") + "], \"full_answer_dir\": \"answers/full\", \"full_answer_files\": [" +
            entry_json("answers/full") + "], \"practice_steps\": [" + steps + "], \"scoring_rules\": [" + rules +
            "], \"unassigned_score_units\": 100}");
    }

    /// A valid bank of 32 records.
    base::Value bank() const
    {
        base::Value questions = base::Value::list();
        for (int ordinal = 1; ordinal <= 32; ++ordinal) {
            questions.append(question(ordinal));
        }
        // The questions go in as a finished list, so append records before this point.
        base::Map bank;
        bank.set("schema_version", base::Value(1));
        bank.set("subject_code", base::Value("ms_presentation"));
        bank.set("questions", questions);
        return base::Value(std::move(bank));
    }

private:
    TempDir m_root;
};

} // namespace zedo::testing
