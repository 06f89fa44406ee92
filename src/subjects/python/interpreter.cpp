/*
 * Finds Python interpreters by listing existing candidate files in a fixed order and probing each
 * with a short child run until one passes. The student's interpreter is accepted by its version, a
 * module's interpreter by whether the import succeeds. Both lookups hold the mutex through the
 * whole search, so a second thread waits and then uses the stored answer. An answer is stored only
 * after its search has ended, so a cancellation thrown out of a probe leaves nothing behind.
 */
#include "subjects/python/interpreter.h"

#include "base/file_read.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/utf8.h"
#include "subjects/json_file.h"
#include "subjects/python/scoring_detail.h"

namespace zedo::subjects {

namespace {

// The interpreter path file holds one path; anything bigger is not one.
constexpr std::size_t kMaxPathFileBytes = 64 * 1024;

// Prints the version in a form such as "3.5.3", which run_probe compares by prefix.
constexpr const char* kVersionProbe = "import sys; print('%d.%d.%d' % tuple(sys.version_info[:3]))";

/// A configured path without surrounding white space and double quotes.
std::string unquoted(const std::string& value)
{
    // White space goes first so that the quotes are outermost when they are stripped; blanks
    // inside the quotes stay.
    return base::strip_chars(base::strip(value), "\"");
}

bool is_file(const std::string& path)
{
    return !path.empty() && detail::is_regular(detail::text_path(path));
}

/// The trimmed UTF-8 text of the installation's interpreter path file; empty when it cannot be read or is
/// reached through a link.
std::string path_file_text(const std::filesystem::path& installation_root)
{
    try {
        std::string content = base::read_file_limited(
            base::content_path(installation_root, "assets/runtime/python35_path.txt"), kMaxPathFileBytes);
        return base::is_valid_utf8(content) ? unquoted(content) : std::string();
    } catch (const base::Error&) {
        return {};
    }
}

/// The fixed installation paths of the exam's interpreter; they exist only on Windows.
std::vector<std::string> fixed_paths(const platform::EnvLookup& env, bool module_order)
{
#ifdef _WIN32
    std::vector<std::string> paths = {"C:\\Python35\\python.exe", "C:\\Python353\\python.exe",
                                      "C:\\Program Files\\Python35\\python.exe"};
    // The module search leaves out these two folders, and further down it tries the two profile
    // folders in the opposite order.
    if (!module_order) {
        paths.push_back("C:\\Program Files\\Python35-32\\python.exe");
        paths.push_back("C:\\Program Files (x86)\\Python35\\python.exe");
    }
    paths.push_back("C:\\Program Files (x86)\\Python35-32\\python.exe");
    if (std::optional<std::string> profile = platform::non_blank_env(env, "USERPROFILE")) {
        const std::string base = *profile + "\\AppData\\Local\\Programs\\Python\\";
        if (module_order) {
            paths.insert(paths.end(), {base + "Python35-32\\python.exe", base + "Python35\\python.exe"});
        } else {
            paths.insert(paths.end(), {base + "Python35\\python.exe", base + "Python35-32\\python.exe"});
        }
    }
    return paths;
#else
    (void)env;
    (void)module_order;
    return {};
#endif
}

/// The `py` launcher on the executable search path, when there is one.
std::optional<std::string> find_launcher(const platform::EnvLookup& env)
{
#ifdef _WIN32
    const char separator = ';';
    const char* name = "py.exe";
#else
    const char separator = ':';
    const char* name = "py";
#endif
    std::optional<std::string> search = env("PATH");
    for (const std::string& folder : base::split(search.value_or(""), std::string(1, separator))) {
        // An empty entry would leave the bare launcher name, which would be looked up in the
        // current folder.
        if (folder.empty()) {
            continue;
        }
        std::string candidate = detail::path_text(detail::text_path(folder) / base::utf8_path(name));
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

PythonInterpreterFinder::PythonInterpreterFinder(InterpreterSearchSettings settings) : m_settings(std::move(settings))
{
}

void PythonInterpreterFinder::use_command(const PythonCommand& command)
{
    std::lock_guard lock(m_mutex);
    // The outer optional says whether the answer is known, the inner one whether there is an
    // interpreter. An empty command therefore stores a known "missing", and student_command will
    // not search again.
    m_student = command.empty() ? std::optional<PythonCommand>() : std::optional<PythonCommand>(command);
}

void PythonInterpreterFinder::set_cancel(const std::atomic<bool>* cancel)
{
    // Lookups hold this mutex while they probe, so the call waits for a running search to end.
    // Raising the flag itself needs no lock. Only the pointer is kept, so the flag must live until
    // it is replaced.
    std::lock_guard lock(m_mutex);
    m_settings.cancel = cancel;
}

// Takes no lock, because the lookups call it while they hold m_mutex, which cannot be locked twice
// by one thread.
std::vector<PythonCommand> PythonInterpreterFinder::candidates() const
{
    std::vector<std::string> paths;
    for (const char* name : {"ZEDO_STUDENT_PYTHON", "ZEDO_PYTHON35"}) {
        // An unset variable gives an empty path, which the file test below drops. The two
        // variables come first and so win over the path file and the fixed paths.
        paths.push_back(unquoted(m_settings.env(name).value_or("")));
    }
    if (!m_settings.installation_root.empty()) {
        paths.push_back(path_file_text(m_settings.installation_root));
    }
    for (const std::string& path : fixed_paths(m_settings.env, false)) {
        paths.push_back(path);
    }
    std::vector<PythonCommand> result;
    for (const std::string& path : paths) {
        if (is_file(path)) {
            result.push_back({path});
        }
    }
    if (std::optional<std::string> launcher = find_launcher(m_settings.env)) {
        // The launcher can start several Python versions, so it needs the argument that selects
        // 3.5.
        result.push_back({*launcher, "-3.5"});
    }
    return result;
}

std::vector<PythonCommand> PythonInterpreterFinder::module_candidates() const
{
    if (m_settings.module_search_uses_candidates) {
        return candidates();
    }
    std::vector<PythonCommand> result;
    for (const std::string& path : fixed_paths(m_settings.env, true)) {
        if (is_file(path)) {
            result.push_back({path});
        }
    }
    return result;
}

bool PythonInterpreterFinder::run_probe(const PythonCommand& command, const std::string& program,
                                        bool want_version) const
{
    PythonRunRequest request;
    request.command = command;
    // The probe goes after the command's own arguments, so the launcher still sees "-3.5" before
    // "-c".
    request.command.insert(request.command.end(), {"-c", program});
    // The limit holds for each candidate, so a search can take several times as long when many of
    // them hang.
    request.timeout = std::chrono::seconds(3);
    request.hide_console = m_settings.hide_console;
    request.cancel = m_settings.cancel;
    PythonRunOutcome outcome = run_python_child(request);
    // A candidate that cannot be started or runs out of time just fails, and the search goes on; a
    // cancellation is thrown through this method instead.
    if (outcome.status != PythonRunOutcome::Status::Completed) {
        return false;
    }
    if (!want_version) {
        // Python exits with a non-zero code when the import raises an error, so the output is not
        // needed.
        return outcome.exit_code == 0;
    }
    if (m_settings.probe_requires_exit_zero && outcome.exit_code != 0) {
        return false;
    }
    // Searching backwards from position 0 tests the prefix only. The closing dot matters: "3.5.3"
    // passes, while "3.50.1" does not.
    return base::strip(outcome.stdout_text).rfind("3.5.", 0) == 0;
}

std::optional<PythonCommand> PythonInterpreterFinder::student_command()
{
    std::lock_guard lock(m_mutex);
    if (!m_student) {
        // Kept only once the search ends, so that a cancelled search is not remembered as a missing interpreter.
        std::optional<PythonCommand> found;
        for (const PythonCommand& candidate : candidates()) {
            if (run_probe(candidate, kVersionProbe, true)) {
                found = candidate;
                break;
            }
        }
        // Stores the answer even when nothing was found, which fills the outer optional and makes
        // the dereference below valid.
        m_student = found;
    }
    return *m_student;
}

std::optional<PythonCommand> PythonInterpreterFinder::command_with_module(const std::string& module,
                                                                          const PythonCommand& excluded)
{
    std::lock_guard lock(m_mutex);
    auto cached = m_modules.find(module);
    if (cached != m_modules.end()) {
        return cached->second;
    }
    std::optional<PythonCommand> found;
    for (const PythonCommand& candidate : module_candidates()) {
        // Whole commands are compared, so the launcher and a direct path count as different even
        // if both start the same interpreter. The exclusion is tested first and saves that probe.
        if (candidate != excluded && run_probe(candidate, "import " + module, false)) {
            found = candidate;
            break;
        }
    }
    // A module that no candidate can import is stored as well, so the probes are not repeated on
    // the next request.
    m_modules[module] = found;
    return found;
}

} // namespace zedo::subjects
