/*
 * Feeds fault descriptions of the form path?key=value&key=value to the parser and checks the
 * fields, the refusals and the trip through JSON and back. Parsed faults then go into one
 * FaultTable, whose take() calls run in a fixed order: each expectation depends on the uses and
 * replacements before it. The last test does the same for command lines, given as lists without a
 * program name. Both parsers and a full table refuse by throwing std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/paths.h"
#include "faults.h"
#include "options.h"

namespace zedo::dev_server {
namespace {

TEST(DevServerFaults, CommandLineFormReadsEveryKnob)
{
    const Fault fault = fault_from_spec("/api/client/me?status=429&retry_after=30&delay_ms=10&gzip=true"
                                        "&redirect=false&oversize=4096&times=2&method=GET&body={\"a\":1}");
    EXPECT_EQ(fault.path, "/api/client/me");
    EXPECT_EQ(fault.status, 429);
    EXPECT_EQ(fault.retry_after, 30);
    EXPECT_EQ(fault.delay_ms, 10);
    EXPECT_TRUE(fault.gzip);
    EXPECT_FALSE(fault.redirect);
    EXPECT_EQ(fault.oversize, 4096u);
    EXPECT_EQ(fault.times, 2);
    EXPECT_EQ(fault.method, "GET");
    EXPECT_EQ(fault.body, "{\"a\":1}");
    // Two JSON texts are compared, so a value that is written but not read back shows up as a
    // difference.
    EXPECT_EQ(fault_to_json(fault_from_json(fault_to_json(fault))), fault_to_json(fault));
}

TEST(DevServerFaults, ReleaseSwitchesTamperAndTruncate)
{
    const Fault fault = fault_from_spec("/static/program-updates/latest.json?tamper=true&truncate=100&times=1");
    EXPECT_TRUE(fault.tamper);
    EXPECT_EQ(fault.truncate, 100);
    EXPECT_EQ(fault_to_json(fault_from_json(fault_to_json(fault))), fault_to_json(fault));
    // -1 is the value of an absent truncate, which an explicit truncate=-1 may not imitate.
    EXPECT_EQ(fault_from_spec("/x").truncate, -1);
    EXPECT_THROW(fault_from_spec("/x?truncate=-1"), std::invalid_argument);
    EXPECT_THROW(fault_from_spec("/x?tamper=1"), std::invalid_argument);
}

TEST(DevServerFaults, SwitchesStayWithinTheirBounds)
{
    // Some entries break a number, such as 67108865, which is 64 * 1024 * 1024 + 1, or 86401, one
    // more than the seconds of a day. Others break the form: gzip takes true or false and not 1, a
    // key needs a value, and the path starts with a slash. 418 is refused although it lies between
    // accepted codes, so the status is no plain range.
    const char* refused[] = {
        "/x?status=200",           "/x?status=418",          "/x?status=600",
        "/x?delay_ms=30001",       "/x?delay_ms=-1",         "/x?oversize=67108865",
        "/x?oversize=10",          "/x?times=0",             "/x?times=1001",
        "/x?retry_after=86401",    "/x?gzip=1",              "/x?status=abc",
        "/x?unknown=1",            "/x?status",              "relative?status=500",
    };
    for (const char* desc : refused) {
        EXPECT_THROW(fault_from_spec(desc), std::invalid_argument) << desc;
    }
    for (int status : {401, 403, 404, 409, 410, 413, 429, 500, 503, 599}) {
        EXPECT_EQ(fault_from_spec("/x?status=" + std::to_string(status)).status, status);
    }
}

TEST(DevServerFaults, TableCountsUsesAndMatchesMethodAndPath)
{
    FaultTable table;
    // Without a method the fault answers GET and POST alike, and both draw on the same count of 2.
    table.add(fault_from_spec("/a?status=500&times=2"));
    table.add(fault_from_spec("/b?status=404&method=POST"));
    EXPECT_TRUE(table.take("GET", "/a"));
    EXPECT_TRUE(table.take("POST", "/a"));
    EXPECT_FALSE(table.take("GET", "/a"));  // used up
    EXPECT_FALSE(table.take("GET", "/b"));
    EXPECT_TRUE(table.take("POST", "/b"));
    EXPECT_TRUE(table.take("POST", "/b"));  // until cleared
    table.add(fault_from_spec("/b?status=410&method=POST"));  // replaces the earlier one
    EXPECT_EQ(table.take("POST", "/b")->status, 410);
    table.clear("/b");
    EXPECT_FALSE(table.take("POST", "/b"));
    // All kMaxFaults additions must succeed, so neither the used-up fault of /a nor the cleared
    // one of /b may still hold a place.
    for (std::size_t i = 0; i < kMaxFaults; ++i) {
        table.add(fault_from_spec("/p" + std::to_string(i) + "?status=500"));
    }
    EXPECT_THROW(table.add(fault_from_spec("/one-more?status=500")), std::invalid_argument);
    table.clear();
    EXPECT_TRUE(table.list().empty());
}

TEST(DevServerOptions, CommandLine)
{
    const Options serve = parse_options({"--tls", "ca", "--port", "0", "--state", "s.json", "--fault", "/x?status=500"});
    EXPECT_EQ(serve.tls, std::filesystem::path("ca"));
    EXPECT_EQ(serve.port, 0);
    EXPECT_EQ(serve.state_file, std::filesystem::path("s.json"));
    EXPECT_EQ(serve.faults.size(), 1u);
    EXPECT_EQ(parse_options({"--make-ca", "d"}).make_ca, std::filesystem::path("d"));
    // Folders and files are named in UTF-8, whatever the system's code page (on Windows a path made from narrow
    // text would read it in the ANSI code page).
    const Options named = parse_options(
        {"--tls", "证书", "--state", "状态/s.json", "--program-releases", "发布", "--subject-content", "内容"});
    EXPECT_EQ(named.tls, base::utf8_path("证书"));
    EXPECT_EQ(named.state_file, base::utf8_path("状态/s.json"));
    EXPECT_EQ(named.program_releases, base::utf8_path("发布"));
    EXPECT_EQ(named.subject_content, base::utf8_path("内容"));
    EXPECT_EQ(parse_options({"--make-ca", "证书"}).make_ca, base::utf8_path("证书"));
    // In order: no arguments, an option without its value, two modes at once, a port one above
    // 65535, a port with a trailing letter, a code of five digits, and the bind address 0.0.0.0.
    const std::vector<std::vector<std::string>> refused = {
        {}, {"--tls"}, {"--tls", "a", "--make-ca", "b"}, {"--tls", "a", "--port", "65536"},
        {"--tls", "a", "--port", "8x"}, {"--tls", "a", "--sms-code", "12345"}, {"--tls", "a", "--bind", "0.0.0.0"},
    };
    for (const auto& args : refused) {
        EXPECT_THROW(parse_options(args), std::invalid_argument);
    }
}

} // namespace
} // namespace zedo::dev_server
