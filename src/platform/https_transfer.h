#pragma once

// One HTTP exchange on libcurl, without following redirects; https_client.cpp drives the redirect chain.

#include "platform/https_client.h"

#include "base/hash.h"

#include <chrono>
#include <fstream>

namespace zedo::platform {

/// Where the body of the final answer goes.
struct BodySink {
    std::string* memory = nullptr;
    const std::filesystem::path* file = nullptr;
    /// Set once the file was created or truncated, so that a failure removes only what this request wrote.
    bool* file_opened = nullptr;
};

/// What one exchange gave.
struct HopResult {
    long status = 0;
    std::vector<HttpHeader> headers;
    std::string effective_url;
    /// The absolute target of a redirect answer, empty otherwise.
    std::string redirect_url;
    std::uint64_t body_size = 0;
    std::string sha256;
    bool file_written = false;
};

/// Runs one exchange of `request` (with its method, body and headers as given) against `url`, ending by
/// `deadline`. The body of a redirect answer is read and dropped; a 2xx body goes to the sink.
HopResult run_hop(const HttpRequest& request, const std::string& url, const HttpsSettings& settings,
                  std::chrono::steady_clock::time_point deadline, const BodySink& sink);

} // namespace zedo::platform
