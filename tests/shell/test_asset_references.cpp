/*
 * Feeds small JSON texts to subject_asset_references and compares the paths it collects, or the
 * message of its error, with the expected text.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "shell/asset_references.h"

using zedo::base::json::parse;
using zedo::shell::subject_asset_references;

namespace {

// Joins the paths with single spaces and returns a ValueError's message as text, so that accepted
// and refused input fit one table. Other exceptions escape and fail the test.
std::string references(const std::string& json) {
    try {
        std::string joined;
        for (const auto& path : subject_asset_references(parse(json))) {
            joined += (joined.empty() ? "" : " ") + path;
        }
        return joined;
    } catch (const zedo::base::ValueError& error) {
        return error.what();
    }
}

} // namespace

TEST(AssetReferences, FindsResourceFieldsAndBareAssetTextsButNotTextFields) {
    // A title is skipped even when it mentions a path, and an empty option image adds nothing. An
    // "icon" counts when its value is an asset path, so "question_bank" is passed over. The prefix
    // matches in either case, but the path keeps its spelling. In the raw string, "assets\\n.png"
    // is a JSON escape that parses to one backslash, which is refused.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"title": "see assets/x.png", "question_image": "assets/q.png"})", "assets/q.png"},
        {R"({"option_images": {"A": "assets/a.png", "B": ""}, "carousel_images": ["assets/c.png"]})", "assets/a.png assets/c.png"},
        {R"({"segments": [{"type": "image", "path": "assets/p.png"}, {"type": "text", "path": "x"}]})", "assets/p.png"},
        {R"({"icon": "question_bank", "groups": [{"icon": "assets/i.png"}]})", "assets/i.png"},
        {R"({"notes": ["ASSETS/n.png"]})", "ASSETS/n.png"},
        {R"({"image_paths": {"src": "assets/s.png", "alt": "words"}})", "assets/s.png"},
        {R"({"notes": "assets\\n.png"})", "subject content path must be a POSIX relative path"},
        {R"({"question_image": "assets/a//b.png"})", "subject content path is not canonical"},
        {R"({"question_image": "assets/./a.png"})", "subject content path is not canonical"},
        {R"({"question_image": "assets/a/"})", "subject content path is not canonical"},
        {R"({"question_image": "/assets/a.png"})", "subject content path must be relative"},
        {R"({"question_image": "C:/a.png"})", "subject content path must be relative"},
        {R"({"question_image": 7})", "subject resource path must be a relative string"},
    };
    for (const auto& [json, expected] : cases) {
        // Order matters in this comparison: paths are expected in the order the document gives
        // them.
        EXPECT_EQ(references(json), expected) << json;
    }
}
