// Answers that real office programs and libraries wrote for the demo's office questions and chapter records
// (tests/pages/corpus, made by hand with make_corpus.py from each prompt's instruction text), scored through the
// pages' own sessions: every producer's full answer earns full marks, the material it saved untouched earns nothing,
// the first step alone earns part, and a file cut in half is refused or earns nothing.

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
#include "pages/office/sessions.h"
#include "subjects/ms65/content.h"
#include "subjects/ms_office/chapter_bank.h"
#include "subjects/ms_office/chapter_session.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/session.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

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
};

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
Value wps_chapter_score(const std::string& id, const fs::path& file, const fs::path& work)
{
    const fs::path demo = source_root() / "content" / "demo";
    // Loaded once: the bank is large and every answer set scores four files against it.
    static const Value bank = subjects::load_wps_chapter_bank(std::nullopt, demo / "wps_chapter_bank.json", demo, true);
    subjects::WpsChapterSession session(work, record_of(bank, id), demo);
    session.extract_resources();
    session.mark_candidate_opened();
    testing::copy_over(file, session.candidate_path());
    return session.score();
}

// An MS chapter record's score through its chapter session, as the chapter pages make it: the materials
// installed, the file put in the candidate's place.
Value chapter_score(const std::string& subject, const std::string& id, const fs::path& file, const fs::path& work)
{
    if (id.rfind("WPS", 0) == 0) {
        return wps_chapter_score(id, file, work);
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
    subjects::MsChapterSession session(work, record_of(bank, id), root);
    session.extract_resources();
    testing::copy_over(file, session.candidate_path());
    const Value result = session.score();
    base::Map units;
    units.set("earned_units", *result.get("earned_hundredths"));
    units.set("max_units", *result.get("max_hundredths"));
    return Value(units);
}

Scored score(const std::string& subject, const std::string& question, const fs::path& file)
{
    testing::TempDir work;
    Scored scored;
    try {
        const Value result =
            question.find("-CH") != std::string::npos
                ? chapter_score(subject, question, file, work.path())
                : score_office_candidate(source_root() / "content" / "demo", subject, question, file, work.path());
        scored.earned = result.get("earned_units")->as_int64();
        scored.max = result.get("max_units")->as_int64();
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

    const Scored full = scored("full");
    ASSERT_FALSE(full.refused) << full.message;
    EXPECT_GT(full.max, 0);
    EXPECT_EQ(full.earned, full.max) << "full answer";

    const Scored material = scored("material");
    ASSERT_FALSE(material.refused) << material.message;
    EXPECT_EQ(material.earned, 0) << "material saved untouched";

    // A task of a single step has no half answer.
    if (files.get("half") != nullptr) {
        const Scored half = scored("half");
        ASSERT_FALSE(half.refused) << half.message;
        EXPECT_GT(half.earned, 0) << "first step only";
        EXPECT_LT(half.earned, half.max) << "first step only";
    }

    const Scored damaged = scored("damaged");
    EXPECT_TRUE(damaged.refused || damaged.earned == 0) << "damaged copy earned " << damaged.earned;
}

INSTANTIATE_TEST_SUITE_P(Answers, OfficeCorpus, ::testing::ValuesIn(corpus_entries()),
                         [](const ::testing::TestParamInfo<CorpusEntry>& info) { return info.param.name; });

} // namespace
} // namespace zedo::pages
