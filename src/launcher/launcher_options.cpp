/*
 * Splits the command line into launcher options and arguments for the application. Each argument
 * is tried against the options in turn, and whatever matches none is passed on in order.
 */
#include "launcher/launcher_options.h"

#include "base/errors.h"
#include "base/paths.h"

namespace zedo::launcher {
namespace {

// The value of "--name value" or "--name=value"; nothing when `arg` is another argument.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& index,
                                        const std::string& name)
{
    const std::string& arg = args[index];
    // "--install-dir=/opt/a" gives "/opt/a"; with nothing after the "=" the value is an empty
    // string, which still counts as given.
    if (arg.rfind(name + "=", 0) == 0) {
        return arg.substr(name.size() + 1);
    }
    if (arg != name) {
        return std::nullopt;
    }
    if (index + 1 >= args.size()) {
        throw base::ValueError("argument " + name + ": expected one argument");
    }
    // Advancing the caller's index makes its loop skip the value, which would otherwise be parsed
    // as an argument itself.
    return args[++index];
}

} // namespace

LauncherOptions parse_launcher_arguments(const std::vector<std::string>& args)
{
    LauncherOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--migrate") {
            options.migrate = true;
        } else if (args[i] == "--no-launch") {
            options.no_launch = true;
        } else if (std::optional<std::string> dir = option_value(args, i, "--install-dir")) {
            options.install_dir = base::utf8_path(*dir);
        } else if (std::optional<std::string> version = option_value(args, i, "--baseline-version")) {
            options.baseline_version = *version;
        } else {
            options.app_arguments.push_back(args[i]);
        }
    }
    return options;
}

} // namespace zedo::launcher
