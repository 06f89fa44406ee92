/*
 * Checks that content from the shipped root is parsed once per subject and then served as copies,
 * while other roots are read again each time. The first tests drive a local ShippedContentCache
 * with counting loaders. The later ones go through load_subject_content and the process-wide
 * cache, and rewrite the catalogue between loads; the number of questions returned tells which
 * version was served.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "shell/content_root_fixture.h"
#include "shell/shipped_content_cache.h"
#include "shell/subject_content.h"

namespace fs = std::filesystem;
using zedo::base::Value;
using namespace zedo::shell;
using namespace zedo::testing::content;

namespace {

// The shipped content root of this test program, named through the content-root setting before anything reads it.
const ContentRoot& shipped_root() {
    static const ContentRoot root;
    return root;
}
// Runs during static initialisation, before main starts the tests. setenv returns 0 on success,
// and the result is kept so that a later test can assert it.
const bool shipped_root_set = [] { return setenv("KARVO_ZEDO_CONTENT_ROOT", shipped_root().path().c_str(), 1) == 0; }();

// The number of records serves as the mark by which a test recognises the load it got.
Value bank_with(int questions) {
    Value records = Value::list();
    for (int i = 0; i < questions; ++i) {
        records.append(Value(static_cast<long long>(i)));
    }
    return Value(zedo::base::Map{{Value("choice_questions"), std::move(records)}});
}

std::size_t choice_count(const Value& resources) {
    return resources.get("choice_bank")->get("choice_questions")->items().size();
}

void write_network_bank(const fs::path& root, int questions) {
    Value catalog = raw_catalog();
    // A reference into the catalog, so the new list ends up in the file written below. Each record
    // copies the first existing one and gets its own identifier: three questions give 35000, 35001
    // and 35002.
    Value& bank = *catalog.as_map().find("network_question_bank");
    Value records = Value::list();
    for (int i = 0; i < questions; ++i) {
        Value record = bank.get("choice_questions")->items()[0];
        record.as_map().set(Value("internal_id"), Value(std::to_string(35000 + i)));
        records.append(std::move(record));
    }
    bank.as_map().set(Value("choice_questions"), std::move(records));
    write_json(root / "subject_catalog.json", catalog);
}

} // namespace

TEST(ShippedContentCache, LoadsOnceAndHandsOutIndependentCopies) {
    ShippedContentCache cache;
    int loads = 0;
    int size = 2;
    const auto loader = [&] {
        ++loads;
        return bank_with(size);
    };
    Value first = cache.get("18", loader);
    first.as_map().find("choice_questions")->append(Value("changed by a page"));
    size = 5; // The content changes on disk; the kept copy is what the run saw first.
    // Three outcomes can be told apart here: 2 is a fresh copy of the kept bank, 3 would mean the
    // caller's change leaked into the cache, and 5 would mean a second load.
    EXPECT_EQ(cache.get("18", loader).get("choice_questions")->items().size(), 2u);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(cache.contains("18"));
    EXPECT_FALSE(cache.contains("14"));

    cache.clear();
    EXPECT_FALSE(cache.contains("18"));
    EXPECT_EQ(cache.get("18", loader).get("choice_questions")->items().size(), 5u);
    EXPECT_EQ(loads, 2);
}

TEST(ShippedContentCache, AFailedLoadKeepsNothing) {
    ShippedContentCache cache;
    EXPECT_THROW(cache.get("18", []() -> Value { throw zedo::base::ValueError("broken bank"); }),
                 zedo::base::ValueError);
    EXPECT_FALSE(cache.contains("18"));
    // The failed call left no entry, so the same key runs this new loader.
    EXPECT_EQ(cache.get("18", [] { return bank_with(1); }).get("choice_questions")->items().size(), 1u);
}

TEST(ShippedContentCache, ConcurrentRequestsShareOneLoad) {
    ShippedContentCache cache;
    std::atomic<int> loads = 0;
    const auto loader = [&] {
        ++loads;
        // The pause keeps a load running long enough for the other threads to ask for the same key
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return bank_with(3);
    };
    std::atomic<int> served = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Even and odd threads use different keys, which makes two loads for eight requests.
            // Each request gets three questions, hence 24 in total.
            const Value bank = cache.get(i % 2 == 0 ? "18" : "35", loader);
            served += static_cast<int>(bank.get("choice_questions")->items().size());
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(served, 24);
}

TEST(ShippedContentLoad, TheShippedRootIsParsedOncePerSubject) {
    ASSERT_TRUE(shipped_root_set);
    ASSERT_EQ(bundled_subject_content_root(), shipped_root().path());
    write_network_bank(shipped_root().path(), 2);
    Value first = load_subject_content("35", shipped_root().path());
    EXPECT_EQ(choice_count(first), 2u);
    first.as_map().find("choice_bank")->as_map().set(Value("choice_questions"), Value::list());
    write_network_bank(shipped_root().path(), 3);
    // The earlier result was emptied and the file now holds three questions, so 2 shows that
    // neither reached the kept copy.
    EXPECT_EQ(choice_count(load_subject_content("35", shipped_root().path())), 2u);
    // Appending an empty path adds a trailing separator, and the root must still be recognised as
    // the shipped one.
    EXPECT_EQ(choice_count(load_subject_content("35", shipped_root().path() / "")), 2u);
    EXPECT_TRUE(shipped_content_cache().contains("35"));

    // Subject 66 selects its own sources, so even the shipped root is read anew.
    EXPECT_EQ(choice_count(load_subject_content("66", shipped_root().path())), 1u);
    EXPECT_FALSE(shipped_content_cache().contains("66"));
}

TEST(ShippedContentLoad, OtherRootsAreReadAnewWithTheInstalledReleaseMap) {
    const zedo::testing::TempDir downloaded;
    write_network_bank(downloaded.path(), 1);
    EXPECT_EQ(choice_count(load_subject_content("35", downloaded.path())), 1u);
    write_network_bank(downloaded.path(), 4);
    // Going from 1 to 4 shows a fresh read. Subject 35 may already be cached for the shipped root,
    // so the root has to count as well as the code.
    EXPECT_EQ(choice_count(load_subject_content("35", downloaded.path())), 4u);
}
