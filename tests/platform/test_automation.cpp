/*
 * Checks the automation interface that office programs are driven through, using an in-memory fake
 * in place of a real program. The test builds a tree of objects with properties, methods and
 * failures, registers its root as a running program, and then reads it back through the client as
 * calling code would.
 */
#include "platform/automation.h"

#include "support/fake_automation.h"

#include <gtest/gtest.h>

using namespace zedo::platform;
using zedo::testing::FakeAutomationClient;
using zedo::testing::FakeAutomationObject;

#ifndef _WIN32
// Windows has a COM automation client instead; no office program is installed where the tests run.
TEST(Automation, UnavailableOnLinuxWithAReason)
{
    // The error is caught by hand because its text must name the platform, which a plain throw
    // check would not verify.
    try {
        make_automation_client();
        FAIL() << "an automation client on Linux";
    } catch (const AutomationUnavailableError& error) {
        EXPECT_NE(std::string(error.what()).find("Linux"), std::string::npos);
    }
}
#endif

TEST(Automation, FakeTreeAnswersLikeAnOfficeProgram)
{
    auto app = std::make_shared<FakeAutomationObject>();
    auto document = app->child("ActiveDocument");
    document->set("FullName", std::string("/exam/answer.docx"));
    auto paragraphs = document->child("Paragraphs");
    auto first = std::make_shared<FakeAutomationObject>();
    first->set("LineSpacing", 1.5);
    // Item counts from 1 and throws for another index. The argument is read as a 64-bit integer,
    // so callers must pass exactly that type; a plain int may not select it.
    paragraphs->method("Item", [first](const std::vector<AutomationValue>& args) -> AutomationValue {
        if (std::get<std::int64_t>(args.at(0)) != 1) {
            throw AutomationError("no such paragraph");
        }
        // The value is returned as a pointer to the base type, the type the reader below asks for.
        return std::shared_ptr<AutomationObject>(first);
    });
    app->method("Quit", [](const auto&) { return AutomationValue{}; });
    app->child("Options")->fail_on("ShowAll", "property is write-only");

    FakeAutomationClient client;
    client.running["KWPS.Application"] = app;
    std::shared_ptr<AutomationObject> attached = client.attach_running("KWPS.Application");
    auto doc = std::get<std::shared_ptr<AutomationObject>>(attached->get("ActiveDocument"));
    EXPECT_EQ(std::get<std::string>(doc->get("FullName")), "/exam/answer.docx");
    auto paras = std::get<std::shared_ptr<AutomationObject>>(doc->get("Paragraphs"));
    // Nothing was registered as an element, and the Item method does not serve element lookups.
    EXPECT_FALSE(paras->element(0).has_value());
    auto para = std::get<std::shared_ptr<AutomationObject>>(paras->call("Item", {std::int64_t{1}}));
    EXPECT_EQ(automation_value_text(para->get("LineSpacing")), "1.5");
    auto options = std::get<std::shared_ptr<AutomationObject>>(attached->get("Options"));
    EXPECT_THROW(options->get("ShowAll"), AutomationError);
    attached->call("Quit", {});
    // Each object logs its own accesses: reading FullName or ShowAll does not appear in the root's
    // log.
    EXPECT_EQ(app->log(), (std::vector<std::string>{"get ActiveDocument", "get Options", "call Quit"}));
    EXPECT_THROW(client.attach_running("Word.Application"), AutomationError);
    // A running program can be attached to, but that does not make it creatable.
    EXPECT_THROW(client.create_instance("KWPS.Application"), AutomationError);
    EXPECT_EQ(automation_value_text(AutomationValue{}), "None");
    EXPECT_EQ(automation_value_text(true), "True");
}
