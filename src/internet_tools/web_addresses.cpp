/*
 * Reduces e-mail and page addresses to one canonical spelling, so that callers can compare them as
 * plain strings. For a page address, normalize_url supplies a missing scheme, split_address cuts
 * the text into its parts, host_and_port breaks the network location down further, and an address
 * that passes the local check is put together again. No state is kept between calls.
 */
#include "internet_tools/web_addresses.h"

#include <optional>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/text.h"
#include "internet_tools/record_values.h"

namespace zedo::internet_tools {

using base::Value;
using base::ValueError;

namespace {

struct SplitAddress {
    std::string scheme;
    std::string netloc;
    std::string path;
    std::optional<std::string> query;
};

bool is_scheme_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

/// Splits an address into scheme, network location, path and query the way the standard URL splitter does.
SplitAddress split_address(std::string text)
{
    SplitAddress split;
    const std::size_t colon = text.find(':');
    // The colon ends a scheme only when a letter starts the text and every character before the
    // colon is a scheme character; otherwise the whole text stays as it is and the scheme remains
    // empty.
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0])) != 0) {
        bool valid = true;
        for (std::size_t i = 0; i < colon; ++i) {
            valid = valid && is_scheme_char(text[i]);
        }
        if (valid) {
            split.scheme = base::to_lower(text.substr(0, colon));
            text = text.substr(colon + 1);
        }
    }
    if (text.rfind("//", 0) == 0) {
        const std::size_t end = text.find_first_of("/?#", 2);
        split.netloc = text.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        text = end == std::string::npos ? std::string() : text.substr(end);
    }
    // The fragment goes before the query is looked for, so a question mark behind "#" is not a
    // query: "/a#b?c" gives the path "/a" and no query.
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos) {
        text = text.substr(0, hash);
    }
    const std::size_t question = text.find('?');
    if (question != std::string::npos) {
        split.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    split.path = text;
    return split;
}

/// The host (lower case) and the port of a network location; ValueError for a port that is not a number.
std::pair<std::string, std::optional<unsigned>> host_and_port(const std::string& netloc)
{
    // The last "@" counts, because user information may contain one itself.
    const std::size_t at = netloc.rfind('@');
    const std::string hostport = at == std::string::npos ? netloc : netloc.substr(at + 1);
    const std::size_t colon = hostport.rfind(':');
    // A "]" behind the colon means the colon sits inside a bracketed IPv6 host such as "[::1]", so
    // there is no port.
    if (colon == std::string::npos || hostport.find(']', colon) != std::string::npos) {
        return {base::to_lower(hostport), std::nullopt};
    }
    const std::string port_text = hostport.substr(colon + 1);
    std::optional<unsigned> port;
    // "localhost:" with nothing behind the colon is accepted and counts as having no port.
    if (!port_text.empty()) {
        const std::optional<std::uint32_t> number = base::parse_uint32(port_text);
        if (!number || *number > 65535) {
            throw ValueError("Port could not be cast to integer value as " + base::repr_text(port_text));
        }
        port = *number;
    }
    return {base::to_lower(hostport.substr(0, colon)), port};
}

} // namespace

std::string normalize_email(const Value& value)
{
    return base::to_lower(base::strip(text_of(&value)));
}

std::string normalize_url(const Value& value)
{
    std::string text = base::strip(text_of(&value));
    // Testing for "://" and not just ":" lets "localhost:8080/a" get its scheme; otherwise
    // "localhost" would be split off as one.
    if (text.find("://") == std::string::npos) {
        text = "http://" + text;
    }
    const SplitAddress split = split_address(text);
    const auto [host, port] = host_and_port(split.netloc);
    if (split.scheme != "http" || host != "localhost") {
        throw ValueError("only local simulated pages are available");
    }
    std::string result = "http://" + host;
    if (port && *port != 0) {
        result += ':';
        result += std::to_string(*port);
    }
    result += split.path.empty() ? "/" : split.path;
    if (split.query && !split.query->empty()) {
        result += "?" + *split.query;
    }
    return result;
}

} // namespace zedo::internet_tools
