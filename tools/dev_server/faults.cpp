/*
 * Turns fault descriptions into checked Fault values and keeps the switched-on ones in a table
 * guarded by a mutex. The command-line form is first converted to the JSON form, so
 * fault_from_json checks names, types and ranges for both ways in. FaultTable holds at most one
 * fault for each exact pair of path and method. Its take method hands out copies and counts
 * limited faults down until they are removed.
 */
#include "faults.h"

#include <algorithm>
#include <stdexcept>

namespace zedo::dev_server {
namespace {

// Narrower than the numeric range checked before it: 418 lies within 100 to 599 but is refused
// here.
bool allowed_status(int status)
{
    static const int listed[] = {401, 403, 404, 409, 410, 413, 429};
    return std::find(std::begin(listed), std::end(listed), status) != std::end(listed) ||
           (status >= 500 && status <= 599);
}

// at throws when the key is missing, so callers test contains first. A number written as 30.0 is
// not an integer to the JSON library and is refused.
long long bounded_integer(const nlohmann::json& value, const char* key, long long low, long long high)
{
    const auto& member = value.at(key);
    if (!member.is_number_integer()) {
        throw std::invalid_argument(std::string(key) + " must be an integer");
    }
    // An unsigned value too large for long long turns negative here, and every lower bound in use
    // is zero or more, so it is still refused as out of range.
    const long long number = member.get<long long>();
    if (number < low || number > high) {
        throw std::invalid_argument(std::string(key) + " is out of range");
    }
    return number;
}

bool boolean_member(const nlohmann::json& value, const char* key)
{
    if (!value.at(key).is_boolean()) {
        throw std::invalid_argument(std::string(key) + " must be true or false");
    }
    return value.at(key).get<bool>();
}

std::string text_member(const nlohmann::json& value, const char* key, std::size_t limit)
{
    if (!value.at(key).is_string()) {
        throw std::invalid_argument(std::string(key) + " must be text");
    }
    std::string text = value.at(key).get<std::string>();
    // The limit counts bytes, so text outside ASCII reaches it with fewer characters.
    if (text.size() > limit) {
        throw std::invalid_argument(std::string(key) + " is too long");
    }
    return text;
}

// The command-line form carries every value as text; numbers and flags become JSON values here.
nlohmann::json spec_value(const std::string& key, const std::string& text)
{
    // These two stay text even when they look like something else, so a body of "123" or "true" is
    // not converted. Every other key has to be a flag or a number.
    if (key == "method" || key == "body") {
        return text;
    }
    if (text == "true" || text == "false") {
        return text == "true";
    }
    std::size_t used = 0;
    long long number = 0;
    try {
        number = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoll stops at the first character it cannot use, so "30s" gives 30 with used at 2 of 3 and
    // is refused. A failed conversion leaves used at 0, which equals the size of an empty text,
    // hence the separate test.
    if (used != text.size() || text.empty()) {
        throw std::invalid_argument("fault value of " + key + " is not a number: " + text);
    }
    return number;
}

} // namespace

Fault fault_from_json(const nlohmann::json& value)
{
    if (!value.is_object() || !value.contains("path")) {
        throw std::invalid_argument("a fault needs a path");
    }
    // A member missing from this list is refused, not ignored, so a new setting must be added both
    // here and in the reading code below.
    static const char* known[] = {"path", "method", "status", "retry_after", "delay_ms", "gzip",
                                  "redirect", "oversize", "body", "times", "tamper", "truncate"};
    for (const auto& item : value.items()) {
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return item.key() == k; }) ==
            std::end(known)) {
            throw std::invalid_argument("unknown fault member: " + item.key());
        }
    }
    Fault fault;
    fault.path = text_member(value, "path", 512);
    if (fault.path.empty() || fault.path.front() != '/') {
        throw std::invalid_argument("path must start with /");
    }
    // The method is not checked against known names, and take compares it exactly, so "get" would
    // never match a GET request.
    if (value.contains("method")) fault.method = text_member(value, "method", 16);
    if (value.contains("status")) {
        fault.status = static_cast<int>(bounded_integer(value, "status", 100, 599));
        if (!allowed_status(fault.status)) {
            throw std::invalid_argument("status is not one the server can simulate");
        }
    }
    if (value.contains("retry_after")) fault.retry_after = static_cast<int>(bounded_integer(value, "retry_after", 0, 86400));
    if (value.contains("delay_ms")) fault.delay_ms = static_cast<int>(bounded_integer(value, "delay_ms", 0, kMaxFaultDelayMs));
    if (value.contains("gzip")) fault.gzip = boolean_member(value, "gzip");
    if (value.contains("redirect")) fault.redirect = boolean_member(value, "redirect");
    if (value.contains("oversize")) {
        fault.oversize = static_cast<std::size_t>(bounded_integer(value, "oversize", 64, kMaxOversizeBytes));
    }
    if (value.contains("body")) fault.body = text_member(value, "body", kMaxFaultBody);
    if (value.contains("tamper")) fault.tamper = boolean_member(value, "tamper");
    if (value.contains("truncate")) fault.truncate = bounded_integer(value, "truncate", 0, kMaxOversizeBytes);
    // Zero is refused; leaving the member out keeps -1, which means the fault stays until it is
    // cleared.
    if (value.contains("times")) fault.times = static_cast<int>(bounded_integer(value, "times", 1, kMaxFaultTimes));
    return fault;
}

// For "/api/client/me?status=429&times=2" the path is the part before the question mark, and each
// pair then becomes a JSON member. Nothing is percent-decoded, and a repeated key keeps its last
// value.
Fault fault_from_spec(const std::string& desc)
{
    const std::size_t question = desc.find('?');
    nlohmann::json value = {{"path", desc.substr(0, question)}};
    // Without a question mark, substr above took the whole text and the loop is skipped.
    std::size_t start = question == std::string::npos ? desc.size() : question + 1;
    while (start < desc.size()) {
        std::size_t end = desc.find('&', start);
        if (end == std::string::npos) end = desc.size();
        const std::string pair = desc.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            throw std::invalid_argument("fault setting without a value: " + pair);
        }
        // Only the first equals sign splits the pair, so a body may contain more of them, but an
        // ampersand always starts a new pair.
        const std::string key = pair.substr(0, equals);
        value[key] = spec_value(key, pair.substr(equals + 1));
        start = end + 1;
    }
    return fault_from_json(value);
}

nlohmann::json fault_to_json(const Fault& fault)
{
    // Path and times are always written; the other members appear only when they differ from their
    // defaults. For retry_after and truncate the unset value is -1, since 0 is a real setting.
    nlohmann::json value = {{"path", fault.path}, {"times", fault.times}};
    if (!fault.method.empty()) value["method"] = fault.method;
    if (fault.status != 0) value["status"] = fault.status;
    if (fault.retry_after >= 0) value["retry_after"] = fault.retry_after;
    if (fault.delay_ms != 0) value["delay_ms"] = fault.delay_ms;
    if (fault.gzip) value["gzip"] = true;
    if (fault.redirect) value["redirect"] = true;
    if (fault.oversize != 0) value["oversize"] = fault.oversize;
    if (!fault.body.empty()) value["body"] = fault.body;
    if (fault.tamper) value["tamper"] = true;
    if (fault.truncate >= 0) value["truncate"] = fault.truncate;
    return value;
}

void FaultTable::add(Fault fault)
{
    std::lock_guard lock(m_mutex);
    auto same = [&](const Fault& f) { return f.path == fault.path && f.method == fault.method; };
    // The old entry goes before the size check, so a fault can be replaced in a full table, and an
    // add that is refused has removed nothing. An empty method and "GET" count as different keys
    // here.
    m_faults.erase(std::remove_if(m_faults.begin(), m_faults.end(), same), m_faults.end());
    if (m_faults.size() >= kMaxFaults) {
        throw std::invalid_argument("too many faults switched on");
    }
    m_faults.push_back(std::move(fault));
}

void FaultTable::clear(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (path.empty()) {
        m_faults.clear();
        return;
    }
    m_faults.erase(std::remove_if(m_faults.begin(), m_faults.end(), [&](const Fault& f) { return f.path == path; }),
                   m_faults.end());
}

std::optional<Fault> FaultTable::take(const std::string& method, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // The first match in the order of adding wins, so an older fault for every method hides a
    // newer one for a specific method on the same path.
    auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const Fault& f) {
        return f.path == path && (f.method.empty() || f.method == method);
    });
    if (it == m_faults.end()) {
        return std::nullopt;
    }
    // The copy is made first because erase would invalidate the iterator. A fault with times 2 is
    // handed out twice and removed on the second call; -1 skips the countdown.
    Fault fault = *it;
    if (it->times > 0 && --it->times == 0) {
        m_faults.erase(it);
    }
    return fault;
}

nlohmann::json FaultTable::list() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::array();
    for (const Fault& fault : m_faults) {
        out.push_back(fault_to_json(fault));
    }
    return out;
}

} // namespace zedo::dev_server
