#pragma once

// An in-memory automation tree standing in for an office program's COM objects, and a client that hands out
// such trees by programmatic identifier. Tests build the tree, give the client to the code under test and then
// read what it called.
//
//     auto app = std::make_shared<FakeAutomationObject>();
//     auto doc = app->child("ActiveDocument");
//     doc->set("FullName", std::string("C:/exam/answer.docx"));
//     FakeAutomationClient client;
//     client.running["KWPS.Application"] = app;

#include "platform/automation.h"

#include <functional>
#include <map>

namespace zedo::testing {

using platform::AutomationValue;

/// One object: properties, methods, optional elements; every call is logged.
class FakeAutomationObject : public platform::AutomationObject,
                             public std::enable_shared_from_this<FakeAutomationObject> {
public:
    using Method = std::function<AutomationValue(const std::vector<AutomationValue>&)>;

    /// Sets a property value.
    void set(const std::string& property, AutomationValue value) { m_properties[property] = std::move(value); }
    /// A property that fails with AutomationError(message) when read.
    void fail_on(const std::string& property, const std::string& message) { m_failures[property] = message; }
    /// The child object under `property`, created on first use.
    std::shared_ptr<FakeAutomationObject> child(const std::string& property);
    void method(const std::string& name, Method body) { m_methods[name] = std::move(body); }
    /// Makes the object indexable from 0 (an object without elements is not indexable).
    void set_elements(std::vector<AutomationValue> elements) { m_elements = std::move(elements); }

    /// "get Name", "put Name", "call Name" in call order.
    const std::vector<std::string>& log() const { return m_log; }

    AutomationValue get(const std::string& property) override;
    void put(const std::string& property, const AutomationValue& value) override;
    AutomationValue call(const std::string& method, const std::vector<AutomationValue>& arguments) override;
    std::optional<AutomationValue> element(std::size_t index) override;

private:
    std::map<std::string, AutomationValue> m_properties;
    std::map<std::string, std::string> m_failures;
    std::map<std::string, Method> m_methods;
    std::optional<std::vector<AutomationValue>> m_elements;
    std::vector<std::string> m_log;
};

/// Hands out fake trees: `created` for create_instance, `running` for attach_running; an identifier without a
/// tree fails with AutomationError "<id>: not registered".
class FakeAutomationClient : public platform::AutomationClient {
public:
    std::map<std::string, std::function<std::shared_ptr<FakeAutomationObject>()>> created;
    std::map<std::string, std::shared_ptr<FakeAutomationObject>> running;

    std::shared_ptr<platform::AutomationObject> create_instance(const std::string& prog_id) override;
    std::shared_ptr<platform::AutomationObject> attach_running(const std::string& prog_id) override;
};

} // namespace zedo::testing
