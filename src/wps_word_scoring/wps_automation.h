#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/value.h"
#include "platform/automation.h"

namespace zedo::wps_word_scoring {

/// A failure to start or drive WPS Writer through automation.
class WpsAutomationError : public base::Error {
public:
    using Error::Error;
};

/// Makes a new application object for one rule.
using WpsApplicationFactory = std::function<std::shared_ptr<platform::AutomationObject>()>;

/// Starts a new WPS Writer instance through `client` ("KWPS.Application", then "WPS.Application"); raises
/// WpsAutomationError "cannot start WPS Writer automation (<id>: <error>; <id>: <error>)" when both fail.
std::shared_ptr<platform::AutomationObject> start_wps_writer(platform::AutomationClient& client);

/// Starts WPS Writer through the system's automation client; raises WpsAutomationError "WPS COM automation is
/// unavailable: <reason>" where there is none.
std::shared_ptr<platform::AutomationObject> start_wps_writer();

/// Decides "wps_automation" rules: opens a read-only copy of the document in a new WPS Writer instance, reads
/// the property path of the rule's selector and compares it with the rule's operator.
class WpsAutomationEvaluator {
public:
    /// Uses `backend_factory` to start the application (default: start_wps_writer()).
    explicit WpsAutomationEvaluator(WpsApplicationFactory backend_factory = {});

    /// {candidate_answer, correct}. The copy is closed without saving, the instance quit and the temporary
    /// folder removed whatever happens. Raises WpsAutomationError, ValueError or AutomationError.
    base::Value evaluate(const std::filesystem::path& document_path, const base::Value& rule) const;

private:
    WpsApplicationFactory m_backend_factory;
};

/// A base value for an automation value (objects become the text "<object>").
base::Value automation_to_value(const platform::AutomationValue& value);

/// The first WPS Writer program found (wps.exe or wpsoffice.exe on the search path, then ksolaunch.exe of the
/// Kingsoft WPS Office folders under the program-files folders), links resolved; nothing when there is none.
std::optional<std::filesystem::path> discover_wps_writer();

} // namespace zedo::wps_word_scoring
