// The mock-exam template client against the running local stand-in server (a real TLS server on 127.0.0.1
// with a certificate authority made for this run): fresh templates, the per-server cache and every fallback.

#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "mock_exam/exam_template_client.h"
#include "mock_exam/exam_templates.h"
#include "support/dev_server_process.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

// Builds the subject block for code 66. Only the choice count and the second title vary: the count
// tells a test which template it got back, and the title lets it break a single detail. The title
// is spliced in unescaped, so it must hold no quotes or backslashes.
Value python_template(std::int64_t choice_count, const char* second_title = "基本操作题")
{
    return base::json::parse(std::string(R"({"code": "66", "duration_minutes": 100, "revision": 3, "sections": [
        {"code": "choice", "title": "选择题", "question_count": )") + std::to_string(choice_count) + R"(},
        {"code": "basic_operation", "title": ")" + second_title + R"(", "question_count": 3},
        {"code": "simple_application", "title": "简单应用题", "question_count": 2},
        {"code": "comprehensive_application", "title": "综合应用题", "question_count": 1}]})");
}

// GoogleTest builds a new fixture for each test, so every test has its own server process and an
// empty cache folder.
class TemplateClientIntegration : public ::testing::Test {
protected:
    testing::DevServerProcess server;
    testing::TempDir cache;

    // All clients of a test share one cache folder, so two clients can differ only in the address
    // they ask.
    ExamTemplateClient client(const std::string& base_url = {}) const
    {
        ExamTemplateClientSettings settings;
        settings.base_url = base_url.empty() ? server.base_url() : base_url;
        settings.cache_root = cache.path();
        settings.opener = server.opener();
        return ExamTemplateClient(settings);
    }
    // Hands over the subject block alone, while publish_raw takes the text of a whole answer,
    // including ok and schema_version, and so can hold one that is malformed.
    void publish(const Value& subject) const
    {
        server.control("POST", "/_dev/mock-exam-settings",
                       Value(base::Map{{"subject_code", "66"}, {"subject", subject}}));
    }
    void publish_raw(const std::string& body) const
    {
        server.control("POST", "/_dev/mock-exam-settings", Value(base::Map{{"subject_code", "66"}, {"raw", body}}));
    }
    // Gives -1 when there is no profile, a value no template here has. It reads the first section,
    // which is where python_template puts the choice questions.
    std::int64_t choice_count(const std::optional<Value>& profile) const
    {
        return profile ? profile->get("sections")->items()[0].get("question_count")->as_int64() : -1;
    }
};

TEST_F(TemplateClientIntegration, FreshTemplateIsCachedPerServer)
{
    publish(python_template(30));
    const ExamTemplateClient first = client();
    EXPECT_EQ(choice_count(first.subject("66")), 30);
    // The first recorded request is the one that first.subject() has just made.
    const Value asked = server.control("GET", "/_dev/mock-exam-settings").get("requests")->items().at(0);
    EXPECT_EQ(asked.get("subject_code")->as_text(), "66");
    EXPECT_EQ(asked.get("accept")->as_text(), "application/json");
    EXPECT_EQ(asked.get("cache_control")->as_text(), "no-cache");
    const std::filesystem::path cached = first.cache_path("66");
    ASSERT_TRUE(std::filesystem::exists(cached));
    // The name is 20 characters followed by "-66.json", 28 in all.
    EXPECT_EQ(cached.filename().string().size(), 20 + std::string("-66.json").size());
    std::ifstream file(cached);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("选择题"), std::string::npos);

    // The same server under another address keeps a cache file of its own.
    const std::string other_base = "https://localhost:" + std::to_string(server.port()) + "/";
    // Only the host name differs, yet the cache path must differ too.
    const ExamTemplateClient second = client(other_base);
    EXPECT_NE(second.cache_path("66"), cached);
    publish(python_template(35));
    EXPECT_EQ(choice_count(second.subject("66")), 35);
    server.stop();
    // With the server gone each client falls back to its own file: first still has the 30 it
    // fetched, although 35 was published later, and second has 35. A shared file would give both
    // the same count.
    EXPECT_EQ(choice_count(first.subject("66")), 30);
    EXPECT_EQ(choice_count(second.subject("66")), 35);
}

TEST_F(TemplateClientIntegration, BadAnswersFallBackToTheCacheWithoutReplacingIt)
{
    publish(python_template(30));
    const ExamTemplateClient templates = client();
    ASSERT_EQ(choice_count(templates.subject("66")), 30);

    // Carries 25 choice questions while the cache holds 30, so the count alone shows whether an
    // answer was taken or refused.
    const std::string valid_answer =
        base::json::dumps_canonical(Value(base::Map{{"ok", true}, {"schema_version", 1},
                                                    {"subject", python_template(25)}}));
    // Each body departs from the valid answer in one way. The oversized one is padded with
    // trailing spaces, which JSON allows, so its length of MAX_BYTES + 1 is the only reason to
    // refuse it.
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"title differs", base::json::dumps_canonical(Value(base::Map{
                              {"ok", true}, {"schema_version", 1}, {"subject", python_template(25, "操作题")}}))},
        {"ok is the number 1", base::json::dumps_canonical(Value(base::Map{
                                   {"ok", 1}, {"schema_version", 1}, {"subject", python_template(25)}}))},
        {"schema version 2", base::json::dumps_canonical(Value(base::Map{
                                 {"ok", true}, {"schema_version", 2}, {"subject", python_template(25)}}))},
        {"not JSON", "{\"ok\": tru"},
        {"one byte over the limit", valid_answer + std::string(MAX_BYTES + 1 - valid_answer.size(), ' ')},
    };
    // The cache is shared by all rounds, so a refused body that had been stored would show up as
    // 25 in a later round.
    for (const auto& [name, body] : refused) {
        publish_raw(body);
        EXPECT_EQ(choice_count(templates.subject("66")), 30) << name;
    }
    // Exactly at the limit the answer is taken and replaces the cache.
    publish_raw(valid_answer + std::string(MAX_BYTES - valid_answer.size(), ' '));
    EXPECT_EQ(choice_count(templates.subject("66")), 25);
    // With the server answering 500 the count can only come from the cache, so 25 proves that the
    // accepted answer replaced the 30.
    server.set_fault(Value(base::Map{{"path", "/api/client/mock-exam-settings"}, {"status", 500}}));
    EXPECT_EQ(choice_count(templates.subject("66")), 25);
}

TEST_F(TemplateClientIntegration, NothingWithoutServerOrCache)
{
    // Nothing was published and the cache is empty, so there is no template to return.
    const ExamTemplateClient templates = client();
    EXPECT_FALSE(templates.subject("66"));
    std::ofstream(templates.cache_path("66")) << "{broken";
    EXPECT_FALSE(templates.subject("66"));
    // An unknown subject code throws, which keeps a caller's mistake apart from a template that is
    // merely unavailable.
    EXPECT_THROW(templates.subject("99"), base::ValueError);
}

TEST_F(TemplateClientIntegration, ResolveMergesOrKeepsTheCatalogueBlock)
{
    // The scores add up to 100: 40 x 1 for choice, 3 x 5 for basic operation, 25 for the whole
    // simple application section and 20 for the last one.
    const Value config = base::json::parse(R"({"enabled": true, "duration_minutes": 120, "total_score": 100,
        "sections": [{"code": "choice", "title": "选择题", "question_count": 40, "score_each": 1},
                     {"code": "basic_operation", "title": "基本操作题", "question_count": 3, "score_each": 5},
                     {"code": "simple_application", "title": "简单应用题", "question_count": 2, "section_score": 25},
                     {"code": "comprehensive_application", "title": "综合应用题", "question_count": 1,
                      "score_each": 20}]})");
    const ExamTemplateClient templates = client();
    // Without a published or cached template the block keeps its own total.
    EXPECT_EQ(resolve_template(config, "66", &templates).get("total_score")->as_int64(), 100);
    publish(python_template(20));
    const Value merged = resolve_template(config, "66", &templates);
    // The template lowers the choice questions from 40 to 20 while the scores stay those of the
    // block: 20 x 1 + 3 x 5 + 25 + 20 = 80.
    EXPECT_EQ(merged.get("total_score")->as_int64(), 80);
    // The revision comes from the template, where python_template sets it to 3.
    EXPECT_EQ(merged.get("_template_revision")->as_int64(), 3);
    // Subject 35 takes no templates, and an unknown code is an error of the caller.
    EXPECT_EQ(resolve_template(config, "35", &templates).get("total_score")->as_int64(), 100);
    EXPECT_THROW(resolve_template(config, "99", &templates), base::ValueError);
}

} // namespace
} // namespace zedo::mock_exam
