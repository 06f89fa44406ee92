/*
 * Judges a rule by opening a copy of the document in WPS Writer and reading one property from it.
 * evaluate copies the file to a scratch folder, obtains an application from the factory, opens the
 * copy, follows the rule's selector, compares the value and then closes everything, on success and
 * on failure alike. start_wps_writer is the default factory and can be replaced through the
 * constructor. discover_wps_writer stands apart and merely looks for an installed program on disk.
 */
#include "wps_word_scoring/wps_automation.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/data_folders.h"
#include "platform/environment.h"
#include "wps_word_scoring/ooxml_rules.h"
#include "wps_word_scoring/value_numbers.h"

namespace zedo::wps_word_scoring {

using platform::AutomationObject;
using platform::AutomationValue;

namespace {

// A scratch folder of the program's own (see platform::create_scratch_folder), removed when the scope ends.
class ScratchFolder {
public:
    ScratchFolder() : m_path(platform::create_scratch_folder("wps-word-score-")) {}
    // Copying is ruled out because two owners would both remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code error;
        // This form reports file errors through the code instead of throwing, which matters in a
        // destructor that may run during another exception.
        std::filesystem::remove_all(m_path, error);
        if (error) {
            // An entry that cannot be removed is made writable and tried once more.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error)) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add, error);
            }
            std::filesystem::remove_all(m_path, error);
        }
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Rejects a value of another kind as well as an empty pointer, so callers can dereference the
// result at once. The second argument serves the error text.
std::shared_ptr<AutomationObject> object_of(const AutomationValue& value, const std::string& what)
{
    const auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&value);
    if (object == nullptr || !*object) {
        throw WpsAutomationError("automation value is not an object: " + what);
    }
    return *object;
}

// Walks from the document one dotted piece at a time. "Paragraphs[0].Range.Text" gets Paragraphs,
// takes its first element, then Range, then Text. The last piece may yield a plain value, but
// going on from a plain value throws in object_of.
AutomationValue read_selector(const std::shared_ptr<AutomationObject>& document, const std::string& selector)
{
    AutomationValue current = document;
    for (const std::string& piece : base::split(selector, ".")) {
        const std::size_t open = piece.find('[');
        const std::string name = piece.substr(0, open);
        std::optional<std::size_t> index;
        if (open != std::string::npos) {
            // For a piece ending in "[" the length wraps round to a huge number; substr then
            // returns an empty text, which the test below rejects.
            const std::string digits = piece.substr(open + 1, piece.size() - open - 2);
            // Nine digits at most keep the number within the range of stoul, even where unsigned
            // long has 32 bits.
            if (piece.back() != ']' || digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string::npos) {
                throw WpsAutomationError("invalid automation selector: " + selector);
            }
            index = std::stoul(digits);
        }
        // Catches an empty name, as in "[0]" or "Range..Text", and a stray bracket, as in
        // "Range]".
        if (name.empty() || name.find_first_of("[]") != std::string::npos) {
            throw WpsAutomationError("invalid automation selector: " + selector);
        }
        current = object_of(current, name)->get(name);
        if (index) {
            const auto collection = object_of(current, name);
            const auto element = collection->element(*index);
            // Selector indexes start at 0 while Item counts from 1, so index 0 becomes Item(1)
            // when the collection offers no direct element.
            current = element ? *element
                              : collection->call("Item", {static_cast<std::int64_t>(*index) + 1});
        }
    }
    return current;
}

bool compare(const base::Value& value, const base::Value& rule)
{
    const std::string name = rule_operator(rule);
    const base::Value* expected = rule.get("expected");
    const base::Value* tolerance = rule.get("tolerance");
    // Operators are limited to these four before the result of apply_operator is dereferenced
    // below. Any other name ends in an error, not in a wrong answer.
    if (name != "equals" && name != "one_of" && name != "contains" && name != "range") {
        throw WpsAutomationError("unknown automation operator: " + name);
    }
    // A rule without a tolerance is compared with 0, and one without an expected value with null.
    return *apply_operator(name, value, expected == nullptr ? base::Value() : *expected,
                           tolerance == nullptr ? base::Value(0) : *tolerance, true);
}

} // namespace

base::Value automation_to_value(const AutomationValue& value)
{
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return *number;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    // A selector that ends on an object still needs an answer that can be shown, so a fixed text
    // stands for it. Kinds not handled here become null.
    if (std::holds_alternative<std::shared_ptr<AutomationObject>>(value)) {
        return "<object>";
    }
    return {};
}

std::shared_ptr<AutomationObject> start_wps_writer(platform::AutomationClient& client)
{
    std::vector<std::string> failures;
    // The names are tried in this order and the first that starts is used. Each AutomationError is
    // kept with its name, so the final message tells why both attempts failed; other exceptions
    // pass straight through.
    for (const char* prog_id : {"KWPS.Application", "WPS.Application"}) {
        try {
            return client.create_instance(prog_id);
        } catch (const platform::AutomationError& error) {
            failures.push_back(std::string(prog_id) + ": " + error.what());
        }
    }
    std::string joined;
    for (const std::string& failure : failures) {
        joined += (joined.empty() ? "" : "; ") + failure;
    }
    throw WpsAutomationError("cannot start WPS Writer automation (" + joined + ")");
}

std::shared_ptr<AutomationObject> start_wps_writer()
{
    // The client is destroyed when this function returns, so the application object handed back
    // has to remain usable without it.
    std::unique_ptr<platform::AutomationClient> client;
    try {
        client = platform::make_automation_client();
    } catch (const platform::AutomationUnavailableError& error) {
        throw WpsAutomationError(std::string("WPS COM automation is unavailable: ") + error.what());
    }
    return start_wps_writer(*client);
}

// An empty factory is replaced by the real start routine, so m_backend_factory can be called
// without a test.
WpsAutomationEvaluator::WpsAutomationEvaluator(WpsApplicationFactory backend_factory)
    : m_backend_factory(backend_factory ? std::move(backend_factory) : WpsApplicationFactory([] {
          return start_wps_writer();
      }))
{
}

base::Value WpsAutomationEvaluator::evaluate(const std::filesystem::path& document_path, const base::Value& rule) const
{
    const std::filesystem::path source = base::_resolved(document_path);
    std::error_code error;
    // With the error code form, a path that cannot be examined is reported as missing, just like
    // one that does not exist.
    if (!std::filesystem::is_regular_file(source, error)) {
        throw base::ValueError("candidate document is missing: " + base::path_utf8(source));
    }
    // Declared before the application and document so that it is destroyed after them; the folder
    // is removed once close has run and the object references are gone.
    const ScratchFolder scratch;
    // The copy keeps the file name and, below, the modification time, so properties read from it
    // match those of the source, which itself is never opened in the application.
    const std::filesystem::path copy = scratch.path() / source.filename();
    std::filesystem::copy_file(source, copy);
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(source));
    std::shared_ptr<AutomationObject> application = m_backend_factory();
    std::shared_ptr<AutomationObject> document;
    // Close and Quit are guarded separately, so a failed Close does not leave the application
    // running. The false argument closes without saving. Swallowing the errors also lets the
    // original exception be rethrown after the cleanup.
    auto close = [&] {
        try {
            if (document) {
                document->call("Close", {false});
            }
        } catch (const std::exception&) {
        }
        try {
            application->call("Quit", {});
        } catch (const std::exception&) {
        }
    };
    try {
        // Hiding the window is a convenience, so a refusal does not stop the evaluation.
        try {
            application->put("Visible", false);
        } catch (const platform::AutomationError&) {
        }
        const auto documents = object_of(application->get("Documents"), "Documents");
        // The arguments after the path turn off the conversion prompt and ask for read-only
        // access.
        document = object_of(documents->call("Open", {base::path_utf8(copy), false, true}), "Open");
        const base::Value* selector = rule.get("selector");
        // The value is turned into plain data while the document is still open, so the outcome
        // holds no automation object after close.
        const base::Value value =
            automation_to_value(read_selector(document, selector == nullptr ? "" : value_text(*selector)));
        base::Map outcome;
        outcome.set("candidate_answer", value);
        outcome.set("correct", compare(value, rule));
        close();
        return base::Value(std::move(outcome));
    } catch (...) {
        close();
        throw;
    }
}

std::optional<std::filesystem::path> discover_wps_writer()
{
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    // Candidates are listed in order of preference, PATH folders before the program folders, and
    // the first that exists as a file is returned.
    std::vector<std::filesystem::path> candidates;
    const std::string search = platform::process_env("PATH").value_or("");
    for (const std::string& folder : base::split(search, std::string(1, separator))) {
        // An empty PATH entry would give a bare file name that is looked up in the current folder,
        // so it is skipped.
        if (!folder.empty()) {
            candidates.push_back(base::utf8_path(folder) / "wps.exe");
            candidates.push_back(base::utf8_path(folder) / "wpsoffice.exe");
        }
    }
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)"}) {
        // Variables that are not set add no candidate, which is the usual case outside Windows.
        if (const auto root = platform::process_env(variable)) {
            candidates.push_back(base::utf8_path(*root) / "Kingsoft" / "WPS Office" / "ksolaunch.exe");
        }
    }
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return base::_resolved(candidate);
        }
    }
    return std::nullopt;
}

} // namespace zedo::wps_word_scoring
