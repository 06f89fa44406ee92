#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "platform/https_client.h"

// The client of the mock-exam settings endpoint, with one cache file per server and subject so that an
// unreachable server never prevents an exam.
namespace zedo::mock_exam {

using base::Value;

/// The largest settings answer, and the largest cache file, in bytes.
inline constexpr std::size_t MAX_BYTES = 524288;

/// The client's parts; every one is optional.
struct ExamTemplateClientSettings {
    std::string base_url;                          ///< empty: `api_base_url()`
    std::optional<std::filesystem::path> cache_root; ///< default: `exam_templates` in the per-user folder
    std::shared_ptr<platform::HttpsOpener> opener; ///< default: the real HTTPS client
    std::chrono::milliseconds timeout{2000};
};

class ExamTemplateClient {
public:
    /// Throws base::ValueError when the base address is not a plain HTTPS address.
    explicit ExamTemplateClient(ExamTemplateClientSettings settings = {});

    /// The subject's fresh template from the server, else the cached one, else nothing. Throws only
    /// base::ValueError for a code the built-in table does not know, before any request.
    std::optional<Value> subject(std::string_view subject_code) const;

    const std::string& base_url() const { return m_base_url; }
    /// The cache file of the subject for this client's server.
    std::filesystem::path cache_path(std::string_view subject_code) const;

private:
    Value fetch(const std::string& code) const;
    std::optional<Value> cached(const std::string& code) const;
    void store(const std::string& code, const Value& profile) const noexcept;

    std::string m_base_url;
    std::filesystem::path m_cache_root;
    std::shared_ptr<platform::HttpsOpener> m_opener;
    std::chrono::milliseconds m_timeout;
};

} // namespace zedo::mock_exam
