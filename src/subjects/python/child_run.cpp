/*
 * Runs a Python child process and turns its raw result into text and a status. Text goes in and
 * comes out through the system code page, and both directions substitute characters that cannot be
 * converted instead of failing the run. A child that cannot start is reported in the outcome,
 * while a cancelled run leaves by exception. The command for a student's program is built
 * separately and reaches the runner through the request.
 */
#include "subjects/python/interpreter.h"

#include "base/codepage.h"
#include "base/utf8.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "subjects/python/scoring_detail.h"
#include "subjects/python/scoring_rules.h"

namespace zedo::subjects {

namespace {

// Runs inside the student's interpreter before the program; kept to syntax that Python 3.5 accepts.
constexpr const char* kEofStartup = "import builtins, os, runpy, sys\n"
                                    "_zedo_input = builtins.input\n"
                                    "def _zedo_eof_input(*args):\n"
                                    "    try:\n"
                                    "        return _zedo_input(*args)\n"
                                    "    except EOFError:\n"
                                    "        return ''\n"
                                    "builtins.input = _zedo_eof_input\n"
                                    "del sys.argv[0]\n"
                                    "sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[0])))\n"
                                    "runpy.run_path(sys.argv[0], run_name='__main__')\n";

constexpr const char* kReplacement = "\xEF\xBF\xBD";

/// Decodes output in `encoding`; a byte that does not decode becomes U+FFFD instead of failing the run.
std::string lenient_decode(const std::string& bytes, const std::string& encoding)
{
    // UTF-8 is handled apart because its characters can take up to four bytes, while the loop
    // below tries at most two.
    if (encoding == "utf-8") {
        return detail::utf8_replacing_invalid(bytes, kReplacement);
    }
    // The whole output is tried in one go; only a decoding error leads to the piecewise loop
    // below.
    try {
        return base::decode_bytes(bytes, encoding);
    } catch (const base::ValueError&) {
    }
    std::string result;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        bool decoded = false;
        // The shorter length is tried first, so a byte that is a character by itself never
        // swallows its neighbour. When the decoder throws, neither the result nor the position has
        // changed yet.
        for (std::size_t length = 1; length <= 2 && pos + length <= bytes.size() && !decoded; ++length) {
            try {
                result += base::decode_bytes(std::string_view(bytes).substr(pos, length), encoding);
                pos += length;
                decoded = true;
            } catch (const base::ValueError&) {
            }
        }
        // Only one byte is skipped, so the byte after a bad one can still begin a character.
        if (!decoded) {
            result += kReplacement;
            ++pos;
        }
    }
    return result;
}

/// Input text in the code page; characters the code page lacks are written as "?".
std::string encode_input(const std::string& text, const std::string& encoding)
{
    try {
        return base::encode_text(text, encoding);
    } catch (const base::ValueError&) {
    }
    std::string result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The call below moves pos past one character, so start to pos covers exactly that
        // character, and one the code page lacks costs a single "?" while its neighbours survive.
        std::size_t start = pos;
        base::next_code_point(text, pos);
        try {
            result += base::encode_text(std::string_view(text).substr(start, pos - start), encoding);
        } catch (const base::ValueError&) {
            result += '?';
        }
    }
    return result;
}

std::map<std::string, std::string> child_environment()
{
    std::map<std::string, std::string> environment = platform::process_environment();
    // This edits a local copy, so the application's own environment keeps the variable.
    environment.erase("KARVO_ZEDO_HEALTH_FILE");
    return environment;
}

} // namespace

PythonRunOutcome run_python_child(const PythonRunRequest& request)
{
    const std::string encoding = platform::system_code_page();
    platform::ProcessOptions options;
    options.arguments = request.command;
    options.environment = child_environment();
    options.working_folder = request.working_folder;
    // Line ends are converted while the input is still text, before encoding. "1\n2" is sent as
    // "1\r\n2"; input that already held CR LF would get a second CR, so requests carry bare LF.
    std::string input = request.stdin_crlf ? detail::replace_all(request.stdin_text, "\n", "\r\n") : request.stdin_text;
    options.stdin_data = encode_input(input, encoding);
    options.stdout_limit = kPythonOutputLimit;
    options.stderr_limit = kPythonOutputLimit;
    options.timeout = request.timeout;
    options.hide_console = request.hide_console;
    options.cancel = request.cancel;
    PythonRunOutcome outcome;
    platform::ProcessResult result;
    try {
        result = platform::run_process(options);
    } catch (const platform::ProcessError& error) {
        outcome.status = PythonRunOutcome::Status::NotStarted;
        outcome.error = error.what();
        return outcome;
    }
    // Cancellation is tested before the time-out, so a cancelled run never yields an outcome that
    // could be scored.
    if (result.cancelled) {
        throw PythonScoringCancelled("评分已取消");
    }
    // Exit code and output are filled in for a timed-out run too, so callers have to look at the
    // status first.
    outcome.status = result.timed_out ? PythonRunOutcome::Status::TimedOut : PythonRunOutcome::Status::Completed;
    outcome.exit_code = result.exit_code;
    outcome.stdout_text = detail::normalize_newlines(lenient_decode(result.stdout_data, encoding));
    outcome.stderr_text = detail::normalize_newlines(lenient_decode(result.stderr_data, encoding));
    return outcome;
}

PythonCommand build_scoring_python_command(const PythonCommand& interpreter, const std::string& program_path,
                                           const base::Value* options)
{
    PythonCommand command = interpreter;
    const base::Value* eof =
        options != nullptr && options->is_map() ? options->get("eof_input_returns_empty") : nullptr;
    // Only a real boolean true counts; a number or text in its place leaves the plain command.
    if (eof != nullptr && eof->is_bool() && eof->as_bool()) {
        command.push_back("-c");
        command.push_back(kEofStartup);
    }
    // The path comes last in both forms. With "-c", Python sets sys.argv to "-c" followed by this
    // path, and the start-up program deletes the first element to find the path at index 0.
    command.push_back(program_path);
    return command;
}

} // namespace zedo::subjects
