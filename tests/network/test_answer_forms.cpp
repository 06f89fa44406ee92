#include <gtest/gtest.h>

#include "network/answer_forms.h"

namespace zedo::network {
namespace {

struct FormCase {
    const char* input;
    const char* ip;
    const char* command;
    const char* range;
};

TEST(AnswerForms, TheThreeNormalisersOnTypicalTyping)
{
    const FormCase cases[] = {
        // Full-width stops and a space after a dot collapse in the IP form; the command form keeps the space.
        {"  59\u3002 67\uFF0E147.132 ", "59.67.147.132", "59. 67.147.132", "59.67.147.132"},
        // A tab is not an ASCII space: the IP form keeps it, the command form turns it into one space.
        {"10.0.0.1\t/30", "10.0.0.1\t/30", "10.0.0.1 /30", "10.0.0.1\t/30"},
        // Case and white-space runs (the ideographic space included) fold in the command form only.
        {"Fixup  Protocol\u3000FTP", "FixupProtocol\u3000FTP", "fixup protocol ftp", "FixupProtocol\u3000FTP"},
        // No space remains next to a comma, full-width or not.
        {"50 \uFF0C 100", "50\uFF0C100", "50,100", "50\uFF0C100"},
        // Dashes of every width become "-" in the range form, with the spaces around them gone.
        {"1.1.1.1 \u2014 1.1.1.9", "1.1.1.1\u20141.1.1.9", "1.1.1.1 \u2014 1.1.1.9", "1.1.1.1-1.1.1.9"},
        {"1.1.1.1\uFF0D1.1.1.9", "1.1.1.1\uFF0D1.1.1.9", "1.1.1.1\uFF0D1.1.1.9", "1.1.1.1-1.1.1.9"},
        {"1.1.1.1 \u2013 1.1.1.9", "1.1.1.1\u20131.1.1.9", "1.1.1.1 \u2013 1.1.1.9", "1.1.1.1-1.1.1.9"},
        // Full-width letters are lower-cased but stay full-width.
        {"\uFF29\uFF30\uFF33", "\uFF29\uFF30\uFF33", "\uFF49\uFF50\uFF53", "\uFF29\uFF30\uFF33"},
        {"", "", "", ""},
        {" \u3000 ", "", "", ""},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(normalize_ip_answer(c.input), c.ip);
        EXPECT_EQ(normalize_command_answer(c.input), c.command);
        EXPECT_EQ(normalize_range_answer(c.input), c.range);
    }
}

TEST(AnswerForms, CompactFormDropsEveryWhiteSpace)
{
    EXPECT_EQ(compact_answer(" 入侵 防护\u3000系统\t"), "入侵防护系统");
    EXPECT_EQ(compact_answer("T A P"), "tap");
}

TEST(AnswerForms, ValueTextOfContentValues)
{
    EXPECT_EQ(value_text(base::Value()), "");
    EXPECT_EQ(value_text(base::Value("x")), "x");
    EXPECT_EQ(value_text(base::Value(12)), "12");
    EXPECT_EQ(value_text(base::Value(true)), "True");
}

TEST(AnswerForms, RouterQuestionTestLooksAtTheImageFolder)
{
    const auto question = [](base::Value image) {
        base::Map map;
        map.set("question_image", std::move(image));
        return base::Value::map(std::move(map));
    };
    EXPECT_TRUE(is_router_config_question(question("assets/router_config/q17_topology.png")));
    EXPECT_TRUE(is_router_config_question(question("C:\\zedo\\assets\\router_config\\x.png")));
    EXPECT_FALSE(is_router_config_question(question("assets/network_management/q1_sniffer.png")));
    EXPECT_FALSE(is_router_config_question(question(base::Value())));
    EXPECT_FALSE(is_router_config_question(base::Value::map()));
}

TEST(AnswerForms, VlanPairNeedsTwoDifferentRecognisedTexts)
{
    struct Case {
        std::vector<std::string> values;
        bool blank2;
        bool blank3;
    };
    const Case cases[] = {
        {{"x", "130 5/2", "222 5/8"}, true, true},   {{"x", "222  5/8", "130 5/2"}, true, true},
        {{"x", "130 5/2", "130 5/2"}, false, false}, {{"x", "130 5/2", ""}, true, false},
        {{"x", "999 1/1", "222 5/8"}, false, true},  {{"x", "130 5/2"}, true, false},
    };
    for (const Case& c : cases) {
        const std::string third = c.values.size() > 2 ? c.values[2] : std::string();
        EXPECT_EQ(router_q17_vlan_answer(c.values[1], 2, c.values), c.blank2) << c.values[1] << " | " << third;
        EXPECT_EQ(router_q17_vlan_answer(third, 1, c.values), c.blank3) << c.values[1] << " | " << third;
    }
}

} // namespace
} // namespace zedo::network
