// Answers that real office programs and libraries wrote for the demo's office questions and chapter records
// (tests/pages/corpus, made by hand with make_corpus.py from each prompt's instruction text), scored through the
// pages' own sessions: every producer's full answer earns full marks, the material it saved untouched earns nothing,
// the first step alone earns part, a file of the right kind that does none of the task (where the corpus has one)
// nothing, and a file cut in half is refused with one Chinese message. Every row of every score reads as a student's
// words (the report-words check of tools/student_words).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "base/value.h"
#include "pages/office/operation_rules.h"
#include "pages/office/sessions.h"
#include "report_words.h"
#include "student_words.h"
#include "subjects/ms65/content.h"
#include "subjects/ms_office/chapter_bank.h"
#include "subjects/ms_office/chapter_session.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/session.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/formulas/normalise.h"

namespace zedo::pages {
namespace {

namespace fs = std::filesystem;
using base::Value;

using zedo::testing::source_root;

struct Scored {
    bool refused = false;
    std::string message;
    std::int64_t earned = 0;
    std::int64_t max = 0;
    // The report's rows that do not read as a student's words, one a line.
    std::vector<std::string> faults;
};

// The faults of a result's rows as the score windows show them.
std::vector<std::string> report_faults(const Value& result, const Value& record)
{
    static const std::vector<std::string> functions(wps_spreadsheet_scoring::FORMULA_FUNCTION_SNAPSHOT.begin(),
                                                    wps_spreadsheet_scoring::FORMULA_FUNCTION_SNAPSHOT.end());
    std::vector<std::string> faults;
    for (const auto& row : office_report_row_texts(office_report_result(result, record))) {
        for (const auto& fault : student_words::report_faults(
                 {row.ordinal, row.requirement, row.standard_answer, row.candidate_answer, row.logic}, functions)) {
            faults.push_back("row " + row.ordinal + ": " + fault.kind + " “" + fault.piece + "” in " +
                             row.standard_answer + " ⇒ " + row.candidate_answer);
        }
    }
    return faults;
}

const Value& record_of(const Value& bank, const std::string& id)
{
    for (const Value& record : bank.items()) {
        if (record.get("id")->as_text() == id) {
            return record;
        }
    }
    throw base::ValueError("no chapter record " + id);
}

// A WPS chapter record's score through its chapter session, as the chapter page makes it: the materials
// installed, the office program started on the candidate (which ends the session's trust in the installed
// state), the file put in the candidate's place.
Value wps_chapter_score(const std::string& id, const fs::path& file, const fs::path& work, Value* record)
{
    const fs::path demo = source_root() / "content" / "demo";
    // Loaded once: the bank is large and every answer set scores four files against it.
    static const Value bank = subjects::load_wps_chapter_bank(std::nullopt, demo / "wps_chapter_bank.json", demo, true);
    *record = record_of(bank, id);
    subjects::WpsChapterSession session(work, *record, demo);
    session.extract_resources();
    session.mark_candidate_opened();
    testing::copy_over(file, session.candidate_path());
    return session.score();
}

// An MS chapter record's score through its chapter session, as the chapter pages make it: the materials
// installed, the file put in the candidate's place.
Value chapter_score(const std::string& subject, const std::string& id, const fs::path& file, const fs::path& work,
                    Value* record)
{
    if (id.rfind("WPS", 0) == 0) {
        return wps_chapter_score(id, file, work, record);
    }
    const fs::path demo = source_root() / "content" / "demo";
    const fs::path root = subject == "65" ? subjects::get_ms65_source_root(demo) : demo;
    static std::map<std::string, Value> banks;
    auto loaded = banks.find(subject);
    if (loaded == banks.end()) {
        loaded = banks
                     .emplace(subject,
                              subjects::load_ms_chapter_bank(std::nullopt, root / "ms_chapter_bank.json", root, true))
                     .first;
    }
    const Value& bank = loaded->second;
    *record = record_of(bank, id);
    subjects::MsChapterSession session(work, *record, root);
    session.extract_resources();
    testing::copy_over(file, session.candidate_path());
    Value result = session.score();
    result.as_map().set("earned_units", *result.get("earned_hundredths"));
    result.as_map().set("max_units", *result.get("max_hundredths"));
    return result;
}

Scored score(const std::string& subject, const std::string& question, const fs::path& file)
{
    testing::TempDir work;
    Scored scored;
    try {
        Value record;
        const Value result = question.find("-CH") != std::string::npos
                                 ? chapter_score(subject, question, file, work.path(), &record)
                                 : score_office_candidate(source_root() / "content" / "demo", subject, question, file,
                                                          work.path(), &record);
        scored.earned = result.get("earned_units")->as_int64();
        scored.max = result.get("max_units")->as_int64();
        scored.faults = report_faults(result, record);
    } catch (const base::Error& error) {
        scored.refused = true;
        scored.message = error.what();
    }
    return scored;
}

fs::path corpus_dir()
{
    return source_root() / "tests" / "pages" / "corpus";
}

// One test per answer set of the corpus listing, so that a long run can be split between processes (GoogleTest's
// shards). A listing that cannot be read gives one entry that fails with the reason.
struct CorpusEntry {
    std::string name;
    Value answer;
    std::string error;
};

void PrintTo(const CorpusEntry& entry, std::ostream* out)
{
    *out << entry.name;
}

std::vector<CorpusEntry> corpus_entries()
{
    std::vector<CorpusEntry> entries;
    try {
        const Value listing = base::json::parse(testing::file_bytes(corpus_dir() / "corpus.json"));
        for (const Value& answer : listing.get("answers")->items()) {
            std::string name = answer.get("subject")->as_text() + "_" + answer.get("question")->as_text() + "_" +
                               answer.get("producer")->as_text();
            for (char& c : name) {
                if (!std::isalnum(static_cast<unsigned char>(c))) {
                    c = '_';
                }
            }
            entries.push_back({std::move(name), answer, {}});
        }
    } catch (const std::exception& error) {
        entries.push_back({"unreadable_listing", Value(), error.what()});
    }
    if (entries.empty()) {
        entries.push_back({"empty_listing", Value(), "the corpus lists no answers"});
    }
    return entries;
}

class OfficeCorpus : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(OfficeCorpus, TheProducersAnswersScoreAsTheirStepsDeserve)
{
    const CorpusEntry& entry = GetParam();
    ASSERT_TRUE(entry.error.empty()) << entry.error;
    const Value& answer = entry.answer;
    const std::string subject = answer.get("subject")->as_text();
    const std::string question = answer.get("question")->as_text();
    const Value& files = *answer.get("files");
    const auto scored = [&](const char* variant) {
        return score(subject, question, corpus_dir() / files.get(variant)->as_text());
    };

    const auto words = [](const char* variant, const Scored& result) {
        std::string lines;
        for (const std::string& fault : result.faults) {
            lines += "\n  " + fault;
        }
        EXPECT_TRUE(result.faults.empty()) << variant << " report is not in a student's words:" << lines;
    };

    const Scored full = scored("full");
    ASSERT_FALSE(full.refused) << full.message;
    EXPECT_GT(full.max, 0);
    EXPECT_EQ(full.earned, full.max) << "full answer";
    words("full", full);

    const Scored material = scored("material");
    ASSERT_FALSE(material.refused) << material.message;
    EXPECT_EQ(material.earned, 0) << "material saved untouched";
    words("material", material);

    // A task of a single step has no half answer.
    if (files.get("half") != nullptr) {
        const Scored half = scored("half");
        ASSERT_FALSE(half.refused) << half.message;
        EXPECT_GT(half.earned, 0) << "first step only";
        EXPECT_LT(half.earned, half.max) << "first step only";
        words("half", half);
    }

    // A file of the right kind that does nothing the task asks (numbers only, blank slides).
    if (files.get("unrelated") != nullptr) {
        const Scored unrelated = scored("unrelated");
        ASSERT_FALSE(unrelated.refused) << unrelated.message;
        EXPECT_EQ(unrelated.earned, 0) << "a file that does none of the task";
        words("unrelated", unrelated);
    }

    // Cut in half, the file is refused before any scorer reads it, in one message in the student's words.
    const Scored damaged = scored("damaged");
    EXPECT_TRUE(damaged.refused) << "damaged copy earned " << damaged.earned << " of " << damaged.max;
    EXPECT_NE(damaged.message.find("已损坏或不完整"), std::string::npos) << damaged.message;
    EXPECT_EQ(student_words::english_words(damaged.message), std::vector<std::string>{}) << damaged.message;
}

INSTANTIATE_TEST_SUITE_P(Answers, OfficeCorpus, ::testing::ValuesIn(corpus_entries()),
                         [](const ::testing::TestParamInfo<CorpusEntry>& info) { return info.param.name; });

} // namespace
} // namespace zedo::pages
