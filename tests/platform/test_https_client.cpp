/*
 * Runs CurlHttpsOpener against local TLS servers and checks certificates, redirects, byte limits,
 * timeouts, cancellation and downloads. The fixture starts two servers, each with its own
 * certificate authority; its opener is given the first one's alone. Handlers echo parts of the
 * request, such as the token, the method and the body, so a test can read from the response what
 * the client sent. Refusals by send go through failure(), which turns the exception into its kind
 * for comparison.
 */
#include "platform/https_client.h"

#include "base/hash.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace zedo::platform;
using namespace std::chrono_literals;
using zedo::testing::TlsTestServer;

namespace {

// Compresses in one deflate call, which needs an output buffer large enough for the worst case;
// total_out then gives the size to cut it to.
std::string gzip(const std::string& data)
{
    z_stream stream{};
    // Window bits 31 are 15 for the largest window plus 16 for a gzip header and trailer instead
    // of zlib's.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/// Sends one byte every 50 ms for up to two seconds, stopping as soon as the client has gone.
void drip(httplib::Response& res)
{
    res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(50ms);
            // A failed write means the connection has gone; returning false ends the answer
            // instead of sleeping through the remaining rounds.
            if (!sink.write("x", 1)) {
                return false;
            }
        }
        sink.done();
        return true;
    });
}

class HttpsClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& http = server.http();
        http.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Zedo", "yes");
            // The body shows which token arrived; without one it is just "hello ".
            res.set_content("hello " + req.get_header_value("Authorization"), "text/plain");
        });
        http.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            // Counts arrivals, so a test can prove that a refused request never got here.
            ++posts;
            res.status = 201;
            res.set_content(req.method + ":" + req.body, "text/plain");
            res.set_header("X-Content-Type", req.get_header_value("Content-Type"));
        });
        http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3 * 1024 * 1024, 'b'), "application/octet-stream");
        });
        http.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                // 64 blocks of 64 KiB make 4 MiB with no length announced; the client has to count
                // as it reads.
                std::string block(64 * 1024, 'c');
                for (int i = 0; i < 64 && sink.write(block.data(), block.size()); ++i) {
                }
                sink.done();
                return true;
            });
        });
        http.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzip(std::string(200000, 'z')), "text/plain");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        http.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
            ++drips;
            drip(res);
        });
        http.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        http.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/hello");
        });
        http.Post("/see-other",
                  [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello", 303); });
        http.Get("/to-big", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/big"); });
        http.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server.start();
        other.http().Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("other " + req.get_header_value("Authorization"), "text/plain");
        });
        other.start();
        server.http().Get("/to-other", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(other.base_url() + "/hello", 307);
        });
    }

    HttpRequest get(const std::string& path)
    {
        HttpRequest request;
        request.url = server.base_url() + path;
        return request;
    }

    // Gives the kind of the error that send throws. A request that succeeds is recorded as a test
    // failure, and Protocol is returned as a filler that no test here expects.
    HttpErrorKind failure(const HttpRequest& request, CurlHttpsOpener& opener)
    {
        try {
            opener.send(request);
        } catch (const HttpError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "request succeeded";
        return HttpErrorKind::Protocol;
    }

    // Must stay above opener, whose initialiser asks this server for its authority file; members
    // are built in the order they are declared.
    TlsTestServer server;
    TlsTestServer other;
    std::atomic<int> posts{0};
    std::atomic<int> drips{0};
    CurlHttpsOpener opener{HttpsSettings{server.ca_file().string()}};
};

} // namespace

TEST_F(HttpsClientTest, GoodCertificateGivesStatusBodyHeadersAndFinalUrl)
{
    HttpRequest request = get("/hello");
    request.bearer_token = "tok-1";
    HttpResponse response = opener.send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hello Bearer tok-1");
    EXPECT_EQ(response.header("x-zedo").value_or(""), "yes");
    EXPECT_EQ(response.final_url, request.url);

    HttpRequest post = get("/echo");
    post.method = "POST";
    // The explicit length keeps the zero byte, which a plain C string would end at.
    post.body = std::string("a\0b", 3);
    response = opener.send(post);
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, std::string("POST:a\0b", 8));
    // "?" would mean the server's header is missing; an empty value means the client sent no
    // Content-Type unasked, although libcurl by default adds a form type to a POST.
    EXPECT_EQ(response.header("X-Content-Type").value_or("?"), "");
    post.headers.push_back({"Content-Type", "application/json"});
    EXPECT_EQ(opener.send(post).header("X-Content-Type").value_or("?"), "application/json");
    EXPECT_EQ(opener.send(get("/missing")).status, 404);

    post.body.assign(3 * 1024 * 1024, 'q');
    response = opener.send(post);
    EXPECT_EQ(response.body.size(), post.body.size() + 5) << response.status;
    post.url = server.base_url() + "/see-other";
    response = opener.send(post);
    // A 303 answer turns the POST into a GET; /hello has no POST handler, so this body proves the
    // change.
    EXPECT_EQ(response.body, "hello ") << response.status;
    EXPECT_EQ(response.final_url, server.base_url() + "/hello");
}

TEST_F(HttpsClientTest, WrongOrNoAuthorityIsRefused)
{
    zedo::testing::TestCertificateAuthority wrong(server.folder(), "wrong");
    CurlHttpsOpener wrong_opener(HttpsSettings{wrong.ca_file().string()});
    EXPECT_EQ(failure(get("/hello"), wrong_opener), HttpErrorKind::Tls);
    CurlHttpsOpener system_opener(HttpsSettings{});
    EXPECT_EQ(failure(get("/hello"), system_opener), HttpErrorKind::Tls);
}

TEST_F(HttpsClientTest, CaFileComesFromTheEnvironment)
{
    std::string ca = server.ca_file().string();
    auto env = [&](const std::string& name) -> std::optional<std::string> {
        return name == "KARVO_CA_FILE" ? std::optional<std::string>(ca) : std::nullopt;
    };
    CurlHttpsOpener from_env(HttpsSettings::from_environment(env));
    EXPECT_EQ(from_env.send(get("/hello")).status, 200);
}

TEST_F(HttpsClientTest, RedirectsStayHttpsAndSameOriginWhileATokenIsSent)
{
    HttpRequest request = get("/to-hello");
    request.bearer_token = "t";
    HttpResponse response = opener.send(request);
    EXPECT_EQ(response.body, "hello Bearer t");
    EXPECT_EQ(response.final_url, server.base_url() + "/hello");

    // The second server has its own authority; trust both so that only the redirect rule can refuse.
    std::filesystem::path bundle = server.folder() / "bundle.pem";
    {
        // PEM files can be joined end to end. The block closes the stream so that the whole bundle
        // is written before an opener reads it.
        std::ofstream out(bundle);
        out << std::ifstream(server.ca_file()).rdbuf() << std::ifstream(other.ca_file()).rdbuf();
    }
    CurlHttpsOpener both(HttpsSettings{bundle.string()});
    HttpRequest cross = get("/to-other");
    cross.bearer_token = "secret";
    // Another server is another origin, so the token must not travel there; the same redirect is
    // followed once the token is cleared.
    EXPECT_EQ(failure(cross, both), HttpErrorKind::Redirect);
    cross.bearer_token.clear();
    EXPECT_EQ(both.send(cross).body, "other ");

    EXPECT_EQ(failure(get("/to-http"), opener), HttpErrorKind::Redirect);
    EXPECT_EQ(failure(get("/loop"), opener), HttpErrorKind::Redirect);
    HttpRequest manual = get("/to-hello");
    // Zero redirects means hand back the 302 itself, not raise an error.
    manual.max_redirects = 0;
    response = opener.send(manual);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location").value_or(""), "/hello");
}

TEST_F(HttpsClientTest, ByteLimitsAreAppliedWhileReading)
{
    HttpRequest request = get("/big");
    request.max_response_bytes = 1024 * 1024;
    EXPECT_EQ(failure(request, opener), HttpErrorKind::ResponseTooLarge);
    request.url = server.base_url() + "/big-chunked";
    EXPECT_EQ(failure(request, opener), HttpErrorKind::ResponseTooLarge);
    request.max_response_bytes = 4 * 1024 * 1024;
    // Exactly 4 MiB passes a limit of 4 MiB, so the limit is inclusive.
    EXPECT_EQ(opener.send(request).body.size(), 4u * 1024 * 1024);

    HttpRequest post = get("/echo");
    post.method = "POST";
    post.body.assign(2000, 'p');
    post.max_request_bytes = 1000;
    EXPECT_EQ(failure(post, opener), HttpErrorKind::RequestTooLarge);
    EXPECT_EQ(posts.load(), 0);
}

TEST_F(HttpsClientTest, GzipIsDecodedWithinTheLimit)
{
    HttpRequest request = get("/gzip");
    EXPECT_EQ(opener.send(request).body, std::string(200000, 'z'));
    // A run of 200,000 equal bytes compresses to far less than 100,000, so the refusal shows that
    // decoded bytes are counted.
    request.max_response_bytes = 100000;
    EXPECT_EQ(failure(request, opener), HttpErrorKind::ResponseTooLarge);
}

TEST_F(HttpsClientTest, TimeOutAndCancellationFromAnotherThread)
{
    HttpRequest request = get("/drip");
    // A byte arrives every 50 ms for two seconds, so 300 ms must limit the whole request and not
    // the gap between bytes.
    request.timeout = 300ms;
    EXPECT_EQ(failure(request, opener), HttpErrorKind::Timeout);

    auto token = std::make_shared<CancelToken>();
    request.timeout = 30s;
    request.cancel = token;
    // Cancelled once the server is answering the request.
    const int before = drips;
    // drips may already count the timed-out request, so the thread waits for a change from before.
    // Its 20 s deadline lets join return even if no request arrives.
    std::thread canceller([&] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (drips == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        token->cancel();
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failure(request, opener), HttpErrorKind::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    // A thread destroyed while still joinable ends the process, and this one uses locals of the
    // test.
    canceller.join();
}

TEST_F(HttpsClientTest, InvalidRequestsAreRefusedBeforeConnecting)
{
    HttpRequest request = get("/hello");
    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hello";
    EXPECT_EQ(failure(request, opener), HttpErrorKind::InvalidRequest);
    request = get("/hello");
    // A line break in a value would start a header line of its own.
    request.headers.push_back({"X-Bad", "a\r\nInjected: 1"});
    EXPECT_EQ(failure(request, opener), HttpErrorKind::InvalidRequest);
    // Scheme and host become lower case, path and query go, and the default port 443 is written
    // out.
    EXPECT_EQ(https_origin("HTTPS://Example.COM/x?y"), "https://example.com:443");
    EXPECT_THROW(https_origin("ftp://example.com/"), HttpError);
}

TEST_F(HttpsClientTest, DownloadStreamsToAFileWithItsSha256)
{
    std::filesystem::path target = server.folder() / "download.bin";
    DownloadResult result = opener.download(get("/big"), target);
    std::string expected(3 * 1024 * 1024, 'b');
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.size, expected.size());
    EXPECT_EQ(result.sha256, zedo::base::sha256_hex(expected));
    EXPECT_EQ(std::filesystem::file_size(target), expected.size());

    result = opener.download(get("/to-big"), target);
    EXPECT_EQ(result.final_url, server.base_url() + "/big");
    EXPECT_EQ(result.sha256, zedo::base::sha256_hex(expected));
    HttpRequest head = get("/big");
    head.method = "HEAD";
    // A HEAD answer announces 3 MiB but carries no body, so a limit of 10 bytes is not exceeded.
    head.max_response_bytes = 10;
    EXPECT_EQ(opener.send(head).status, 200);

    HttpRequest limited = get("/big-chunked");
    limited.max_response_bytes = 100000;
    EXPECT_THROW(opener.download(limited, target), HttpError);
    // target still held the earlier download; a transfer that breaks off midway removes it.
    EXPECT_FALSE(std::filesystem::exists(target));

    std::ofstream(target) << "keep";
    EXPECT_EQ(opener.download(get("/missing"), target).status, 404);
    zedo::testing::TestCertificateAuthority wrong(server.folder(), "wrong");
    CurlHttpsOpener wrong_opener(HttpsSettings{wrong.ca_file().string()});
    EXPECT_THROW(wrong_opener.download(get("/big"), target), HttpError);
    // An error status or a failed handshake leaves an existing file as it was: the 4 bytes of
    // "keep".
    EXPECT_EQ(std::filesystem::file_size(target), 4u);
}
