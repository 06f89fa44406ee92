/*
 * Parses a JSON text from a file or standard input and prints it again in a named writer style.
 * The arguments are collected first, in any order, and the style is looked up before the input is
 * read. Exceptions from the lookup, the reading or the parsing are not caught here and pass to the
 * caller of run.
 */
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "command.h"

namespace {

namespace json = zedo::base::json;

void print_usage(std::ostream& out)
{
    out << "usage: zedo-cli json-canon --style STYLE FILE\n\n"
           "Reads FILE (\"-\" for standard input) as JSON and prints it in one of the writer styles:\n";
    for (const std::string_view name : json::style_names()) {
        out << "  " << name << "\n";
    }
}

std::string read_input(const std::string& path)
{
    if (path == "-") {
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::ifstream in(zedo::base::utf8_path(path), std::ios::binary);
    if (!in) {
        throw zedo::base::FileSystemError("cannot open", path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int run(const std::vector<std::string>& args)
{
    std::string style;
    std::string path;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            print_usage(std::cout);
            return 0;
        }
        if (args[i] == "--style" && i + 1 < args.size()) {
            style = args[++i];
        } else if (path.empty() && (args[i] == "-" || args[i].rfind("--", 0) != 0)) {
            // A lone "-" counts as the path, and so does any word not starting with "--". A second
            // path, an unknown "--" option or a final "--style" without a value falls through to
            // the usage text and status 2.
            path = args[i];
        } else {
            print_usage(std::cerr);
            return 2;
        }
    }
    if (style.empty() || path.empty()) {
        print_usage(std::cerr);
        return 2;
    }
    const json::WriteStyle write_style = json::style_named(style);
    // No newline is added after the dumped text, so how the output ends is up to the style.
    std::cout << json::dumps(json::parse(read_input(path)), write_style);
    return 0;
}

const zedo::cli::CommandRegistration registration("json-canon", "print a JSON file in one of the writer styles", run);

} // namespace
