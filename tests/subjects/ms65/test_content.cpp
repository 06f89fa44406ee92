/*
 * Checks which folder is chosen as the MS65 content root and which folder trees are refused.
 * Selection reads the subject catalogue in the nested operation folder if there is one, and
 * otherwise the one in the given root; the chosen catalogue must list subject 65 alone. Tests
 * build small trees in temporary folders and compare either the chosen path or the error message.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "subjects/ms65/content.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using zedo::subjects::get_ms65_source_root;

namespace {

const char* ONLY_65 = R"({"subjects": [{"code": "65", "name": "二级MS", "level": "二级"}]})";
const char* MIXED = R"({"subjects": [{"code": "65"}, {"code": "15"}]})";

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives the chosen root relative to the one passed in, so "." means the root itself, or the
// message of the error. The comparison works on path text without resolving links, which is why
// the linked root further down is compared with fs::canonical instead.
std::string outcome(const fs::path& root) {
    try {
        return get_ms65_source_root(root).lexically_relative(fs::absolute(root)).generic_string();
    } catch (const zedo::base::Error& error) {
        return error.what();
    }
}

} // namespace

TEST(Ms65Content, SelectsTheIsolatedRoot) {
    struct Case {
        const char* name;
        const char* outer;
        const char* nested; // nullptr: no nested folder
        const char* expected;
    };
    // A nested catalogue decides alone: it rescues a mixed outer one, but if it is foreign there
    // is no fallback to a good outer one. The code must be the text "65"; the number 65 does not
    // count.
    const Case cases[] = {
        {"nested wins over a mixed outer catalogue", MIXED, ONLY_65, "subjects/ms65/operation_content"},
        {"nested with a foreign subject", ONLY_65, MIXED, "MS65 private operation catalog has a foreign subject"},
        {"single-subject root", ONLY_65, nullptr, "."},
        {"mixed root", MIXED, nullptr, "MS65 operations are not isolated; update its subject content"},
        {"code as a number", R"({"subjects": [{"code": 65}]})", nullptr,
         "MS65 operations are not isolated; update its subject content"},
        {"duplicate key", R"({"subjects": [], "subjects": []})", nullptr, "duplicate MS65 catalog key"},
        {"not an object", "[]", nullptr, "MS65 content catalog must be an object"},
    };
    for (const auto& c : cases) {
        // A new folder for every case, so that a nested catalogue cannot carry over into the next
        // one.
        zedo::testing::TempDir root;
        write_file(root / "subject_catalog.json", c.outer);
        if (c.nested != nullptr) {
            write_file(root / "subjects/ms65/operation_content/subject_catalog.json", c.nested);
        }
        EXPECT_EQ(outcome(root.path()), c.expected) << c.name;
    }
}

TEST(Ms65Content, TreeCheckRefusesAliasesBadNamesAndLinks) {
    ZEDO_REQUIRE_SYMLINKS();
    // A.png and a.png can only exist side by side on a case-sensitive file system, but would
    // collide on others. Windows drops a trailing space or dot from names, so such paths would not
    // mean the same file everywhere.
    const std::pair<std::function<void(const fs::path&)>, const char*> cases[] = {
        {[](const fs::path& r) { write_file(r / "assets/A.png", "x"); write_file(r / "assets/a.png", "y"); },
         "MS65 content paths alias ignoring case"},
        {[](const fs::path& r) { write_file(r / "assets/name ", "x"); }, "MS65 content path is not canonical"},
        {[](const fs::path& r) { write_file(r / "assets/name.", "x"); }, "MS65 content path is not canonical"},
        {[](const fs::path& r) { zedo::testing::make_symlink("/", r / "escape"); }, "MS65 content contains a link/reparse point"},
    };
    for (const auto& [prepare, message] : cases) {
        zedo::testing::TempDir root;
        write_file(root / "subject_catalog.json", ONLY_65);
        prepare(root.path());
        EXPECT_EQ(outcome(root.path()), message);
    }
    zedo::testing::TempDir real;
    write_file(real / "content/subject_catalog.json", ONLY_65);
    // A link to the root, or above it, is the user's own way to the content; links inside it are refused.
    zedo::testing::make_symlink(real / "content", real / "link");
    // The link is resolved: the result is the real folder, not the path through the link.
    EXPECT_EQ(get_ms65_source_root(real / "link"), fs::canonical(real / "content"));
    fs::create_directories(real / "content/subjects/ms65");
    // The nested folder now links back to the content that holds it. Its catalogue would be valid,
    // so the refusal comes from the link alone.
    zedo::testing::make_symlink(real / "content", real / "content/subjects/ms65/operation_content");
    EXPECT_EQ(outcome(real / "link"), "MS65 content contains a link/reparse point");
    EXPECT_EQ(outcome(real / "absent"), "MS65 content root is missing");
}
