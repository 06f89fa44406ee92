/*
 * Drives one scripted opener through a failure, an answer, an oversized reply and a download, and
 * checks that it behaves like a client. The same request object is reused, with its size limit
 * changed between calls.
 */
#include "support/scripted_opener.h"

#include "base/hash.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace zedo::platform;
using zedo::testing::ScriptedHttpsOpener;

TEST(ScriptedOpener, AnswersFailsAndKeepsTheClientContract)
{
    ScriptedHttpsOpener opener;
    opener.answer = [](const HttpRequest& request) {
        return ScriptedHttpsOpener::Reply{200, {{"X-Path", request.url}}, std::string(10, 'd')};
    };
    HttpRequest request;
    request.url = "https://example.invalid/a";
    // Applies to the next call alone; the send after it is answered.
    opener.fail_next(HttpErrorKind::Timeout);
    try {
        opener.send(request);
        FAIL() << "no scripted failure";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::Timeout);
    }
    EXPECT_EQ(opener.send(request).header("x-path").value_or(""), request.url);
    // The scripted body has 10 bytes, so a limit of 5 must make the send throw.
    request.max_response_bytes = 5;
    EXPECT_THROW(opener.send(request), HttpError);

    zedo::testing::TempDir dir;
    request.max_response_bytes = 100;
    DownloadResult result = opener.download(request, dir / "f");
    EXPECT_EQ(result.sha256, zedo::base::sha256_hex(std::string(10, 'd')));
    // The failed and the refused send are recorded too, so the four calls give four entries.
    EXPECT_EQ(opener.requests.size(), 4u);
}
