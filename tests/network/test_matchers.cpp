/*
 * Checks the building blocks of scoring: matchers that accept or reject a text, a grader that
 * returns points, and the Points arithmetic. One table pairs each matcher with telling inputs and
 * the expected verdicts, and a single loop runs them all through the same helper. Separate tests
 * cover refused variant numbers, the three outcomes of a graded command, and sums with half
 * points.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "network/matchers.h"

namespace zedo::network {
namespace {

// The name appears only in failure messages, so it should identify the kind and variant. Each
// value carries its own expected verdict.
struct MatchCase {
    const char* name;
    Matcher matcher;
    std::vector<std::pair<std::string, bool>> values;
};

// A matcher takes the text to judge and the list of all answers. Here that list holds just the
// same text, so a kind that reads a neighbouring blank, such as vlan_pair, needs a full rule list
// and cannot be tested through this helper.
bool run(const Matcher& matcher, const std::string& value)
{
    return matcher(value, {value});
}

TEST(Matchers, EveryKindOnItsTellingInputs)
{
    // The rejected values mark where one kind ends and the next begins. A space before a slash
    // fails command_equals because the command form keeps single spaces. The unsuffixed kind drops
    // "/30" but not "/29". The flag of mac_equals decides whether dots are removed. The numbered
    // variants differ on purpose: match_ips 1 takes both Chinese names, 2 takes one of them or any
    // text containing "ips", and 3 wants "IPS" alone but tolerates a space inside the Chinese
    // name.
    const std::vector<MatchCase> cases = {
        {"ip_equals",
         ip_equals("59.67.147.132"),
         {{"59\u3002 67.147.132", true}, {"59.67.147.132\t", true}, {"59.67.147.13", false}, {"", false}}},
        {"route text keeps a space before the slash",
         command_equals("59.67.147.132/30"),
         {{"59.67.147.132/30", true}, {"59.67.147.132 /30", false}}},
        {"ip_in", ip_in({"255.255.255.224", "/27"}), {{"/27", true}, {"255.255.255.224", true}, {"/28", false}}},
        {"command_in",
         command_in({"udp", "user datagram protocol"}),
         {{"UDP", true}, {"User  Datagram Protocol", true}, {"tcp", false}}},
        {"command_equals_unsuffixed",
         command_equals_unsuffixed("59.67.147.128"),
         {{"59.67.147.128/30", true}, {"59.67.147.128", true}, {"59.67.147.128/29", false}}},
        {"range_equals",
         range_equals("59.67.149.129-59.67.149.158"),
         {{"59.67.149.129 \u2014 59.67.149.158", true}, {"59.67.149.129~59.67.149.158", false}}},
        {"command_contains", command_contains("fixup"), {{"Fixup protocol ftp 21", true}, {"fix up", false}}},
        {"command_contains_either",
         command_contains_either("dns", "域名"),
         {{"DNS服务器", true}, {"域名解析", true}, {"web", false}}},
        {"command_or_raw_contains",
         command_or_raw_contains("snmp", "简单网络管理协议"),
         {{"SNMP", true}, {"简单网络管理协议", true}, {"简单 网络管理协议", false}}},
        {"command_equals_or_raw_contains",
         command_equals_or_raw_contains("dns", {"域名服务器", "域名解析"}),
         {{" DNS ", true}, {"dns server", false}, {"提供域名解析", true}}},
        {"raw_contains", raw_contains("路由"), {{"路由器", true}, {"router", false}}},
        {"address_contained",
         address_contained({"202.113.64.2", "202.113.64.3"}),
         {{"ip 202.113.64.3", true}, {"202.113.64.4", false}}},
        {"mac_equals plain",
         mac_equals("001122334455", false),
         {{"00-11-22-33-44-55", true}, {"00:11:22:33:44:55", true}, {"0011.2233.4455", false}}},
        {"mac_equals dotted", mac_equals("001122334455", true), {{"0011.2233.4455", true}, {"00-11-22", false}}},
        {"hex_digits_equal",
         hex_digits_equal("00aabbccddee"),
         {{"00-AA-BB-CC-DD-EE", true}, {"00 aa.bb:cc dd ee", true}, {"00aabbccddef", false}}},
        {"class_letter_in",
         class_letter_in({"A", "A类", "A类地址"}),
         {{"a 类", true}, {" A ", true}, {"A类地址", true}, {"A类网络", false}, {"B", false}}},
        {"letter_contained", letter_contained("B"), {{"b类或c类", true}, {"A", false}}},
        {"match_any",
         match_any({"59.67.147.72/29", "59.67.156.0/22"}),
         {{"59.67.156.0/22", true}, {"59.67.147.72/29", true}, {"59.67.156.0 /22", false}}},
        {"command_form_equals",
         command_form_equals("0.0.0.0 0.0.0.0 202.192.78.2"),
         {{"0.0.0.0  0.0.0.0 202.192.78.2", true}, {"0.0.0.0 0.0.0.0", false}}},
        {"match_router", match_router(), {{"RC", true}, {"RD", false}}},
        {"match_directory",
         match_directory(),
         {{"活动目录", true}, {"AD", true}, {"Active Directory 服务", true}, {"ads", false}}},
        {"match_ips 1", match_ips(1), {{"IPS", true}, {"入侵防御系统", true}, {"入侵防护系统", true}}},
        {"match_ips 2", match_ips(2), {{"入侵防护系统", true}, {"入侵防御系统", false}, {"ips设备", true}}},
        {"match_ips 3", match_ips(3), {{"入侵 防护系统", true}, {"ips设备", false}, {" IPS ", true}}},
        {"match_nat", match_nat(), {{"NAT", true}, {"网络地址转换", true}, {"pat", false}}},
        {"match_fixup", match_fixup(), {{"FIXUP", true}, {"Fixup  Protocol FTP", true}, {"fixup ftp", false}}},
        {"match_tap 1", match_tap(1), {{"TAP", true}, {"hub", true}, {"集 线 器", true}, {"分路器", true}}},
        {"match_tap 2", match_tap(2), {{"tap", true}, {"hub", false}, {"集线器", false}, {"分路器", true}}},
    };
    for (const MatchCase& c : cases) {
        for (const auto& [value, expected] : c.values) {
            EXPECT_EQ(run(c.matcher, value), expected) << c.name << ": " << value;
        }
        // This check applies to every table entry without being listed there, so an unfilled blank
        // cannot earn points through any of these kinds.
        EXPECT_FALSE(run(c.matcher, "")) << c.name << ": empty text passes no kind";
    }
}

TEST(Matchers, VariantsOutsideTheTableAreRefused)
{
    // The table uses variants 1 to 3 here and 1 to 2 for match_tap. Other numbers throw while the
    // matcher is being built, before any answer is judged.
    EXPECT_THROW(match_ips(4), base::ValueError);
    EXPECT_THROW(match_tap(0), base::ValueError);
}

TEST(Matchers, GradedCommandGivesFullPartialOrNothing)
{
    // The full texts earn 2 and the bare number earns 1.
    const Grader grader = graded_command({"seq=3176842225"}, Points::whole(2), {"3176842225"}, Points::whole(1));
    EXPECT_EQ(grader("SEQ=3176842225"), Points::whole(2));
    EXPECT_EQ(grader(" 3176842225 "), Points::whole(1));
    // Spaces around "=" survive in the command form as single spaces, so this text equals neither
    // entry and earns nothing, not even the partial point. Outer spaces, as in the line above, are
    // trimmed.
    EXPECT_EQ(grader("seq = 3176842225"), Points());
    EXPECT_EQ(grader(""), Points());
}

TEST(Points, SumsStayExactAndPrintAsWritten)
{
    Points sum;
    // Eight times 2 gives 16, still printed without a decimal because no half point has entered
    // the sum yet.
    for (int i = 0; i < 8; ++i) {
        sum += Points::whole(2);
    }
    EXPECT_EQ(sum.plain_text(), "16");
    sum += Points::parse("0.5");
    EXPECT_EQ(sum.plain_text(), "16.5");
    EXPECT_EQ(sum.g_text(), "16.5");
    // The argument of halves counts half points, so 19 + 2 halves = 20. The plain text keeps ".0"
    // because the sum contains a half-point term, while the g text drops it. Equal amounts can
    // thus print differently, depending on how they were added up.
    EXPECT_EQ((Points::whole(19) + Points::halves(2)).plain_text(), "20.0");
    EXPECT_EQ((Points::whole(19) + Points::halves(2)).g_text(), "20");
    EXPECT_EQ(Points::parse("3").plain_text(), "3");
    // Parsing accepts neither fractions finer than a half, nor negative amounts, nor text that is
    // not a number. Each case throws instead of being rounded or read as zero.
    EXPECT_THROW(Points::parse("0.3"), base::ValueError);
    EXPECT_THROW(Points::parse("-1"), base::ValueError);
    EXPECT_THROW(Points::parse("abc"), base::ValueError);
}

} // namespace
} // namespace zedo::network
