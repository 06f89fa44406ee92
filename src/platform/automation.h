#pragma once

#include "base/errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zedo::platform {

/// A failure of the automation layer (unknown member, failed call, server error); the message is the
/// layer's own text.
class AutomationError : public base::Error {
public:
    using Error::Error;
};

/// No automation client exists on this system (or it cannot be reached); what() is the reason.
class AutomationUnavailableError : public AutomationError {
public:
    using AutomationError::AutomationError;
};

class AutomationObject;

/// A value crossing the automation boundary: nothing, a flag, an integer, a floating-point number, text
/// (UTF-8) or another object.
using AutomationValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<AutomationObject>>;

/// One object of an office program's automation tree (an IDispatch object on Windows).
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    /// Reads a property. Fails with AutomationError.
    virtual AutomationValue get(const std::string& property) = 0;
    /// Writes a property. Fails with AutomationError.
    virtual void put(const std::string& property, const AutomationValue& value) = 0;
    /// Calls a method with positional arguments. Fails with AutomationError.
    virtual AutomationValue call(const std::string& method, const std::vector<AutomationValue>& arguments) = 0;
    /// The element at `index` (from 0) when the object is indexable itself; absent when it is not, in which
    /// case callers use its `Item` method (which counts from 1).
    virtual std::optional<AutomationValue> element(std::size_t index) = 0;
};

/// Reaches office programs by programmatic identifier ("KWPS.Application", "Word.Application", ...).
class AutomationClient {
public:
    virtual ~AutomationClient() = default;
    /// Starts a new out-of-process instance. Fails with AutomationError.
    virtual std::shared_ptr<AutomationObject> create_instance(const std::string& prog_id) = 0;
    /// Attaches to the running instance registered for the identifier. Fails with AutomationError.
    virtual std::shared_ptr<AutomationObject> attach_running(const std::string& prog_id) = 0;
};

/// The system's automation client (COM on Windows). Fails with AutomationUnavailableError, whose message is
/// the reason, where there is none: always on Linux.
std::unique_ptr<AutomationClient> make_automation_client();

/// The automation value as text for messages and comparisons: "None", "True"/"False", the number, the text,
/// or "<object>".
std::string automation_value_text(const AutomationValue& value);

} // namespace zedo::platform
