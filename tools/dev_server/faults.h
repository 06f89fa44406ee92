#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zedo::dev_server {

/// One fault switch: what the server does to the requests of one path instead of (or on top of) answering them.
struct Fault {
    std::string path;          ///< the request path it applies to, exactly ("/api/client/me")
    std::string method;        ///< "GET", "POST", ... or empty for every method
    int status = 0;            ///< an error status to answer with (401, 403, 404, 409, 410, 413, 429, 5xx)
    int retry_after = -1;      ///< the Retry-After header in seconds, -1 for none
    int delay_ms = 0;          ///< wait this long before answering
    bool gzip = false;         ///< send the reply gzip-encoded, whatever the client accepts
    bool redirect = false;     ///< answer 307 to the same path on another host name (localhost)
    std::size_t oversize = 0;  ///< replace the reply by a valid JSON object of this many bytes
    std::string body;          ///< the error body for `status`; empty gives the family's default
    bool tamper = false;       ///< change one character of a signature (or one byte of any other reply)
    long long truncate = -1;   ///< send only this many bytes of the body, declare the full length, then hang up
    int times = -1;            ///< how many requests it still applies to, -1 until cleared
};

/// Limits that keep a fault switch harmless to the machine the server runs on.
inline constexpr int kMaxFaultDelayMs = 30000;
inline constexpr std::size_t kMaxOversizeBytes = 64u << 20;
inline constexpr std::size_t kMaxFaultBody = 64u << 10;
inline constexpr std::size_t kMaxFaults = 64;
inline constexpr int kMaxFaultTimes = 1000;

/// Reads a fault from its JSON form ({"path": ..., "status": 429, "retry_after": 30, ...}). Throws
/// std::invalid_argument naming the member that is missing, of the wrong type or out of bounds.
Fault fault_from_json(const nlohmann::json& value);

/// Reads a fault from the command-line form "PATH?key=value&key=value" (the keys of the JSON form).
Fault fault_from_spec(const std::string& desc);

/// The JSON form of a fault, as the control endpoint lists it.
nlohmann::json fault_to_json(const Fault& fault);

/// The switched-on faults. Thread-safe.
class FaultTable {
public:
    /// Adds a fault, replacing one for the same path and method. Throws std::invalid_argument when full.
    void add(Fault fault);
    /// Removes every fault, or those of one path.
    void clear(const std::string& path = {});
    /// The fault that applies to this request, counted as used once; nothing when none applies.
    std::optional<Fault> take(const std::string& method, const std::string& path);
    /// Every fault as JSON.
    nlohmann::json list() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
};

} // namespace zedo::dev_server
