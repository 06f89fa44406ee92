#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zedo::dev_server {

/// What the command line asked for.
struct Options {
    /// `--make-ca DIR`: write a certificate authority and a server certificate, then exit.
    std::optional<std::filesystem::path> make_ca;
    /// `--tls DIR`: the folder holding `server.pem` and `server.key`.
    std::optional<std::filesystem::path> tls;
    /// `--port N`: 0 picks a free port.
    int port = 0;
    /// `--state FILE`: keep the server's state in this JSON file across runs.
    std::optional<std::filesystem::path> state_file;
    /// `--fault SPEC` (repeatable): a fault switch set at start, in the form `PATH?key=value&...`.
    std::vector<std::string> faults;
    /// `--program-releases DIR`: the signing key and version packages of the program release endpoints.
    std::optional<std::filesystem::path> program_releases;
    /// `--sms-code CODE`: the fixed SMS verification code (6 digits).
    std::string sms_code = "246810";
    /// `--subject-content DIR`: the content folder from which subject releases are built at start.
    std::optional<std::filesystem::path> subject_content;
};

/// Parses the arguments after the program name. Throws std::invalid_argument with a usage text on error.
Options parse_options(const std::vector<std::string>& args);

/// The usage text printed on a command-line error.
std::string usage_text();

} // namespace zedo::dev_server
