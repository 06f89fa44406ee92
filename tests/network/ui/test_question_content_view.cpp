#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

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
        host.setLayout(new QVBoxLayout());
    }
    ContentKind build(const char* page, base::Value q)
    {
        return build_question_content(&host, blanks, {page, "35", std::move(q), m_root.path()});
    }
    QStringList labels() const
    {
        QStringList texts;
        for (QLabel* label : host.findChildren<QLabel*>()) {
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
    EXPECT_EQ(build("应用题", question_record("应用题", 37)), ContentKind::IpPlanning);
    EXPECT_EQ(build("综合题", question_record("DHCP协议", 37)), ContentKind::IpPlanning);
}

TEST_F(QuestionContentView, AddressTableShowsGivenValuesAndNumbersItsBlanksAfresh)
{
    build("应用题", question_record("应用题", 6));
    ASSERT_EQ(blanks.size(), 17U);
    build("综合题", question_record("IP地址规划设计技术", 7));
    ASSERT_EQ(blanks.size(), 5U);
    EXPECT_EQ(blanks.entry(0)->objectName(), "network_blank_1");
    EXPECT_EQ(blanks.entry(4)->objectName(), "network_blank_5");
    const QStringList texts = labels();
    EXPECT_TRUE(texts.contains("0.23.13.17"));
    EXPECT_TRUE(texts.contains("62.159.255.254"));
    EXPECT_TRUE(texts.contains("子网内的最后一个可用\nIP地址"));
}

TEST_F(QuestionContentView, MissingPicturesShowTheirPathAndDropCaptions)
{
    build("综合题", question_record("DHCP协议", 22));
    EXPECT_TRUE(labels().contains("配图待放入：assets/dhcp_protocol/q22_capture.png"));
    build("应用题", question_record("应用题", 3));
    EXPECT_TRUE(labels().contains("配图待放入：assets/network_application/q3_topology.png"));
    EXPECT_FALSE(labels().contains("图(a)"));
    EXPECT_TRUE(labels().contains("/30"));
    build("综合题", question_record("路由器及其配置", 0));
    EXPECT_EQ(blanks.size(), 0U);
    EXPECT_TRUE(labels().contains(ROUTER_FALLBACK_NOTICE));
}

TEST_F(QuestionContentView, TypingStoresEnterSubmitsAndRestoringIsSilent)
{
    int changes = 0;
    int submits = 0;
    blanks.on_change = [&] { ++changes; };
    blanks.on_enter = [&] { ++submits; };
    build("综合题", question_record("网络管理技术", 1));
    blanks.restore({"a", "b"});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(blanks.texts(), (std::vector<std::string>{"a", "b", "", "", ""}));
    QTest::keyClicks(blanks.entry(2), "x");
    EXPECT_EQ(changes, 1);
    QTest::keyClick(blanks.entry(2), Qt::Key_Return);
    EXPECT_EQ(submits, 1);
}

} // namespace
} // namespace zedo::network
