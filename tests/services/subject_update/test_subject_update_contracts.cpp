// The release manifest rules and the client's answers to statuses, sizes and broken archives.

#include <gtest/gtest.h>

#include "base/hash.h"
#include "base/json.h"
#include "services/subject_update/subject_update_client.h"
#include "support/scripted_opener.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

namespace fs = std::filesystem;
using base::Value;
using zedo::testing::ScriptedHttpsOpener;

// Tests the manifest rules on a valid payload with one thing changed at a time, and the client
// through a scripted opener that records requests and returns a prepared reply. The payload
// describes version 3 of subject 18 with the five-byte archive "hello", which the download tests
// later serve as the right body. Its entry point "A/B.json" differs in case from the listed
// "a/b.json" on purpose: the two must still match.
Value manifest_payload() {
    return base::json::parse(R"({"schema_version": 1, "subject_code": "18", "version": 3,
        "published_at": "2026-12-01", "release_notes": "  说明  ", "minimum_client_version": "1.2",
        "archive_url": "/app/updates/subjects/18/releases/3", "archive_bytes": 5,
        "archive_sha256": ")" + base::sha256_hex("hello") + R"(",
        "files": [{"path": "a/b.json", "bytes": 2, "sha256": ")" + std::string(64, 'a') + R"("}],
        "entrypoints": {"catalog": "A/B.json"}})");
}

// Turns a contract error into its code and no error into "ok". Other exception types pass through
// and fail the test.
std::string code_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const SubjectUpdateContractError& error) {
        return error.code();
    }
    return "ok";
}

// Starts from a fresh valid payload and replaces one top-level key, so cases cannot affect one
// another.
std::string validate_with(const std::string& key, const Value& value, std::int64_t installed = 0,
                          const std::string& client = "1.2.0") {
    Value payload = manifest_payload();
    payload.as_map().set(Value(key), value);
    return code_of([&] { validate_subject_update_manifest(payload, "18", installed, client); });
}

TEST(SubjectUpdateContracts, ManifestRules) {
    // The installed version equals the offered 3, which is allowed; with 4 installed below, the
    // same manifest is a regression. Client "1.2.0" also satisfies the minimum "1.2", although the
    // number of parts differs.
    const SubjectUpdateManifest manifest = validate_subject_update_manifest(manifest_payload(), "18", 3, "1.2.0");
    EXPECT_EQ(manifest.release_notes, "说明");
    EXPECT_EQ(code_of([&] { validate_subject_update_manifest(manifest_payload(), "18", 4, "1.2.0"); }),
              "version_regression");
    // Subject 35 is a valid code that does not match the payload, while "08" is not accepted as a
    // code at all, hence the two different answers.
    EXPECT_EQ(code_of([&] { validate_subject_update_manifest(manifest_payload(), "35"); }), "subject_mismatch");
    EXPECT_EQ(code_of([&] { validate_subject_update_manifest(manifest_payload(), "08"); }), "invalid_manifest");
    EXPECT_EQ(validate_with("minimum_client_version", "1.2.58", 0, "1.2.57"), "client_too_old");
    // A JSON true must not pass as the number 1.
    EXPECT_EQ(validate_with("version", true), "invalid_manifest");
    EXPECT_EQ(validate_with("archive_bytes", 0), "invalid_manifest");
    // The address must name this subject and this version and be a path on the same server: each
    // entry breaks one of these.
    for (const char* url : {"/app/updates/subjects/35/releases/3", "/app/updates/subjects/18/releases/4",
                            "https://elsewhere.example/app/updates/subjects/18/releases/3"}) {
        EXPECT_EQ(validate_with("archive_url", url), "invalid_manifest") << url;
    }
    for (const char* path : {"a//b.json", "./a.json", "a/", "/a.json", "C:a.json", "a\\b.json"}) {
        Value files = base::json::parse(R"([{"path": "x", "bytes": 1, "sha256": ")" + std::string(64, 'a') + R"("}])");
        files.items()[0].as_map().set(Value("path"), Value(path));
        EXPECT_EQ(validate_with("files", files), "invalid_manifest") << path;
    }
    // The paths differ in case alone and would collide on a file system that ignores case. The
    // entry point still finds a match here, so the duplicate is what gets refused.
    const Value duplicates = base::json::parse(R"([{"path": "a/b.json", "bytes": 1, "sha256": ")" +
                                               std::string(64, 'a') + R"("}, {"path": "A/B.JSON", "bytes": 1,
                                               "sha256": ")" + std::string(64, 'a') + R"("}])");
    EXPECT_EQ(validate_with("files", duplicates), "invalid_manifest");
    EXPECT_EQ(validate_with("entrypoints", base::json::parse(R"({"catalog": "missing.json"})")), "invalid_manifest");
}

class ClientTest : public ::testing::Test {
protected:
    // Clients are made anew for each call but share one opener, so its request list grows across
    // them. The base address ends in a slash, which must not be doubled in the request address.
    SubjectUpdateClient client(std::string token = "t0ken") {
        SubjectUpdateClientSettings settings;
        settings.base_url = "https://127.0.0.1:9/";
        settings.opener = m_opener;
        settings.token_provider = [token] { return std::optional<std::string>(token); };
        settings.client_version = "1.2.57";
        return SubjectUpdateClient(settings);
    }
    // Copies its arguments into the reply function, which stays in force for later requests until
    // the next call replaces it.
    void answer(long status, std::string body, std::vector<platform::HttpHeader> headers = {}) {
        m_opener->answer = [=](const platform::HttpRequest&) { return ScriptedHttpsOpener::Reply{status, headers, body}; };
    }
    std::shared_ptr<ScriptedHttpsOpener> m_opener = std::make_shared<ScriptedHttpsOpener>();
    zedo::testing::TempDir m_dir;
};

TEST_F(ClientTest, ManifestStatusesAndLimits) {
    // A 404 means "no release", an empty result, just when the body carries this code; the other
    // 404 below is an error.
    answer(404, R"({"code": "no_subject_release"})");
    EXPECT_FALSE(client().fetch_manifest("18"));
    EXPECT_EQ(m_opener->requests.back().url, "https://127.0.0.1:9/app/updates/subjects/18/manifest");
    EXPECT_EQ(m_opener->requests.back().bearer_token, "t0ken");
    answer(404, R"({"code": "other"})");
    EXPECT_THROW(client().fetch_manifest("18"), ApiRequestError);
    answer(403, "{}");
    EXPECT_THROW(client().fetch_manifest("18"), AuthenticationError);
    answer(429, "{}", {{"Retry-After", "17"}});
    // A try block is used because the error's fields are checked; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        client().fetch_manifest("18");
        ADD_FAILURE();
    } catch (const RateLimitedError& error) {
        EXPECT_EQ(error.retry_after(), 17);
        EXPECT_EQ(error.code(), "rate_limited");
    }
    // A blank token must be refused before anything is sent, so the request count stays the same.
    const std::size_t before = m_opener->requests.size();
    EXPECT_THROW(client("  ").fetch_manifest("18"), AuthenticationError);
    EXPECT_EQ(m_opener->requests.size(), before);
    // 1 + 1048574 + 1 gives 1048576 bytes, exactly 1 MiB. That size is still parsed and fails as
    // an empty manifest, while one more byte is refused for its size.
    const std::string padded = "{" + std::string(1048574, ' ') + "}";
    answer(200, padded);
    EXPECT_THROW(client().fetch_manifest("18"), SubjectUpdateContractError);
    answer(200, padded + " ");
    EXPECT_THROW(client().fetch_manifest("18"), ResponseTooLargeError);
    answer(200, "not json");
    EXPECT_THROW(client().fetch_manifest("18"), ProtocolError);
}

TEST_F(ClientTest, ArchiveLengthAndDigest) {
    const SubjectUpdateManifest manifest = validate_subject_update_manifest(manifest_payload(), "18", 0, "1.2.57");
    const fs::path destination = m_dir.path() / "downloads" / "release-3.zip";
    // The manifest promises 5 bytes. A missing length fails even with the right body, 6 and 4 miss
    // by one, and "jello" has the right length, leaving the digest to catch it.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"no length", [&] { answer(200, "hello"); }},
        {"one byte more", [&] { answer(200, "hello!", {{"Content-Length", "6"}}); }},
        {"one byte less", [&] { answer(200, "hell", {{"Content-Length", "4"}}); }},
        {"other digest", [&] { answer(200, "jello", {{"Content-Length", "5"}}); }},
    };
    for (const auto& [name, setup] : cases) {
        setup();
        EXPECT_THROW(client().download_archive(manifest, destination), ArchiveIntegrityError) << name;
        // is_empty throws for a missing folder, so this also requires that the client created it
        // and then left no partial file.
        EXPECT_TRUE(fs::is_empty(destination.parent_path())) << name;
    }
    answer(200, "hello", {{"Content-Length", "5"}});
    // An exception from the progress callback reaches the caller unchanged, and the partial
    // download is still removed.
    EXPECT_THROW(client().download_archive(manifest, destination, [](std::int64_t, std::int64_t) {
        throw std::runtime_error("stop");
    }), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(destination.parent_path()));
    EXPECT_EQ(client().download_archive(manifest, destination), base::sha256_hex("hello"));
    EXPECT_EQ(m_opener->requests.back().url, "https://127.0.0.1:9/app/updates/subjects/18/releases/3");
}

} // namespace
} // namespace zedo::services
