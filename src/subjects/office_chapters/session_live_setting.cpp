// The live-setting route of the WPS chapter session: the one chapter whose task is a view setting of the word
// processor (showing paragraph marks), which is never saved in the document and is read from the running
// program that has the candidate document open.
#include <chrono>

#include "base/errors.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "platform/automation.h"
#include "platform/process.h"
#include "subjects/chapter_score_rows.h"
#include "subjects/office_chapters/session.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

// Record id and internal id together identify the one chapter handled here; live_setting_result
// refuses a record that carries the first without the second.
constexpr const char* LIVE_RECORD = "WPSWORD-CH014";
constexpr std::int64_t LIVE_INTERNAL_ID = 27965;
constexpr const char* SHOWN = "已开启";
constexpr const char* NOT_SHOWN = "未开启";
// Order of attempts: the first program that has the candidate document active and gives a readable
// flag decides. The script in powershell_script spells out the same list, so change both together.
const char* const PROG_IDS[] = {"KWPS.Application", "WPS.Application", "Word.Application"};

// Thrown when no instance answered in process; PowerShell then decides.
class InProcessProbeFailed : public ValueError {
public:
    using ValueError::ValueError;
};

// Makes two spellings of a path comparable: absolute, resolved, then case-folded, so
// "C:\Exam\A.docx" and "c:\exam\a.docx" count as one document.
std::string folded_path(const std::string& path) {
    return base::casefold(base::path_utf8(base::_resolved(fs::absolute(base::utf8_path(path)))));
}

// Rejects both a value of another type and a null object pointer, so callers may dereference the
// result at once.
std::shared_ptr<platform::AutomationObject> object_of(const platform::AutomationValue& value) {
    const auto* object = std::get_if<std::shared_ptr<platform::AutomationObject>>(&value);
    if (object == nullptr || !*object) {
        throw platform::AutomationError("not an object");
    }
    return *object;
}

std::string active_document_name(platform::AutomationObject& application) {
    const platform::AutomationValue name = object_of(application.get("ActiveDocument"))->get("FullName");
    const auto* text = std::get_if<std::string>(&name);
    if (text == nullptr) {
        throw platform::AutomationError("document has no full name");
    }
    return folded_path(*text);
}

// One view property read on its own: nothing when the read fails or yields null.
std::optional<bool> view_flag(platform::AutomationObject& application, std::initializer_list<const char*> path) {
    // Follows the names one by one, each read on the object the previous one returned; `path` must
    // hold at least one name. ActiveWindow, View, ShowAll takes three reads.
    try {
        platform::AutomationValue value = application.get(*path.begin());
        for (auto step = path.begin() + 1; step != path.end(); ++step) {
            value = object_of(value)->get(*step);
        }
        if (const auto* flag = std::get_if<bool>(&value)) {
            return *flag;
        }
        // Some properties answer with a number instead of a bool; every nonzero value means on, so
        // both 1 and -1 give true.
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            return *number != 0;
        }
        return std::nullopt;
    } catch (const base::Error&) {
        // A property that cannot be read must not stop the probe, because another of the three may
        // still answer.
        return std::nullopt;
    }
}

// Asks each program in turn and returns the first usable answer. A program that cannot be used
// leaves a note, and the notes together form the error text when none is left.
bool in_process_probe(const fs::path& document, platform::AutomationClient& client) {
    const std::string expected = folded_path(base::path_utf8(document));
    std::vector<std::string> notes;
    for (const char* prog_id : PROG_IDS) {
        try {
            const std::shared_ptr<platform::AutomationObject> application = client.attach_running(prog_id);
            // The flags belong to whatever document is in front, so they say nothing about the
            // candidate when another one is active.
            if (active_document_name(*application) != expected) {
                notes.push_back(std::string(prog_id) + ": candidate document is not active");
                continue;
            }
            std::vector<bool> values;
            // All three flags are read while the list is built, before the loop body runs, so the
            // reads lie between the two checks of the active document.
            for (const auto& flag : {view_flag(*application, {"ActiveWindow", "View", "ShowAll"}),
                                     view_flag(*application, {"Options", "ShowAll"}),
                                     view_flag(*application, {"Options", "ShowParagraphs"})}) {
                if (flag) {
                    values.push_back(*flag);
                }
            }
            // The user can switch documents while the flags are being read. Checking the name
            // again discards values that may belong to another document.
            if (active_document_name(*application) != expected) {
                notes.push_back(std::string(prog_id) + ": active document changed during probe");
                continue;
            }
            // No readable flag is not the same as "off": the next program is tried instead of
            // failing the candidate.
            if (values.empty()) {
                notes.push_back(std::string(prog_id) + ": no paragraph-mark view property");
                continue;
            }
            // One flag that is on is enough. With false, nothing and true read, `values` is
            // {false, true} and the answer is true.
            return std::find(values.begin(), values.end(), true) != values.end();
        } catch (const base::Error& error) {
            notes.push_back(std::string(prog_id) + ": " + error.what());
        }
    }
    std::string joined;
    for (const auto& note : notes) {
        joined += (joined.empty() ? "" : "; ") + note;
    }
    // This type is what paragraph_marks_shown catches to switch to PowerShell, so a plain
    // ValueError here would end the grading step instead.
    throw InProcessProbeFailed("cannot inspect WPS paragraph-mark setting (" + joined + ")");
}

std::string powershell_script(const fs::path& document) {
    // Base64 keeps the path intact inside the single-quoted script text: an apostrophe or a
    // Chinese character in a file name can neither end the string nor be changed by a code page.
    const std::string encoded = base::base64_encode(base::path_utf8(base::_resolved(fs::absolute(document))));
    std::string script = "$ErrorActionPreference = 'Stop'\n"
                         "$expected = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('" +
                         encoded + "'))\n";
    // Repeats the in-process probe step by step: same programs, same three flags, and the name
    // compared before and after. It prints one word, true or false, and exits with 0; the closing
    // throw makes PowerShell exit with a nonzero code when no program qualified.
    script += R"(foreach ($progId in @('KWPS.Application', 'WPS.Application', 'Word.Application')) {
  try {
    $app = [System.Runtime.InteropServices.Marshal]::GetActiveObject($progId)
    $name = [System.IO.Path]::GetFullPath([string]$app.ActiveDocument.FullName)
    if (-not [string]::Equals($name, $expected, [System.StringComparison]::OrdinalIgnoreCase)) { continue }
    $values = @()
    try { $v = $app.ActiveWindow.View.ShowAll; if ($null -ne $v) { $values += [bool]$v } } catch {}
    try { $v = $app.Options.ShowAll; if ($null -ne $v) { $values += [bool]$v } } catch {}
    try { $v = $app.Options.ShowParagraphs; if ($null -ne $v) { $values += [bool]$v } } catch {}
    $again = [System.IO.Path]::GetFullPath([string]$app.ActiveDocument.FullName)
    if (-not [string]::Equals($again, $expected, [System.StringComparison]::OrdinalIgnoreCase)) { continue }
    if ($values.Count -eq 0) { continue }
    if ($values -contains $true) { Write-Output 'true' } else { Write-Output 'false' }
    exit 0
  } catch { continue }
}
throw 'no readable paragraph-mark view for the active candidate document'
)";
    return script;
}

bool powershell_probe(const fs::path& document) {
    platform::ProcessOptions options;
    options.arguments = {"powershell.exe", "-NoLogo", "-NoProfile", "-NonInteractive", "-Command",
                         powershell_script(document)};
    // Error text joins the captured output, so the exception for a nonzero exit code can quote it.
    options.merge_stderr = true;
    options.timeout = std::chrono::seconds(30);
    options.stdout_limit = 64 * 1024;
    platform::ProcessResult result;
    try {
        result = platform::run_process(options);
    } catch (const base::Error& error) {
        throw ValueError(std::string("PowerShell WPS setting probe failed: ") + error.what());
    }
    if (result.timed_out) {
        throw ValueError("PowerShell WPS setting probe failed: timed out after 30 seconds");
    }
    // PowerShell messages may come in the console's code page. Dropping bytes from 0x80 up leaves
    // plain ASCII for the error text and does not touch the words true and false.
    std::string ascii;
    for (const char byte : result.stdout_data) {
        if (static_cast<unsigned char>(byte) < 0x80) {
            ascii += byte;
        }
    }
    const std::string answer = base::to_lower(base::strip(ascii));
    if (result.exit_code != 0) {
        throw ValueError("PowerShell WPS setting probe failed: exit code " + std::to_string(result.exit_code) + ": " + answer);
    }
    // Anything but exactly one of the two words is an error, so stray output is never taken for
    // "off".
    if (answer != "true" && answer != "false") {
        throw ValueError("PowerShell WPS setting probe returned '" + answer + "'");
    }
    return answer == "true";
}

} // namespace

// Tries in-process automation first and PowerShell second. A caller may pass its own client, which
// stays the caller's; otherwise `own` keeps the created one alive until the probe has finished.
bool paragraph_marks_shown(const fs::path& document, platform::AutomationClient* client) {
    std::unique_ptr<platform::AutomationClient> own;
    if (client == nullptr) {
        try {
            own = platform::make_automation_client();
            client = own.get();
        } catch (const platform::AutomationUnavailableError&) {
            // Without automation in this process there is nothing to attach with, so PowerShell is
            // the only route left.
            return powershell_probe(document);
        }
    }
    try {
        return in_process_probe(document, *client);
    } catch (const InProcessProbeFailed&) {
        return powershell_probe(document);
    }
}

// Returns nothing for every other record. For the live chapter it probes the setting and builds
// the complete result.
std::optional<Value> WpsChapterSession::live_setting_result() const {
    if (base::text_member(m_record, "id") != LIVE_RECORD) {
        return std::nullopt;
    }
    // A record with the right id but another section or internal id is an error, not "some other
    // chapter": returning nothing would treat it as one without a live setting.
    if (m_section != "wps_word" ||
        base::integer_member(m_record, "internal_id") != std::optional<std::int64_t>(LIVE_INTERNAL_ID)) {
        throw ValueError("paragraph-mark chapter identity does not match");
    }
    // A probe set on the session replaces the real one, and then no running word processor is
    // needed.
    const bool shown = m_probe ? m_probe() : paragraph_marks_shown(candidate_document_path());
    const std::int64_t maximum = chapter_rows::int_member(m_record, "score_tenths");
    // All or nothing: with a score_tenths of 20, the result is built from 20 when the marks are
    // shown and from 0 when they are not.
    Value result = m_results.result_from_earned(shown ? maximum : 0, shown);
    for (Value& row : result.as_map()["rows"].items()) {
        base::Map& map = row.as_map();
        // The answer is a live state, so each row gets the same on/off wording in both pairs of
        // answer fields.
        map["standard_answer"] = Value(SHOWN);
        map["expected"] = Value(SHOWN);
        map["candidate_answer"] = Value(shown ? SHOWN : NOT_SHOWN);
        map["actual"] = Value(shown ? SHOWN : NOT_SHOWN);
    }
    result.as_map()["chapter_live_setting"] = Value("show_paragraph_marks");
    return result;
}

} // namespace zedo::subjects
