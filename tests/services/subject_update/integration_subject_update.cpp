// The subject update transaction against the local stand-in server: fresh install, reuse without download,
// a newer version, broken archives, a damaged active copy, missing releases, refusals and a server that is down.

#include <gtest/gtest.h>

#include <fstream>

#include "services/subject_update/subject_update_state.h"
#include "subject_update_fixture.h"
#include "support/account_test_helpers.h"
#include "support/temp_dir.h"

namespace zedo::services {
namespace {

using namespace testing_subject;
using zedo::testing::DevServerProcess;
using zedo::testing::TempDir;

// Drives the update service end to end against a local server process, keeping installed content
// under a temporary folder that is new for each test. A test first sets what the server offers or
// how it fails, then runs an update and checks the result, the progress events and the folders
// left on disk. A fresh service and store are built for every call, so what carries over from one
// update to the next is the disk and the server. The expected order of fallback runs from the
// installed version to the shipped content and then to a plain failure.
class SubjectUpdateIntegration : public ::testing::Test {
protected:
    SubjectUpdateIntegration() : m_server({"--subject-content", demo_content().string()}), m_token(sign_in(m_server)) {}

    // The token "use" is a marker for the signed-in token. An empty string is passed on as it is,
    // so a test can act as a user who has not signed in.
    SubjectUpdateService service(const fs::path& shipped = demo_content(), std::string token = "use") {
        if (token == "use") token = m_token;
        SubjectUpdateClientSettings settings;
        settings.base_url = m_server.base_url();
        settings.opener = m_server.opener();
        // The token is captured by value because the provider outlives this call inside the
        // returned service.
        settings.token_provider = [token] { return std::optional<std::string>(token); };
        settings.client_version = "1.2.57";
        auto client = std::make_shared<const SubjectUpdateClient>(settings);
        auto store = std::make_shared<const SubjectUpdateStore>(root(), shell_validator());
        return SubjectUpdateService(client, store, shipped, shell_validator(), demo_entrypoints());
    }

    // Without an event list the sink's report callback stays unset, so the service has to accept
    // an empty one.
    SubjectUpdateResult update(const std::string& code = "18", std::vector<SubjectUpdateProgressEvent>* events = nullptr) {
        SubjectUpdateProgressSink sink;
        if (events != nullptr) sink.report = [events](const SubjectUpdateProgressEvent& e) { events->push_back(e); };
        return service().update(code, sink);
    }

    void configure(const std::string& body) { m_server.control("POST", "/_dev/subject_updates", base::json::parse(body)); }

    // Counts archive downloads over the server's whole log; a manifest path has no "/releases/" in
    // it and is left out. Compare two counts taken around a step rather than expecting a fixed
    // total.
    int archive_requests() {
        int count = 0;
        const Value log = m_server.requests();
        for (const Value& entry : log.items()) {
            if (entry.get("path")->as_text().find("/releases/") != std::string::npos) ++count;
        }
        return count;
    }

    fs::path root() const { return m_dir.path() / "subject_updates"; }
    fs::path subject() const { return root() / "18"; }

    // A missing folder gives an empty list, so an emptiness check passes both when the folder was
    // never made and when it was cleaned up. Directory order is unspecified, hence the sort before
    // names are compared.
    std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir m_dir;
    // Must stay declared before m_token: members are initialised in declaration order, and signing
    // in needs the running server.
    DevServerProcess m_server;
    std::string m_token;
};

TEST_F(SubjectUpdateIntegration, FreshInstallThenReuseThenNewerVersion) {
    std::vector<SubjectUpdateProgressEvent> events;
    const SubjectUpdateResult fresh = update("18", &events);
    EXPECT_EQ(fresh.status, "updated") << fresh.message << " " << fresh.error;
    EXPECT_EQ(fresh.version, 1);
    EXPECT_EQ(fresh.content_root, subject() / "versions" / "1");
    EXPECT_EQ(fresh.message, "所选科目题库已更新到版本 1");
    // An assertion that stops the test, because the checks below index from the end. With exactly
    // four events, size - 3 is index 1 (downloading), size - 2 is index 2 (installing) and the
    // last is index 3 (ready).
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().phase, "checking");
    EXPECT_EQ(events.front().message, "正在检查题库更新");
    EXPECT_EQ(events[1].phase, "downloading");
    EXPECT_EQ(events.back().phase, "ready");
    EXPECT_EQ(events[events.size() - 2].phase, "installing");
    // The last event before installing must report the full size, so a progress bar reaches its
    // end.
    EXPECT_EQ(events[events.size() - 3].downloaded, events[events.size() - 3].total);
    EXPECT_TRUE(fs::exists(*fresh.content_root / "ai_question_bank.json"));
    EXPECT_TRUE(entries(subject() / "downloads").empty());
    // The pointer file's text form is checked too: two-space indentation, a final newline and
    // non-ASCII text written unescaped.
    const std::string pointer = zedo::testing::read_file_text(subject() / "current.json");
    EXPECT_EQ(pointer.back(), '\n');
    EXPECT_NE(pointer.find("\n  \"archive_sha256\": \""), std::string::npos);
    EXPECT_NE(pointer.find("科目 18 版本 1"), std::string::npos);  // non-ASCII kept

    // Taken before the second update; an unchanged count afterwards shows that the installed copy
    // was reused without fetching the archive again.
    const int downloads = archive_requests();
    const SubjectUpdateResult again = update();
    EXPECT_EQ(again.status, "current");
    EXPECT_EQ(again.message, "题库已是最新版本");
    EXPECT_EQ(again.version, 1);
    EXPECT_EQ(archive_requests(), downloads);

    configure(R"({"subject": "18", "version": 2})");
    const SubjectUpdateResult newer = update();
    EXPECT_EQ(newer.status, "updated");
    EXPECT_EQ(newer.version, 2);
    EXPECT_EQ(newer.content_root, subject() / "versions" / "2");
    // Version 1 stays on disk beside version 2; switching moves the pointer and does not delete
    // the older folder.
    EXPECT_EQ(entries(subject() / "versions"), (std::vector<std::string>{"1", "2"}));
    // This reader takes the data folder above "subject_updates", not root(), and adds that part of
    // the path itself.
    EXPECT_EQ(load_subject_version_info(m_dir.path(), "18").tag, "18-v2");
}

TEST_F(SubjectUpdateIntegration, BrokenArchivesKeepThePreviousVersion) {
    // Version 1 has to be in place first, since it is what the broken releases below fall back to.
    ASSERT_EQ(update().status, "updated");
    // Each case offers version 2, newer than the installed 1, so the service has a reason to
    // download before the archive turns out to be bad.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"subject": "18", "version": 2, "corrupt": true})", "corrupt"},
        {R"({"subject": "18", "version": 2, "wrong_digest": true})", "wrong digest"},
        {R"({"subject": "18", "version": 2, "truncate": true})", "truncated"},
    };
    for (const auto& [body, name] : cases) {
        configure(body);
        const SubjectUpdateResult result = update();
        // A failed update with a usable installed version still counts as "current"; the failure
        // shows in the message and the error name.
        EXPECT_EQ(result.status, "current") << name;
        EXPECT_EQ(result.version, 1) << name;
        EXPECT_EQ(result.message, "更新失败，已使用本地版本") << name;
        EXPECT_EQ(result.error, "ArchiveIntegrityError") << name;
        EXPECT_EQ(entries(subject() / "versions"), std::vector<std::string>{"1"}) << name;
        EXPECT_TRUE(entries(subject() / "downloads").empty()) << name;
    }
}

TEST_F(SubjectUpdateIntegration, DamagedActiveCopyIsQuarantinedAndReplaced) {
    ASSERT_EQ(update().status, "updated");
    // One trailing space leaves the JSON valid but makes the file a byte longer than released, so
    // a check that merely parsed it would miss the damage.
    std::ofstream(subject() / "versions" / "1" / "ai_question_bank.json", std::ios::app) << " ";
    const SubjectUpdateResult repaired = update();
    EXPECT_EQ(repaired.status, "updated") << repaired.error;
    EXPECT_EQ(repaired.version, 1);
    const auto names = entries(subject() / "versions");
    ASSERT_EQ(names.size(), 2u);
    // The dot (0x2E) sorts before the digit 1 (0x31), which puts the quarantined folder first.
    // Calling rfind with position 0 tests for a prefix, as the rest of the name varies.
    EXPECT_EQ(names[0].rfind(".quarantine-1-", 0), 0u);
    EXPECT_EQ(names[1], "1");
    // A further update finds nothing to repair, so the replacement was fully recorded.
    EXPECT_EQ(update().message, "题库已是最新版本");
}

TEST_F(SubjectUpdateIntegration, NoReleaseAndRefusals) {
    configure(R"({"subject": "18", "published": false})");
    SubjectUpdateResult none = update();
    EXPECT_EQ(none.status, "bundled");
    EXPECT_EQ(none.message, "当前暂无在线更新，已使用内置题库");
    // Having no published release is a normal outcome, so no error name is set.
    EXPECT_EQ(none.error, "");
    EXPECT_EQ(none.content_root, fs::absolute(demo_content()));

    // An empty shipped folder removes the last fallback, so the reason for the refusal reaches the
    // message instead of being covered by bundled content.
    const TempDir empty_shipped;
    EXPECT_EQ(service(empty_shipped.path()).update("18").message, "该科目的资源暂未发布，请稍后重试。");
    EXPECT_EQ(service(empty_shipped.path(), "").update("35").message, "首次下载该科目需要登录，请登录后重试。");
    EXPECT_EQ(service(empty_shipped.path(), "not-a-token").update("35").error, "AuthenticationError");
    // A 403 from the server must end in the same error as the rejected token above.
    m_server.set_fault(base::json::parse(R"({"path": "/app/updates/subjects/35/manifest", "status": 403})"));
    EXPECT_EQ(service(empty_shipped.path()).update("35").error, "AuthenticationError");
    m_server.set_fault(
        base::json::parse(R"({"path": "/app/updates/subjects/35/manifest", "status": 429, "retry_after": 30})"));
    const SubjectUpdateResult limited = service(empty_shipped.path()).update("35");
    EXPECT_EQ(limited.error, "RateLimitedError");
    EXPECT_EQ(limited.message, "当前没有可用的科目资源，请联网登录后重试。");
    m_server.clear_faults();

    // Intact shipped content is at hand here, yet an unsupported code fails outright instead of
    // falling back to it.
    const SubjectUpdateResult unknown = update("99");
    EXPECT_EQ(unknown.status, "failed");
    EXPECT_EQ(unknown.message, "所选科目不支持自动更新");
    EXPECT_EQ(unknown.error, "UnknownSubject");
}

TEST_F(SubjectUpdateIntegration, DamagedShippedContentFailsAtOnceNamingTheFileAndThePlace) {
    configure(R"({"subject": "18", "published": false})");
    const TempDir shipped;
    // The test damages a copy, so the demo content shared with the other tests stays intact.
    fs::copy(demo_content(), shipped.path(), fs::copy_options::recursive);
    const fs::path bank = shipped.path() / "ai_question_bank.json";
    const std::string text = zedo::testing::read_file_text(bank);
    // Cut in the middle of the JSON text, after a whole character.
    std::size_t cut = text.size() / 2;
    while ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // The loop above steps back over UTF-8 continuation bytes, whose top two bits are 10. For a
    // character E7 A7 91 with the cut at 91, it passes 91 and A7 and stops at E7, since E7 & C0 is
    // C0. The kept text then ends just before that character.
    zedo::testing::write_file_text(bank, text.substr(0, cut));
    // Counts manifest and archive requests alike by their common prefix; the sign-in made by the
    // fixture does not match it.
    const auto update_requests = [this] {
        int count = 0;
        const Value log = m_server.requests();
        for (const Value& entry : log.items()) {
            if (entry.get("path")->as_text().starts_with("/app/updates/")) ++count;
        }
        return count;
    };
    const int before = update_requests();
    std::vector<SubjectUpdateProgressEvent> events;
    SubjectUpdateProgressSink sink;
    sink.report = [&](const SubjectUpdateProgressEvent& e) { events.push_back(e); };
    const SubjectUpdateResult result = service(shipped.path()).update("18", sink);
    EXPECT_EQ(result.status, "failed");
    EXPECT_EQ(result.error, "DamagedContentError");
    EXPECT_FALSE(result.content_root);
    EXPECT_NE(result.message.find("内容文件已损坏"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(bank.string()), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(" 行，第 "), std::string::npos) << result.message;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().phase, "failed");
    EXPECT_EQ(events.back().message, result.message);
    // Nothing was asked of the server: the failure does not wait for the network.
    EXPECT_EQ(update_requests(), before);

    // The intact shipped content still falls back to itself when no release is published.
    zedo::testing::write_file_text(bank, text);
    EXPECT_EQ(service(shipped.path()).update("18").status, "bundled");
    // The count does rise for intact content, which shows that the equality above was not met by a
    // counter that sees nothing.
    EXPECT_GT(update_requests(), before);
}

// A shipped content file that is a link (here to an intact copy outside the root) is refused and said at once: no
// release would make it a file, so "the resources are not published yet" would send the student waiting.
TEST_F(SubjectUpdateIntegration, ALinkedShippedFileIsRefusedAtOnceNamingIt) {
    configure(R"({"subject": "18", "published": false})");
    const TempDir shipped;
    const TempDir outside;
    fs::copy(demo_content(), shipped.path(), fs::copy_options::recursive);
    // The bank's bytes are unchanged by the move, so the link itself is the one thing left to
    // refuse.
    fs::rename(shipped.path() / "ai_question_bank.json", outside.path() / "ai_question_bank.json");
    std::error_code error;
    fs::create_symlink(outside.path() / "ai_question_bank.json", shipped.path() / "ai_question_bank.json", error);
    // Checks the disk as well as the error code, because a system may report success without
    // having made a link.
    if (error || !fs::is_symlink(shipped.path() / "ai_question_bank.json"))
        GTEST_SKIP() << "this system makes no symbolic links (Wine reports them made and makes none)";
    const SubjectUpdateResult result = service(shipped.path()).update("18");
    EXPECT_EQ(result.status, "failed");
    EXPECT_EQ(result.error, "ContentLinkError");
    EXPECT_FALSE(result.content_root);
    EXPECT_EQ(result.message, "内容文件经由链接，已拒绝读取：ai_question_bank.json");
}

TEST_F(SubjectUpdateIntegration, CancelDuringDownloadFallsBack) {
    std::vector<SubjectUpdateProgressEvent> events;
    SubjectUpdateProgressSink sink;
    sink.report = [&](const SubjectUpdateProgressEvent& e) { events.push_back(e); };
    // Turns true once the latest event is a download event, so the cancel lands inside the
    // transfer. It turns false again when a later phase is reported.
    sink.cancelled = [&] { return !events.empty() && events.back().phase == "downloading"; };
    const SubjectUpdateResult result = service().update("18", sink);
    // Nothing was installed before, so a cancelled download ends with the shipped content and a
    // final "ready" event, not a failure.
    EXPECT_EQ(result.status, "bundled");
    EXPECT_EQ(result.error, "SubjectUpdateCancelled");
    EXPECT_EQ(events.back().phase, "ready");
    EXPECT_TRUE(entries(subject() / "versions").empty());
    EXPECT_TRUE(entries(subject() / "downloads").empty());
}

TEST_F(SubjectUpdateIntegration, ServerDownFallsBack) {
    ASSERT_EQ(update("18").status, "updated");
    // Stopped after the first install, so the three updates below meet the same network error with
    // different local content: an installed version, shipped content, and neither.
    m_server.stop();
    const SubjectUpdateResult local = update("18");
    EXPECT_EQ(local.status, "current");
    EXPECT_EQ(local.version, 1);
    EXPECT_EQ(local.message, "更新失败，已使用本地版本");
    EXPECT_EQ(local.error, "NetworkError");

    const SubjectUpdateResult shipped = update("35");
    EXPECT_EQ(shipped.status, "bundled");
    EXPECT_EQ(shipped.message, "更新失败，已使用内置题库");
    EXPECT_EQ(shipped.error, "NetworkError");

    const TempDir empty_shipped;
    const SubjectUpdateResult failed = service(empty_shipped.path()).update("35");
    EXPECT_EQ(failed.status, "failed");
    EXPECT_EQ(failed.message, "该科目尚未下载，请联网后重试。");
    EXPECT_FALSE(failed.content_root);
}

} // namespace
} // namespace zedo::services
