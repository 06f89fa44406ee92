/*
 * Plays the automation objects from maps that the test fills in: reads, writes and calls look a
 * name up, and a missing property or method throws AutomationError as a failing call would. get,
 * put and call log their name before anything can throw, so failed attempts show too. The client
 * maps identifiers to factories for new instances and to ready trees for running ones.
 */
#include "support/fake_automation.h"

namespace zedo::testing {

using platform::AutomationError;

// An existing fake child is returned again; a plain value or another kind of object under that
// name is replaced by a new fake.
std::shared_ptr<FakeAutomationObject> FakeAutomationObject::child(const std::string& property)
{
    auto it = m_properties.find(property);
    if (it != m_properties.end()) {
        if (auto* object = std::get_if<std::shared_ptr<platform::AutomationObject>>(&it->second)) {
            if (auto fake = std::dynamic_pointer_cast<FakeAutomationObject>(*object)) {
                return fake;
            }
        }
    }
    auto created = std::make_shared<FakeAutomationObject>();
    m_properties[property] = std::shared_ptr<platform::AutomationObject>(created);
    return created;
}

AutomationValue FakeAutomationObject::get(const std::string& property)
{
    m_log.push_back("get " + property);
    // Checked before the value, so fail_on wins over a value that was set or put.
    if (auto failure = m_failures.find(property); failure != m_failures.end()) {
        throw AutomationError(failure->second);
    }
    auto it = m_properties.find(property);
    if (it == m_properties.end()) {
        throw AutomationError("unknown property: " + property);
    }
    return it->second;
}

void FakeAutomationObject::put(const std::string& property, const AutomationValue& value)
{
    m_log.push_back("put " + property);
    m_properties[property] = value;
}

AutomationValue FakeAutomationObject::call(const std::string& method, const std::vector<AutomationValue>& arguments)
{
    m_log.push_back("call " + method);
    auto it = m_methods.find(method);
    if (it == m_methods.end()) {
        throw AutomationError("unknown method: " + method);
    }
    return it->second(arguments);
}

// No value means not indexable, which differs from an empty list: there, index 0 throws. With
// three elements, 0 to 2 are valid.
std::optional<AutomationValue> FakeAutomationObject::element(std::size_t index)
{
    if (!m_elements) {
        return std::nullopt;
    }
    if (index >= m_elements->size()) {
        throw AutomationError("index out of range: " + std::to_string(index));
    }
    return (*m_elements)[index];
}

std::shared_ptr<platform::AutomationObject> FakeAutomationClient::create_instance(const std::string& prog_id)
{
    auto it = created.find(prog_id);
    if (it == created.end()) {
        throw AutomationError(prog_id + ": not registered");
    }
    // The factory runs on every call, while attach_running hands out the same tree each time.
    return it->second();
}

std::shared_ptr<platform::AutomationObject> FakeAutomationClient::attach_running(const std::string& prog_id)
{
    auto it = running.find(prog_id);
    if (it == running.end()) {
        throw AutomationError(prog_id + ": not registered");
    }
    return it->second;
}

} // namespace zedo::testing
