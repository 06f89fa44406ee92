/*
 * Turns the command line into an Options value in one pass from left to right. Each switch that
 * takes a value pulls it from the next argument, and paths are read as UTF-8. Errors leave as
 * std::invalid_argument, which main() answers with the usage text. A switch given twice keeps the
 * last value, except for faults, which add up.
 */
#include "options.h"

#include <stdexcept>

#include "base/paths.h"

namespace zedo::dev_server {
namespace {

// Moves the caller's index onto the value, so the loop's own step then passes it. The value is
// taken as it stands, even when it looks like a switch.
const std::string& take_value(const std::vector<std::string>& args, std::size_t& index)
{
    if (index + 1 >= args.size()) {
        throw std::invalid_argument(args[index] + " needs a value");
    }
    return args[++index];
}

int parse_port(const std::string& text)
{
    std::size_t used = 0;
    int port = -1;
    try {
        port = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // `used` catches trailing text: "80x" parses as 80 with 2 of 3 characters used. For empty text
    // both sizes are 0, and the port still at -1 causes the refusal.
    if (used != text.size() || port < 0 || port > 65535) {
        throw std::invalid_argument("invalid port: " + text);
    }
    return port;
}

bool is_six_digits(const std::string& text)
{
    if (text.size() != 6) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string usage_text()
{
    return "usage: zedo-dev-server --make-ca DIR\n"
           "       zedo-dev-server --tls DIR [--port N] [--state FILE] [--fault PATH?key=value&...]... "
           "[--sms-code DIGITS]\n"
           "       [--program-releases DIR] [--subject-content DIR]\n";
}

Options parse_options(const std::vector<std::string>& args)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--make-ca") {
            options.make_ca = base::utf8_path(take_value(args, i));
        } else if (arg == "--tls") {
            options.tls = base::utf8_path(take_value(args, i));
        } else if (arg == "--port") {
            options.port = parse_port(take_value(args, i));
        } else if (arg == "--state") {
            options.state_file = base::utf8_path(take_value(args, i));
        } else if (arg == "--fault") {
            options.faults.push_back(take_value(args, i));
        } else if (arg == "--subject-content") {
            options.subject_content = base::utf8_path(take_value(args, i));
        } else if (arg == "--program-releases") {
            options.program_releases = base::utf8_path(take_value(args, i));
        } else if (arg == "--sms-code") {
            options.sms_code = take_value(args, i);
            if (!is_six_digits(options.sms_code)) {
                throw std::invalid_argument("--sms-code needs six ASCII digits");
            }
        } else {
            throw std::invalid_argument("unknown argument: " + arg);
        }
    }
    // Equal means both or neither were given. serve() relies on this check when it reads `tls`.
    if (options.make_ca.has_value() == options.tls.has_value()) {
        throw std::invalid_argument("give exactly one of --make-ca and --tls");
    }
    return options;
}

} // namespace zedo::dev_server
