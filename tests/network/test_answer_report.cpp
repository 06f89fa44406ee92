#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "base/record_text.h"
#include "network/answer_report.h"
#include "network/catalog.h"
#include "network/ip_planning.h"

namespace zedo::network {
namespace {

std::uint32_t address_of(const std::string& dotted)
{
    std::uint32_t value = 0;
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = dotted.find('.', start);
        value = (value << 8) | static_cast<std::uint32_t>(std::stoul(dotted.substr(start, dot - start)));
        start = dot + 1;
    }
    return value;
}

std::string dotted(std::uint32_t value)
{
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 255) + "." +
           std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255);
}

// The expected value of every blank row, worked out from the two given rows the way a candidate would.
std::vector<std::string> right_answers(const std::vector<IpTableRow>& rows)
{
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    if (rows[0].value) {
        address = address_of(*rows[0].value);
        mask = address_of(*rows[1].value);
    } else {
        // Host number and last usable address: the broadcast address is one above the last usable one, and the
        // host part is its run of trailing one bits.
        const std::uint32_t broadcast = address_of(*rows[6].value) + 1;
        int host_bits = 0;
        while (host_bits < 32 && ((broadcast >> host_bits) & 1U) != 0) {
            ++host_bits;
        }
        mask = host_bits == 32 ? 0 : ~std::uint32_t(0) << host_bits;
        address = (broadcast & mask) | address_of(*rows[5].value);
    }
    const std::uint32_t network = address & mask;
    const std::uint32_t broadcast = network | ~mask;
    const unsigned first_octet = address >> 24;
    const std::string letter = first_octet < 128 ? "A" : first_octet < 192 ? "B" : first_octet < 224 ? "C" : "D";
    std::vector<std::string> answers;
    for (const IpTableRow& row : rows) {
        if (row.value) {
            continue;
        }
        const std::string& label = row.label;
        answers.push_back(label == ROW_IP          ? dotted(address)
                          : label == ROW_MASK      ? dotted(mask)
                          : label == ROW_CLASS     ? letter + "类"
                          : label == ROW_NETWORK   ? dotted(network)
                          : label == ROW_BROADCAST ? dotted(broadcast)
                          : label == ROW_LIMITED   ? std::string("255.255.255.255")
                          : label == ROW_HOST      ? dotted(address & ~mask)
                          : label == ROW_FIRST     ? dotted(network + 1)
                                                   : dotted(broadcast - 1));
    }
    return answers;
}

std::string wrong_answer(const std::string& right)
{
    // Another address of the same shape; a class blank gets a class that no address here has.
    if (right.find('.') == std::string::npos) {
        return "E类";
    }
    const std::size_t dot = right.rfind('.');
    const unsigned last = std::stoul(right.substr(dot + 1));
    return right.substr(0, dot + 1) + std::to_string((last + 2) % 256);
}

// Every IP-planning question scores full marks for the answers that follow from its given rows, and an answer
// that differs in one blank loses exactly that blank's point.
TEST(NetworkScoreReport, EveryIpPlanningQuestionScoresItsComputedAnswers)
{
    const NetworkRuleContent content;
    for (int number = 1; number <= 36; ++number) {
        const std::vector<IpTableRow> rows = comprehensive_table_spec(number, "综合题");
        const std::vector<std::string> answers = right_answers(rows);
        ASSERT_EQ(answers.size(), 5U) << number;
        const RuleQuestionContext question =
            find_network_question(std::string(CATEGORY_IP_PLANNING) + "/" + std::to_string(number), base::Value());
        const base::Value full = network_score_report(content, question, answers);
        EXPECT_EQ(full.get("earned")->as_float(), 5.0) << number << " " << base::json::dumps_canonical(full);
        EXPECT_TRUE(full.get("full_marks")->as_bool()) << number;
        for (std::size_t blank = 0; blank < answers.size(); ++blank) {
            std::vector<std::string> changed = answers;
            changed[blank] = wrong_answer(answers[blank]);
            const base::Value report = network_score_report(content, question, changed);
            EXPECT_EQ(report.get("earned")->as_float(), 4.0) << number << " blank " << blank + 1;
            const base::Value& row = report.get("blanks")->items().at(blank);
            EXPECT_EQ(row.get("verdict")->as_text(), "错误") << number << " blank " << blank + 1;
            EXPECT_EQ(row.get("points")->as_float(), 0.0);
        }
    }
}

TEST(NetworkScoreReport, FindsQuestionsByCategoryAndInternalIdAndRefusesUnknownOnes)
{
    const RuleQuestionContext dhcp = find_network_question("DHCP协议/3", base::Value());
    EXPECT_EQ(dhcp.page_title, "综合题");
    EXPECT_EQ(question_number(dhcp.question), 3);
    const RuleQuestionContext application = find_network_question(" 应用题/5 ", base::Value());
    EXPECT_EQ(application.page_title, "应用题");
    const RuleQuestionContext by_id = find_network_question(base::member_text(dhcp.question, "internal_id"), {});
    EXPECT_EQ(base::member_text(by_id.question, "category"), CATEGORY_DHCP);
    EXPECT_EQ(question_number(by_id.question), 3);
    EXPECT_THROW(find_network_question("DHCP协议/99", base::Value()), base::ValueError);
    EXPECT_THROW(find_network_question("", base::Value()), base::ValueError);
    // A question without rules in the (empty) table cannot be scored.
    EXPECT_THROW(network_score_report(NetworkRuleContent(), dhcp, {"x"}), base::ValueError);
}

} // namespace
} // namespace zedo::network
