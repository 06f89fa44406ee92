/*
 * Builds the content of many questions into one host widget and inspects the labels, the rows and
 * the blanks that result. A page name and a question record pick the builder; the texts come from
 * the demo content, from small JSON written in the test, or are left out to bring up the
 * placeholder. Blank entries are collected in a shared BlankEntries, whose order is the order in
 * which rules and stored answers address them. Most checks therefore concern the number of blanks
 * and the row or table in which a given index lands.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "base/json.h"
#include "network/application_questions.h"
#include "network/dhcp_questions.h"
#include "network/question_texts.h"
#include "network/router_questions.h"
#include "network/rule_content.h"
#include "network/rule_fixtures.h"
#include "network/ui/blank_entries.h"
#include "network/ui/question_content_view.h"
#include "support/temp_dir.h"
#include "ui_kit/prompt_segments.h"

namespace zedo::network {
namespace {

using testing::question_record;

class QuestionContentView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty content root: every picture is missing and shows its placeholder.
        ui_kit::set_asset_root(m_root.path());
        // The builders are given only the host, so it gets its layout before the first build.
        host.setLayout(new QVBoxLayout());
    }
    // May be called repeatedly in one test: each build replaces the previous content and blanks,
    // so sizes and indexes refer to the latest question. Leaving out texts passes a null pointer,
    // which the builders have to accept.
    ContentKind build(const char* page, base::Value q, std::shared_ptr<const NetworkQuestionTexts> texts = {})
    {
        return build_question_content(&host, blanks, {page, "35", std::move(q), m_root.path(), std::move(texts)});
    }
    /// The visible label texts of the row that holds blank `index`, in order.
    QStringList row_of_blank(std::size_t index) const
    {
        QStringList texts;
        // Only direct children count, so the list holds the texts beside the blanks of this row
        // and nothing from nested widgets.
        for (QLabel* label : BlankEntries::row_of(blanks.entry(index))->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            texts << label->text();
        }
        return texts;
    }
    QStringList labels() const
    {
        QStringList texts;
        for (QLabel* label : host.findChildren<QLabel*>()) {
            // The host is never shown, so isVisible() would be false throughout. isVisibleTo asks
            // whether the label would appear if the host did, which leaves out the ones hidden on
            // purpose.
            if (label->isVisibleTo(&host)) {
                texts << label->text();
            }
        }
        return texts;
    }

    zedo::testing::TempDir m_root;
    QWidget host;
    BlankEntries blanks;
};

TEST_F(QuestionContentView, EveryBuilderMakesTheBlanksItsRulesScore)
{
    // No texts are passed in this test, so the number of blanks must hold without them. If it
    // differed from the number of rules, answers would be scored against the wrong rule or not at
    // all.
    for (int number = 1; number <= 36; ++number) {
        EXPECT_EQ(build("应用题", question_record("应用题", number)), ContentKind::Application);
        EXPECT_EQ(blanks.size(), static_cast<std::size_t>(application_blank_count(number))) << "application " << number;
        for (const char* category : {"DHCP协议", "网络管理技术", "IP地址规划设计技术"}) {
            build("综合题", question_record(category, number));
            EXPECT_EQ(blanks.size(), 5U) << category << " " << number;
        }
        const std::string image = "assets/router_config/q" + std::to_string(number) + "_topology.png";
        EXPECT_EQ(build("综合题", question_record("路由器及其配置", number, image.c_str())), ContentKind::Router);
        EXPECT_EQ(blanks.size(), 5U) << "router " << number;
    }
    // Number 37 lies past the 36 questions of the loop and leads to the address planning content
    // from both pages.
    EXPECT_EQ(build("应用题", question_record("应用题", 37)), ContentKind::IpPlanning);
    EXPECT_EQ(build("综合题", question_record("DHCP协议", 37)), ContentKind::IpPlanning);
}

// The DHCP figures of the demo's texts put every blank in its place; a figure without texts shows the placeholder
// and still its five blanks.
TEST_F(QuestionContentView, DhcpFiguresPlaceTheirBlanksFromTheContentTexts)
{
    const auto texts = std::make_shared<const NetworkQuestionTexts>(
        NetworkQuestionTexts::load_from_content_root(ZEDO_CONTENT_DEMO));
    // Entries are indexed from 0 while the comments count blanks from 1, so blank 3 is entry(2).
    build("综合题", question_record("DHCP协议", 1), texts);
    ASSERT_EQ(blanks.size(), 5U);
    EXPECT_TRUE(row_of_blank(0).contains("DHCP:Request, Type:DHCP "));
    // Blanks 3 and 4 share the destination and source line.
    EXPECT_EQ(BlankEntries::row_of(blanks.entry(2)), BlankEntries::row_of(blanks.entry(3)));
    EXPECT_TRUE(row_of_blank(2).contains(" , Source  Address = "));
    EXPECT_TRUE(row_of_blank(4).contains("]"));
    EXPECT_FALSE(labels().contains(QString::fromStdString(missing_texts_text())));

    build("综合题", question_record("DHCP协议", 2), texts);
    ASSERT_EQ(blanks.size(), 5U);
    EXPECT_TRUE(row_of_blank(0).contains("DHCP:Request, Type: "));
    EXPECT_TRUE(row_of_blank(3).contains("DHCP:Reply,   Type: "));
    EXPECT_TRUE(labels().contains("报文摘要"));

    build("综合题", question_record("DHCP协议", 5), texts);
    ASSERT_EQ(blanks.size(), 5U);
    EXPECT_TRUE(labels().contains("分析图中信息并回答下列问题。"));
    // The whole list is compared here, which fixes the order of the texts as well: the stem, the
    // words between blanks 2 and 3, and the closing full stop.
    EXPECT_EQ(row_of_blank(1), (QStringList{"（2）在DHCP服务器中设置的DNS服务器地址是", "，设置的路由器地址是", "。"}));
    EXPECT_EQ(BlankEntries::row_of(blanks.entry(1)), BlankEntries::row_of(blanks.entry(2)));

    // Content without the texts of a question shows its placeholder instead.
    const auto none = std::make_shared<const NetworkQuestionTexts>();
    build("综合题", question_record("DHCP协议", 3), none);
    EXPECT_EQ(blanks.size(), 5U);
    EXPECT_TRUE(labels().contains(QString::fromStdString(missing_texts_text())));

    // Network-management question 1: blanks 3 and 4 share the third line, joined by "，③应该是".
    build("综合题", question_record("网络管理技术", 1), texts);
    ASSERT_EQ(blanks.size(), 5U);
    EXPECT_EQ(row_of_blank(2), (QStringList{"（3）图中的①②③删除了部分显示信息，其中①应该是", "，③应该是", "。"}));
    EXPECT_EQ(BlankEntries::row_of(blanks.entry(2)), BlankEntries::row_of(blanks.entry(3)));
    EXPECT_EQ(row_of_blank(4), (QStringList{"（4）该主机配置的DNS服务器的IP地址是", "。"}));
}

// The application sub-questions follow the route table; number 4's subnet table holds blanks 9 to 14 in order.
TEST_F(QuestionContentView, ApplicationSubQuestionsComeFromTheContentTexts)
{
    const auto texts = std::make_shared<const NetworkQuestionTexts>(
        NetworkQuestionTexts::load_from_content_root(ZEDO_CONTENT_DEMO));
    build("应用题", question_record("应用题", 2), texts);
    ASSERT_EQ(blanks.size(), 12U);
    // Three texts surround two blanks, entries 8 and 9, so both belong to the same sentence.
    EXPECT_EQ(row_of_blank(8), (QStringList{"第一个子网掩码是", "，第三个子网掩码是", "，"}));
    EXPECT_EQ(BlankEntries::row_of(blanks.entry(8)), BlankEntries::row_of(blanks.entry(9)));
    EXPECT_TRUE(labels().contains("（注：请按子网顺序号分配网络地址）"));

    build("应用题", question_record("应用题", 4), texts);
    ASSERT_EQ(blanks.size(), 14U);
    QWidget* table = host.findChild<QWidget*>("network_subnet_table");
    ASSERT_NE(table, nullptr);
    // Entries 8 to 13 are blanks 9 to 14, and the message prints the number counted from 1. Entry
    // 7 is checked afterwards to show that the table does not begin one blank too early.
    for (std::size_t i = 8; i < 14; ++i) {
        EXPECT_TRUE(table->isAncestorOf(blanks.entry(i))) << i + 1;
    }
    EXPECT_FALSE(table->isAncestorOf(blanks.entry(7)));
    EXPECT_TRUE(labels().contains("第三子网IP地址段"));

    // Even with no texts the question keeps its full number of blanks, so stored answers still
    // fit.
    build("应用题", question_record("应用题", 5), std::make_shared<const NetworkQuestionTexts>());
    EXPECT_EQ(blanks.size(), static_cast<std::size_t>(application_blank_count(5)));
    EXPECT_TRUE(labels().contains(QString::fromStdString(missing_texts_text())));
}

// The first label of a sub-question row wraps at 980 px, narrower where the blank must fit beside a long stem.
TEST_F(QuestionContentView, ApplicationStemsWrapAtTheirQuestionsWidth)
{
    // Question 7 appears twice with different widths, 860 and 980, so the stem decides as well as
    // the number. The last two cases show stems that keep the normal width.
    const struct {
        int number;
        const char* stem;
        int width;
    } cases[] = {{4, "（2）访问控制列表应配置在路由器", 760}, {5, "（2）域用户信息存放在", 860},
                 {7, "（3）防火墙命令是", 860},       {8, "（3）该设备的功能是", 860},
                 {7, "（2）最多可再接入的路由器数量是", 980}, {2, "（2）最多可再接入的路由器数量是", 980}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.number);
        // The stem row with one blank, then one row with the question's remaining blanks.
        std::string rest;
        // Six blanks come before the sub-questions, so the stem's blank is entry 6 and the rest
        // begin at 7. Question 4 has 14 blanks, which makes seven more nulls; question 2 has 12,
        // which makes five. A wrong number here would not match the count asserted below.
        for (int i = 6 + 1; i < application_blank_count(item.number); ++i) {
            rest += rest.empty() ? "null" : ", null";
        }
        // Yields one item list per row, where a string is a label and null is a blank: the stem,
        // its blank and a full stop, then a row of blanks only.
        const std::string json = R"({"application": {")" + std::to_string(item.number) + R"(": {"items": [[")" +
                                 item.stem + R"(", null, "。"], [)" + rest + "]]}}}";
        build("应用题", question_record("应用题", item.number),
              std::make_shared<const NetworkQuestionTexts>(NetworkQuestionTexts::from_value(base::json::parse(json))));
        ASSERT_EQ(blanks.size(), static_cast<std::size_t>(application_blank_count(item.number)));
        // Entry 6 is the stem's blank; its row has two labels, the stem itself and the full stop
        // after it.
        const QList<QLabel*> row = BlankEntries::row_of(blanks.entry(6))->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row[0]->maximumWidth(), item.width);
        EXPECT_EQ(row[1]->maximumWidth(), 980) << "only the stem takes the narrower width";
    }
}

// The packet under a table of outlined cells is one outlined cell over every column; the acknowledgement layout
// with a packet that leaves the last column free draws a line down that column's left edge.
TEST_F(QuestionContentView, DhcpPacketCellsSpanTheTableAndTheAckPacketHasItsDivider)
{
    DhcpTexts texts;
    // One summary row, which the loop fills with five cells to match the five headers of the plans
    // below.
    texts.summary_rows = {{}};
    for (const char* text : {"1", "0.0.0.0", "255.255.255.255", "DHCP:Request, Type:DHCP discover", "t"}) {
        texts.summary_rows[0].push_back({false, text, ""});
    }
    // This test calls build_dhcp_content directly, so it clears the host itself between rounds.
    // Otherwise findChild could return the table or cell of an earlier layout. The entries are
    // deleted along with the widgets, so the list of blanks is emptied in the same step. The
    // host's own layout is no widget and stays for the next round.
    const auto empty = [this] {
        qDeleteAll(host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        blanks.clear();
    };
    for (int i = 0; i < 5; ++i) {
        texts.packet_lines.push_back({FigureLine::Kind::Blank, "v" + std::to_string(i) + " = ", "", ""});
    }
    // Returns the packet cell and the number of grid columns it covers, or a null cell with span 0
    // when the table or the cell is missing. The callers can then fail on a check instead of
    // dereferencing null.
    const auto packet_cell = [this]() -> std::pair<QWidget*, int> {
        auto* table = host.findChild<QWidget*>("network_summary_table");
        auto* cell = host.findChild<QWidget*>("network_packet_cell");
        if (table == nullptr || cell == nullptr) {
            return {nullptr, 0};
        }
        auto* grid = qobject_cast<QGridLayout*>(table->layout());
        int row = 0, column = 0, row_span = 0, column_span = 0;
        // getItemPosition writes its answer through the four pointers; only the column span is
        // used here.
        grid->getItemPosition(grid->indexOf(cell), &row, &column, &row_span, &column_span);
        return {cell, column_span};
    };
    for (const char* layout : {"dhcp_ipconfig_capture", "dhcp_capture_ipconfig"}) {
        SCOPED_TRACE(layout);
        DhcpPlan plan;
        plan.layout = layout;
        plan.headers = {"编号", "源IP地址", "目的IP地址", "报文摘要", "报文捕获时间"};
        plan.column_widths = {5, 18, 18, 32, 17};
        build_dhcp_content(&host, blanks, plan, &texts);
        const auto [cell, span] = packet_cell();
        ASSERT_NE(cell, nullptr);
        // Five headers make five columns, so a span of 5 reaches from the first to the last.
        EXPECT_EQ(span, 5);
        EXPECT_TRUE(cell->styleSheet().contains("border: 1px solid")) << "the packet is a cell of the outlined table";
        EXPECT_TRUE(cell->isAncestorOf(blanks.entry(0)));
        empty();
    }

    DhcpPlan ack;
    ack.layout = "dhcp_ack_questions";
    ack.headers = {"编号", "源IP地址", "目的IP地址", "报文摘要", "报文捕获时间"};
    ack.column_widths = {7, 17, 21, 42, 16};
    // The packet now holds a single plain text line in place of the five blanks used above.
    texts.packet_lines = {{FigureLine::Kind::Text, "DHCP: Message Type = 5 (DHCP Ack)", "", ""}};
    texts.question_lines = {{"a", "。"}, {"b", "，"}, {"c", "。"}, {"d", "。"}};
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        ack.packet_full_width = full;
        build_dhcp_content(&host, blanks, ack, &texts);
        EXPECT_EQ(blanks.size(), 5U);
        // A span of 4 covers columns 0 to 3 and leaves column 4 free. That is where the divider
        // must stand, one pixel wide. With a span of 5 no column is free and no divider is made.
        EXPECT_EQ(packet_cell().second, full ? 5 : 4);
        QWidget* divider = host.findChild<QWidget*>("network_packet_divider");
        EXPECT_EQ(divider != nullptr, !full);
        if (divider != nullptr) {
            // The position is read from the grid of the divider's own parent, as the divider is an
            // item of that grid.
            auto* grid = qobject_cast<QGridLayout*>(divider->parentWidget()->layout());
            int row = 0, column = 0, row_span = 0, column_span = 0;
            grid->getItemPosition(grid->indexOf(divider), &row, &column, &row_span, &column_span);
            EXPECT_EQ(column, 4);
            EXPECT_EQ(divider->width(), 1);
        }
        empty();
    }
}

// A router question shows the instruction and the listing of its texts, its blanks in the listing's lines.
TEST_F(QuestionContentView, RouterListingComesFromTheContentTexts)
{
    const auto texts = std::make_shared<const NetworkQuestionTexts>(
        NetworkQuestionTexts::load_from_content_root(ZEDO_CONTENT_DEMO));
    build("综合题", question_record("路由器及其配置", 23, "assets/router_config/q23_topology.png"), texts);
    ASSERT_EQ(blanks.size(), 5U);
    // Reads the expected text from the same content, so the check does not depend on its wording.
    // It does need the demo content to have an entry for question 23.
    EXPECT_TRUE(labels().contains(QString::fromStdString(texts->router(23)->intro)));
    EXPECT_TRUE(labels().contains("R3(config)#router ospf 63"));
    // The blank sits inside the command, between the words before and after it, so the line reads
    // as one listing entry.
    EXPECT_EQ(row_of_blank(3), (QStringList{"R3(config-router)#network ", " area 0"}));

    build("综合题", question_record("路由器及其配置", 22, "assets/router_config/q22_topology.png"),
          std::make_shared<const NetworkQuestionTexts>());
    EXPECT_EQ(blanks.size(), 5U);
    EXPECT_TRUE(labels().contains(QString::fromStdString(missing_texts_text())));
}

// Each table layout makes its five blanks from its texts and draws its captions.
TEST_F(QuestionContentView, DhcpLayoutsBuildTheirBlanksAndCaptions)
{
    // The literal needs its own delimiter j because the JSON contains a bracket followed by a
    // quote, as in "(Preferred)", which would end a plain raw string. A null in a summary row is a
    // blank. Question 4 reaches five with one null and four packet lines; question 3 with two
    // nulls, two packet lines and one ipconfig line.
    const auto texts = std::make_shared<const NetworkQuestionTexts>(NetworkQuestionTexts::from_value(base::json::parse(R"j({
        "dhcp": {
            "9": {"ipconfig_lines": ["Host Name . . . : pc9"],
                  "packet_lines": [["blank", "a = ", ""], ["blank", "b = ", ""], ["text", "c"], ["blank", "d = ", ""],
                                   ["blank", "e = [", "]"]]},
            "6": {"ipconfig_lines": ["Physical Address. . . : 00-11-22-33-44-55"],
                  "summary_rows": [["1", null, null, "DHCP:Request, Type:DHCP release", "t"],
                                   ["2", null, null, ["DHCP:Reply, Type:DHCP ", ""], "t"]],
                  "packet_lines": [["text", "DHCP: Boot record type = 2 (Reply)"]]},
            "4": {"ipconfig_lines": ["DHCP Enabled. . . : Yes"],
                  "summary_rows": [["1", null, "10.0.0.1", "DHCP:Request, Type:DHCP request", "t"]],
                  "packet_lines": [["blank", "a = ", ""], ["blank", "b = ", ""], ["blank", "c = ", ""],
                                   ["blank", "d = ", "."]]},
            "3": {"summary_rows": [["1", null, null, "DHCP:Request, Type:DHCP discover"]],
                  "packet_lines": [["blank", "a = ", ""], ["blank", "b = ", ""]],
                  "ipconfig_lines": [["blank", "IPv4 Address. . . : ", "(Preferred)"]]}
        }})j")));
    // The list lookup compares whole strings, so the captions must match to the character,
    // including full-width or plain brackets and the space after them.
    const struct {
        int number;
        const char* caption;
    } cases[] = {{9, "图(b)"},
                 {6, "图（b） 在DHCP客户机上捕获的IP报文"},
                 {4, "图(b)"},
                 {3, "图(b) 在DHCP客户机执行ipconfig /all 获得的信息"}};
    for (const auto& item : cases) {
        build("综合题", question_record("DHCP协议", item.number), texts);
        EXPECT_EQ(blanks.size(), 5U) << item.number;
        EXPECT_TRUE(labels().contains(item.caption)) << item.number;
        EXPECT_FALSE(labels().contains(QString::fromStdString(missing_texts_text()))) << item.number;
    }
    build("综合题", question_record("DHCP协议", 3), texts);
    // Summary blanks come first, then packet, then ipconfig: entries 0 and 1, 2 and 3, and finally
    // 4. The last one thus lands in the address line.
    EXPECT_EQ(row_of_blank(4), (QStringList{"IPv4 Address. . . : ", "(Preferred)"}));
}

TEST_F(QuestionContentView, AddressTableShowsGivenValuesAndNumbersItsBlanksAfresh)
{
    // A question with 17 blanks goes first so that leftovers would show: the second build must
    // come down to 5 and start its names at 1 again. Names count from 1, entries from 0.
    build("应用题", question_record("应用题", 6));
    ASSERT_EQ(blanks.size(), 17U);
    build("综合题", question_record("IP地址规划设计技术", 7));
    ASSERT_EQ(blanks.size(), 5U);
    EXPECT_EQ(blanks.entry(0)->objectName(), "network_blank_1");
    EXPECT_EQ(blanks.entry(4)->objectName(), "network_blank_5");
    const QStringList texts = labels();
    EXPECT_TRUE(texts.contains("0.23.13.17"));
    EXPECT_TRUE(texts.contains("62.159.255.254"));
    // The line break is part of the label's text, so the lookup has to include it.
    EXPECT_TRUE(texts.contains("子网内的最后一个可用\nIP地址"));
}

TEST_F(QuestionContentView, MissingPicturesShowTheirPathAndDropCaptions)
{
    // The asset root is the fixture's temporary directory, so the placeholder appears and names
    // the relative path where the picture is expected.
    build("综合题", question_record("DHCP协议", 22));
    EXPECT_TRUE(labels().contains("配图待放入：assets/dhcp_protocol/q22_capture.png"));
    build("应用题", question_record("应用题", 3));
    EXPECT_TRUE(labels().contains("配图待放入：assets/network_application/q3_topology.png"));
    // The caption belongs to the picture and goes with it, while the "/30" label is still shown.
    EXPECT_FALSE(labels().contains("图(a)"));
    EXPECT_TRUE(labels().contains("/30"));
    // Number 0 has no router question, so there are no blanks and the fallback notice takes their
    // place.
    build("综合题", question_record("路由器及其配置", 0));
    EXPECT_EQ(blanks.size(), 0U);
    EXPECT_TRUE(labels().contains(ROUTER_FALLBACK_NOTICE));
}

TEST_F(QuestionContentView, TypingStoresEnterSubmitsAndRestoringIsSilent)
{
    int changes = 0;
    int submits = 0;
    // The callbacks are set before the build and still have to work on the entries that it
    // creates.
    blanks.on_change = [&] { ++changes; };
    blanks.on_enter = [&] { ++submits; };
    build("综合题", question_record("网络管理技术", 1));
    // Two values for five blanks: the others become empty. Restoring must not report changes, or
    // loading a stored answer would look like typing.
    blanks.restore({"a", "b"});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(blanks.texts(), (std::vector<std::string>{"a", "b", "", "", ""}));
    // One typed character gives exactly one change, which also shows that the callback was
    // connected while restore() stayed silent.
    QTest::keyClicks(blanks.entry(2), "x");
    EXPECT_EQ(changes, 1);
    QTest::keyClick(blanks.entry(2), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
}

} // namespace
} // namespace zedo::network
