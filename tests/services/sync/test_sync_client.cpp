/*
 * Runs SyncClient against a scripted opener, so no request reaches a network. A test sets
 * opener->answer to produce replies, calls the client, then inspects the returned value, the
 * exception or the recorded requests. Covered are the device id file, request headers and paths,
 * token renewal, the mapping of statuses to error types, size limits before and after gzip
 * expansion, and the hash checks on snapshots and assets. The order of calls matters where answer
 * is replaced midway, because the client keeps its token between them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/text.h"
#include "formats/inflate.h"
#include "services/sync/sync_client.h"
#include "support/scripted_opener.h"
#include "support/temp_dir.h"

namespace zedo::services::sync {
namespace {

namespace fs = std::filesystem;
using base::Value;
using platform::HttpErrorKind;
using Reply = testing::ScriptedHttpsOpener::Reply;

const std::string kDevice = "windows-0123456789abcdef0123456789abcdef";

// data is pasted in as raw JSON, so a text value must bring its own quotes.
Reply envelope(const std::string& data, long status = 200)
{
    return Reply{status, {{"Content-Type", "application/json"}}, R"({"code":0,"message":"ok","data":)" + data + "}"};
}

// A gzip member around raw DEFLATE, written out by hand: header, data, CRC-32 and size (little-endian).
std::string gzip(const std::string& data)
{
    // The length of 10 is needed because the header contains zero bytes; without it the string
    // would end after the third byte.
    std::string out("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    out += formats::deflate_raw(data);
    // Both words describe the uncompressed data and go out lowest byte first: a size of 0x123
    // becomes 23 01 00 00. The cast gives the list a single element type.
    for (std::uint32_t word : {formats::crc32_of(data), static_cast<std::uint32_t>(data.size())}) {
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((word >> shift) & 0xff);
    }
    return out;
}

class SyncClientTest : public ::testing::Test {
protected:
    // Shared with each client built from settings(), so a test can change the replies and read the
    // requests while the client is in use.
    std::shared_ptr<testing::ScriptedHttpsOpener> opener = std::make_shared<testing::ScriptedHttpsOpener>();
    testing::TempDir dir;

    SyncClientSettings settings(const std::string& base, const std::string& device, const std::string& token)
    {
        SyncClientSettings result;
        result.base_url = base;
        result.device_id = device;
        result.token = token;
        result.opener = opener;
        return result;
    }
    // The base URL has a path of its own, so the URL checks reveal whether joining an API path
    // drops "/base".
    SyncClient client(const std::string& token = "tok")
    {
        return SyncClient(settings("https://sync.test/base", kDevice, token));
    }
    // An exception of another type becomes "other error: " plus its text, so a failed comparison
    // shows what was thrown instead.
    template <typename Error, typename Call> std::string failure(Call call)
    {
        try {
            call();
        } catch (const Error& error) {
            return error.what();
        } catch (const std::exception& error) {
            return std::string("other error: ") + error.what();
        }
        return "none";
    }
    std::string paths()
    {
        std::string text;
        for (const auto& request : opener->requests) text += request.method + " " + request.url + " ";
        return text;
    }
};

TEST_F(SyncClientTest, DeviceIdsAreKeptOnlyWhenWellFormed)
{
    // Lengths of 23 and 129 are refused, and so is a blank inside the id. Whitespace around it is
    // trimmed before the check, which is why the padded 24-character id is kept.
    const std::pair<std::string, bool> cases[] = {
        {std::string(23, 'a'), false}, {"windows-0123456789 abcdef01234567", false}, {std::string(129, 'a'), false},
        {"  " + std::string(24, 'a') + "\n", true}, {"host.name_1:2-" + std::string(20, 'z'), true}, {"", false},
    };
    for (const auto& [stored, kept] : cases) {
        const fs::path path = dir / "device.id";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the id is loaded.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << stored;
        const std::string id = load_or_create_device_id(path);
        if (kept) {
            EXPECT_EQ(id, std::string(base::ascii_trim(stored)));
        } else {
            EXPECT_TRUE(id.starts_with("windows-") && id.size() == 40) << id;
            // The replacement is also written back; otherwise the device would get a new id on
            // each start.
            EXPECT_EQ(base::read_small_file(path, 200).value_or(""), id);
        }
    }
    // The folder "new" does not exist yet and is created along with the file. The second call must
    // find the stored id rather than make another.
    const std::string created = load_or_create_device_id(dir / "new" / "device.id");
    EXPECT_EQ(load_or_create_device_id(dir / "new" / "device.id"), created);
    EXPECT_THROW(SyncClient(settings("https://h/", std::string(23, 'd'), "")), base::ValueError);
}

TEST_F(SyncClientTest, RequestsCarryTheContractHeadersAndKeepTheBasePath)
{
    opener->answer = [](const platform::HttpRequest&) { return envelope(R"({"ok":1})"); };
    SyncClient sync = client();
    // The lower-case method is sent as POST, and the non-ASCII key goes out as plain UTF-8,
    // without escapes.
    sync.request_json("post", "/app/sync/events", Value(base::Map{{"名", 1}}));
    const platform::HttpRequest& request = opener->requests.at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://sync.test/base/app/sync/events");
    EXPECT_EQ(request.body, R"({"名":1})");
    // The token travels in its own field, which is why the header list below has no Authorization
    // entry.
    EXPECT_EQ(request.bearer_token, "tok");
    std::string headers;
    for (const auto& header : request.headers) headers += header.name + "=" + header.value + ";";
    EXPECT_EQ(headers, "Accept=application/json;Accept-Encoding=gzip;Content-Type=application/json; charset=utf-8;");
    // A leading slash alone is not enough: the second path has one but carries a full URL behind
    // it.
    for (const char* path : {"app/x", "/https://other/x"}) {
        EXPECT_EQ(failure<base::ValueError>([&] { sync.request_json("GET", path); }), "sync path must be an absolute API path");
    }
    EXPECT_EQ(failure<AuthenticationError>([&] { client("").request_json("GET", "/app/sync/manifest"); }),
              "sync token is missing");
}

TEST_F(SyncClientTest, AnExpiredTokenIsRenewedOnceThenFails)
{
    int manifests = 0;
    opener->answer = [&manifests](const platform::HttpRequest& request) {
        if (request.url.ends_with("/app/auth/guest")) return envelope(R"({"token":"fresh","openid":"o1"})");
        // The first manifest request fails whatever its token is; later ones pass just with
        // "fresh". Sign-in requests returned earlier, so they do not advance the counter.
        return ++manifests == 1 || request.bearer_token != "fresh" ? Reply{401, {}, "{}"} : envelope("{}");
    };
    SyncClient sync = client("stale");
    sync.request_json("GET", "/app/sync/manifest");
    EXPECT_EQ(sync.token(), "fresh");
    EXPECT_EQ(sync.open_id(), "o1");
    EXPECT_EQ(base::json::parse(opener->requests.at(1).body).get("platform")->as_text(), "windows");
    // The sign-in goes out without the stale token.
    EXPECT_TRUE(opener->requests.at(1).bearer_token.empty());
    // Cleared so that paths() below lists this round alone: request, sign-in, one retry. The
    // second 401 ends the call with an error, which keeps a server that refuses each new token
    // from causing an endless loop.
    opener->requests.clear();
    opener->answer = [](const platform::HttpRequest& request) {
        return request.url.ends_with("/guest") ? envelope(R"({"token":"again"})") : Reply{401, {}, ""};
    };
    EXPECT_EQ(failure<AuthenticationError>([&] { sync.request_json("GET", "/app/sync/manifest"); }),
              "sync authentication expired");
    EXPECT_EQ(paths(), "GET https://sync.test/base/app/sync/manifest POST https://sync.test/base/app/auth/guest "
                       "GET https://sync.test/base/app/sync/manifest ");
    // Called directly, authenticate() reports a 401 as a rejected sign-in, while a successful
    // reply with an empty token is a protocol error.
    opener->answer = [](const platform::HttpRequest&) { return Reply{401, {}, ""}; };
    EXPECT_EQ(failure<AuthenticationError>([&] { sync.authenticate(); }), "sync authentication was rejected");
    opener->answer = [](const platform::HttpRequest&) { return envelope(R"({"token":""})"); };
    EXPECT_EQ(failure<ProtocolError>([&] { sync.authenticate(); }), "authentication response did not contain a token");
}

TEST_F(SyncClientTest, StatusesMapToTheirErrorTypes)
{
    SyncClient sync = client();
    // The handlers with extra fields come before SyncClientError so that the wait, status and API
    // code reach the text. The returned values are all std::string, since a lambda without a
    // declared return type needs them to agree.
    const auto status_failure = [&](Reply reply) {
        opener->answer = [reply](const platform::HttpRequest&) { return reply; };
        try {
            sync.request_json("GET", "/app/sync/changes?cursor=1&limit=2", std::nullopt, false);
        } catch (const RateLimitedError& error) {
            return "RateLimited " + std::to_string(error.retry_after());
        } catch (const ApiRequestError& error) {
            return "ApiRequest " + std::to_string(error.status()) + " " + std::to_string(error.api_code()) + " " +
                   error.what();
        } catch (const SyncClientError& error) {
            return std::string(error.what());
        }
        return std::string("none");
    };
    // A Retry-After that is a date or negative counts as 0. An API code sent as the text "7" is
    // read as a number, and a 400 without readable JSON falls back to code 0 and a general
    // message. A 200 still fails when its envelope has a non-zero code. The encoding name is
    // matched in any case.
    const std::pair<Reply, std::string> cases[] = {
        {Reply{410, {}, ""}, "sync cursor expired"},
        {Reply{413, {}, ""}, "sync request or response is too large"},
        {Reply{429, {{"Retry-After", "30"}}, ""}, "RateLimited 30"},
        {Reply{429, {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}, ""}, "RateLimited 0"},
        {Reply{429, {{"Retry-After", "-5"}}, ""}, "RateLimited 0"},
        {Reply{503, {}, "<html>"}, "sync service unavailable (503)"},
        {Reply{404, {}, R"({"code": "7", "message": "没有"})"}, "ApiRequest 404 7 没有"},
        {Reply{400, {}, "not json"}, "ApiRequest 400 0 sync API rejected the request (400)"},
        {Reply{302, {}, ""}, "sync API returned HTTP 302"},
        {envelope("[]"), "none"},
        {Reply{200, {}, R"({"code":1,"message":"bad cursor"})"}, "sync API envelope failed: bad cursor"},
        {Reply{200, {}, "{"}, "sync API returned malformed JSON: "},
        {Reply{200, {{"Content-Encoding", "GZIP"}}, "plain"}, "invalid gzip response: "},
        {Reply{200, {{"Content-Encoding", "gzip"}}, gzip(envelope("[1]").body)}, "none"},
    };
    for (const auto& [reply, expected] : cases) {
        // Just the beginning is compared, because some messages go on with details from the JSON
        // or gzip reader.
        EXPECT_TRUE(status_failure(reply).starts_with(expected)) << reply.status << " " << status_failure(reply);
    }
    opener->fail_next(HttpErrorKind::Timeout, "timed out");
    EXPECT_EQ(failure<NetworkError>([&] { sync.request_json("GET", "/app/sync/manifest"); }),
              "sync network unavailable: timed out");
}

TEST_F(SyncClientTest, RepliesAreBoundedBeforeAndAfterExpansion)
{
    // {"code":0,"message":"ok","data":"…"} is 35 bytes around the text.
    const std::size_t limit = static_cast<std::size_t>(DEFAULT_MAX_RESPONSE_BYTES);
    const std::string exact = envelope("\"" + std::string(limit - 35, 'x') + "\"").body;
    ASSERT_EQ(exact.size(), limit);
    SyncClient sync = client();
    opener->answer = [&exact](const platform::HttpRequest&) { return Reply{200, {}, exact}; };
    // A body of exactly the limit is accepted; what comes back is the text inside data, 35 bytes
    // shorter.
    EXPECT_EQ(sync.request_json("GET", "/app/sync/snapshot").size(), limit - 35);
    // A trailing space keeps the JSON valid, so the size is the sole reason to refuse it.
    opener->answer = [&exact](const platform::HttpRequest&) { return Reply{200, {}, exact + " "}; };
    EXPECT_EQ(failure<ResponseTooLargeError>([&] { sync.request_json("GET", "/app/sync/snapshot"); }),
              "sync API response exceeded the size limit");
    // The long run of one letter packs far below the limit, so the body passes the first check and
    // fails once expanded to limit + 1 bytes.
    const std::string packed = gzip(exact + " ");
    opener->answer = [&packed](const platform::HttpRequest&) { return Reply{200, {{"Content-Encoding", "gzip"}}, packed}; };
    EXPECT_EQ(failure<ResponseTooLargeError>([&] { sync.request_json("GET", "/app/sync/snapshot"); }),
              "expanded sync response exceeded the size limit");
}

TEST_F(SyncClientTest, SnapshotsAreCheckedBeforeTheyAreWritten)
{
    const Value data = base::json::parse(R"({"topics": [{"title": "名\n\u0001\"", "score": 1.5}], "a": 1})");
    const std::string bytes = canonical_json_bytes(data);
    // The canonical form sorts the keys at both levels, leaves out spaces, keeps non-ASCII text as
    // it is and ends in a newline, which counts towards the hash and the size.
    EXPECT_EQ(bytes, "{\"a\":1,\"topics\":[{\"score\":1.5,\"title\":\"名\\n\\u0001\\\"\"}]}\n");
    opener->answer = [&data](const platform::HttpRequest&) { return envelope(base::json::dumps_canonical(data)); };
    const fs::path staging = dir / "stage" / "snapshot.json";
    Manifest manifest;
    manifest.snapshot_sha256 = base::sha256_hex(bytes);
    // The hash is right and the size is one short, so a matching hash alone does not let the
    // snapshot through.
    manifest.snapshot_bytes = static_cast<std::int64_t>(bytes.size()) - 1;
    SyncClient sync = client();
    EXPECT_EQ(failure<SnapshotIntegrityError>([&] { sync.download_snapshot(manifest, staging); }),
              "snapshot hash or size does not match manifest");
    EXPECT_FALSE(fs::exists(staging));
    manifest.snapshot_bytes += 1;
    EXPECT_EQ(sync.download_snapshot(manifest, staging), manifest.snapshot_sha256);
    // The file holds the canonical bytes, not the envelope as it was received, so hashing it again
    // gives the manifest's value.
    EXPECT_EQ(base::read_file_limited(staging, 4096), bytes);
}

TEST_F(SyncClientTest, AssetsMustBeContentAddressedAndMatchTheirName)
{
    const std::string png = "image bytes";
    const std::string name = base::sha256_hex(png) + ".png";
    SyncClient sync = client();
    // Refused in turn are an upper-case hash, another folder, a further path segment and a name
    // too short to be a SHA-256. The check comes before any request is sent.
    for (const std::string& reference : {"uploads/sync/" + base::to_upper(base::sha256_hex(png)) + ".png",
                                         "uploads/other/" + name, "uploads/sync/" + name + "/x", std::string("uploads/sync/ab.png")}) {
        EXPECT_EQ(failure<base::ValueError>([&] { sync.download_asset(reference, dir / "a.png"); }),
                  "asset reference is not content addressed");
    }
    EXPECT_TRUE(opener->requests.empty());
    opener->answer = [&png](const platform::HttpRequest&) { return Reply{200, {}, png}; };
    // Backslashes are turned into slashes and a leading "assets" is not doubled, as the requested
    // URL shows.
    EXPECT_EQ(sync.download_asset("\\assets\\uploads\\sync\\" + name, dir / "sync" / name), base::sha256_hex(png));
    EXPECT_EQ(opener->requests.at(0).url, "https://sync.test/base/assets/uploads/sync/" + name);
    EXPECT_FALSE(opener->requests.at(0).accept_gzip);
    opener->answer = [](const platform::HttpRequest&) { return Reply{200, {}, "tampered"}; };
    // The expected hash comes from the file name itself, so no manifest is needed here. On a
    // mismatch the target file must not exist afterwards.
    EXPECT_EQ(failure<SnapshotIntegrityError>([&] { sync.download_asset("uploads/sync/" + name, dir / "b.png"); }),
              "asset hash does not match its filename");
    EXPECT_FALSE(fs::exists(dir / "b.png"));
    opener->fail_next(HttpErrorKind::Connect, "refused");
    EXPECT_EQ(failure<NetworkError>([&] { sync.download_asset("uploads/sync/" + name, dir / "b.png"); }),
              "asset network unavailable: refused");
}

} // namespace
} // namespace zedo::services::sync
