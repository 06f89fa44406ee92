/*
 * Computes the table rows and the scoring rules of fixed subnet questions from a layout letter and
 * two given values. comprehensive_table_spec lays out seven labelled rows and fills in the two
 * given ones; ip_planning_rules walks those same rows, derives the whole subnet through subnet_of
 * and turns the rows left without a value into one-point rules. Because both work from QUESTIONS
 * and layout_rows, a change to a layout moves the blanks and their rules together. Addresses are
 * handled as 32-bit numbers with the first octet in the top byte and become text again through
 * dotted_address.
 */
#include "network/ip_planning.h"

#include <array>
#include <bit>
#include <cstdint>

#include "base/errors.h"
#include "base/text.h"

namespace zedo::network {
namespace {

// The meaning of both strings depends on `layout`, so look at the letter before parsing either of
// them.
struct IpQuestion {
    char layout;
    const char* first;  // the address (layout E: the host number)
    const char* second; // the mask (layout E: the last usable address)
};

// Layout and the two given values of questions 1 to 36.
constexpr std::array<IpQuestion, 36> QUESTIONS = {{
    {'C', "125.151.28.63", "255.240.0.0"},    {'A', "193.23.181.13", "255.255.192.0"},
    {'B', "137.191.25.7", "255.255.240.0"},   {'C', "126.150.28.57", "255.240.0.0"},
    {'D', "117.145.131.9", "255.240.0.0"},    {'B', "193.21.181.15", "255.255.192.0"},
    {'E', "0.23.13.17", "62.159.255.254"},    {'D', "116.145.131.7", "255.240.0.0"},
    {'E', "0.23.13.15", "63.159.255.254"},    {'B', "111.143.19.7", "255.240.0.0"},
    {'A', "115.151.29.58", "255.240.0.0"},    {'E', "0.23.14.18", "61.159.255.254"},
    {'E', "0.23.14.23", "52.159.255.254"},    {'A', "195.12.181.17", "255.255.192.0"},
    {'C', "113.151.27.59", "255.240.0.0"},    {'E', "0.23.23.59", "60.159.255.254"},
    {'F', "111.153.27.49", "255.240.0.0"},    {'A', "125.176.21.9", "255.224.0.0"},
    {'A', "194.55.181.17", "255.255.192.0"},  {'E', "0.23.14.23", "63.159.255.254"},
    {'F', "105.157.27.27", "255.240.0.0"},    {'A', "202.13.181.117", "255.255.192.0"},
    {'E', "0.15.14.23", "202.143.255.254"},   {'C', "202.150.25.20", "255.240.0.0"},
    {'A', "220.15.183.119", "255.255.192.0"}, {'E', "0.15.15.21", "182.143.255.254"},
    {'F', "166.151.125.2", "255.240.0.0"},    {'A', "194.55.181.17", "255.255.192.0"},
    {'E', "0.23.14.21", "61.159.255.254"},    {'F', "103.157.25.27", "255.240.0.0"},
    {'A', "193.155.171.18", "255.255.192.0"}, {'A', "197.51.177.25", "255.255.192.0"},
    {'E', "0.23.14.25", "65.159.255.254"},    {'F', "101.156.225.127", "255.240.0.0"},
    {'A', "193.59.189.75", "255.255.192.0"},  {'A', "117.151.179.25", "255.255.192.0"},
}};

// The blank rows of each layout, after the given rows.
std::vector<const char*> layout_rows(char layout)
{
    // Row order matters: it is also the order of the rules, and the given values are placed by
    // index. B and E list the same rows and differ in which two are given.
    switch (layout) {
    case 'A':
        return {ROW_IP, ROW_MASK, ROW_CLASS, ROW_NETWORK, ROW_BROADCAST, ROW_HOST, ROW_FIRST};
    case 'B':
        return {ROW_IP, ROW_MASK, ROW_CLASS, ROW_NETWORK, ROW_BROADCAST, ROW_HOST, ROW_LAST};
    case 'C':
        return {ROW_IP, ROW_MASK, ROW_CLASS, ROW_NETWORK, ROW_BROADCAST, ROW_LIMITED, ROW_FIRST};
    case 'D':
        return {ROW_IP, ROW_MASK, ROW_HOST, ROW_NETWORK, ROW_BROADCAST, ROW_FIRST, ROW_LAST};
    case 'E':
        return {ROW_IP, ROW_MASK, ROW_CLASS, ROW_NETWORK, ROW_BROADCAST, ROW_HOST, ROW_LAST};
    default:
        return {ROW_IP, ROW_MASK, ROW_CLASS, ROW_NETWORK, ROW_BROADCAST, ROW_LIMITED, ROW_LAST};
    }
}

std::uint32_t parse_address(const std::string& dotted)
{
    const std::vector<std::string> parts = base::split(dotted, ".");
    std::uint32_t address = 0;
    for (const std::string& part : parts) {
        address = (address << 8) | static_cast<std::uint32_t>(std::stoul(part));
    }
    return address;
}

// Everything the table can ask about one address and mask.
struct Subnet {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    int prefix = 0;
    std::uint32_t network() const { return address & mask; }
    std::uint32_t broadcast() const { return network() | ~mask; }
};

Subnet subnet_of(const IpQuestion& question)
{
    Subnet subnet;
    if (question.layout != 'E') {
        subnet.address = parse_address(question.first);
        subnet.mask = parse_address(question.second);
        subnet.prefix = std::popcount(subnet.mask);
        return subnet;
    }
    // Layout E gives the host number and the last usable address: the broadcast address follows it, and its
    // trailing one bits are the host part.
    const std::uint32_t broadcast = parse_address(question.second) + 1;
    subnet.prefix = 32 - std::countr_one(broadcast);
    // A prefix of 0 needs its own case, since shifting a 32-bit number by 32 is undefined.
    subnet.mask = subnet.prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - subnet.prefix);
    subnet.address = (broadcast & subnet.mask) | parse_address(question.first);
    return subnet;
}

// The class follows from the first octet alone, whatever the mask: 126 gives "A" and 193 gives
// "C".
std::string class_letter(std::uint32_t address)
{
    const std::uint32_t first = address >> 24;
    return first < 128 ? "A" : first < 192 ? "B" : first < 224 ? "C" : first < 240 ? "D" : "E";
}

std::string quoted(const std::string& text)
{
    return "\u201C" + text + "\u201D";
}

NetworkScoringRule one_point(std::string kind, Matcher matcher, std::string standard)
{
    NetworkScoringRule rule;
    rule.kind = std::move(kind);
    rule.matched = std::move(matcher);
    rule.score = Points::whole(1);
    rule.standard = std::move(standard);
    return rule;
}

// Labels are compared as text, since IpTableRow holds them as strings. The subnet supplies the
// expected value; `number` matters only for the mask of question 7.
NetworkScoringRule row_rule(const std::string& label, const Subnet& subnet, int number)
{
    const auto address_rule = [](std::uint32_t address) {
        const std::string text = dotted_address(address);
        return one_point("ip_equals", ip_equals(text), "填 " + quoted(text) + " 得1分");
    };
    if (label == ROW_CLASS) {
        const std::string letter = class_letter(subnet.address);
        return one_point("class_letter_in", class_letter_in({letter, letter + "类", letter + "类地址"}),
                         "填" + quoted(letter) + "，或填" + quoted(letter + "类") + "，或填" +
                             quoted(letter + "类地址") + "得1分");
    }
    // Has to come before the general mask test below, which would otherwise take this row and
    // accept the dotted mask alone.
    if (label == ROW_MASK && number == 7) {
        // This question also accepts the prefix form of its mask.
        const std::string mask = dotted_address(subnet.mask);
        const std::string prefix = "/" + std::to_string(subnet.prefix);
        return one_point("ip_in", ip_in({mask, prefix}), "填" + quoted(mask) + "，或填" + quoted(prefix) + "得1分");
    }
    if (label == ROW_IP)
        return address_rule(subnet.address);
    if (label == ROW_MASK)
        return address_rule(subnet.mask);
    if (label == ROW_NETWORK)
        return address_rule(subnet.network());
    if (label == ROW_BROADCAST)
        return address_rule(subnet.broadcast());
    if (label == ROW_LIMITED)
        return address_rule(0xFFFFFFFFu);
    if (label == ROW_HOST)
        return address_rule(subnet.address & ~subnet.mask);
    if (label == ROW_FIRST)
        return address_rule(subnet.network() + 1);
    // What remains is ROW_LAST, so a label added to a layout without a test above would be scored
    // as the last usable address.
    return address_rule(subnet.broadcast() - 1);
}

} // namespace

std::string dotted_address(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<char> ip_planning_layout(int number)
{
    if (number < 1 || number > 36) {
        return std::nullopt;
    }
    return QUESTIONS[static_cast<std::size_t>(number - 1)].layout;
}

std::vector<IpTableRow> comprehensive_table_spec(int number, const std::string& page_title)
{
    // The replacement happens before the table is indexed, so the index below stays within 0 to
    // 35.
    if (page_title != "综合题" || number < 2 || number > 36) {
        number = 1;
    }
    const IpQuestion& question = QUESTIONS[static_cast<std::size_t>(number - 1)];
    const std::vector<const char*> labels = layout_rows(question.layout);
    std::vector<IpTableRow> rows;
    for (const char* label : labels) {
        rows.push_back({label, std::nullopt});
    }
    // Layout E gives its last two rows; every other layout its first two.
    const std::size_t given = question.layout == 'E' ? 5 : 0;
    rows[given].value = question.first;
    rows[given + 1].value = question.second;
    return rows;
}

std::vector<NetworkScoringRule> ip_planning_rules(int number)
{
    std::vector<NetworkScoringRule> rules;
    // Must precede the lookup: the row builder replaces a bad number with 1, but the direct index
    // into QUESTIONS does not.
    if (number < 1 || number > 36) {
        return rules;
    }
    const Subnet subnet = subnet_of(QUESTIONS[static_cast<std::size_t>(number - 1)]);
    for (const IpTableRow& row : comprehensive_table_spec(number, "综合题")) {
        if (!row.value) {
            rules.push_back(row_rule(row.label, subnet, number));
        }
    }
    return rules;
}

} // namespace zedo::network
