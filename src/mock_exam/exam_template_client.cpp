/*
 * Gets a subject's exam template from the settings endpoint and keeps the last good one on disk.
 * subject() fetches, validates and stores the template; when the fetch fails, it reads the cache
 * file back through the same validation. Answer and file share the size limit MAX_BYTES. An
 * unusable answer leads to the cache, and an unusable cache to an empty result instead of an
 * exception.
 */
#include "mock_exam/exam_template_client.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/paths.h"
#include "mock_exam/attempt_rows.h"
#include "mock_exam/exam_templates.h"
#include "platform/data_folders.h"
#include "services/sync_config.h"

namespace zedo::mock_exam {
namespace {

constexpr const char* kEndpoint = "api/client/mock-exam-settings";

Value parse_limited(const std::string& body)
{
    if (body.size() > MAX_BYTES)
        throw base::ValueError("考试配置响应过大");
    return base::json::parse(body);
}

// The template of a settings answer: {"ok": true, "schema_version": 1, "subject": {...}}.
Value template_of(const Value& answer, const std::string& code)
{
    const Value* ok = answer.is_map() ? answer.get("ok") : nullptr;
    const Value* version = answer.is_map() ? answer.get("schema_version") : nullptr;
    if (ok == nullptr || !ok->is_bool() || !ok->as_bool() || version == nullptr || !version->is_int() ||
        version->small_int() != 1)
        throw base::ValueError("考试配置响应无效");
    const Value* subject = answer.get("subject");
    // A missing `subject` becomes a null value, which validate_template refuses as a subject
    // mismatch.
    return validate_template(subject != nullptr ? *subject : Value(), code);
}

} // namespace

ExamTemplateClient::ExamTemplateClient(ExamTemplateClientSettings settings)
    : m_base_url(settings.base_url.empty() ? services::api_base_url()
                                           : services::normalize_api_base_url(settings.base_url)),
      m_cache_root(settings.cache_root ? *settings.cache_root : platform::user_data_folder() / "exam_templates"),
      m_opener(settings.opener ? settings.opener : std::make_shared<platform::CurlHttpsOpener>()),
      m_timeout(settings.timeout)
{
}

std::filesystem::path ExamTemplateClient::cache_path(std::string_view subject_code) const
{
    // The hash prefix gives a part of fixed length that is valid in a file name, and keeps the
    // templates of different servers in separate files.
    const std::string server = base::sha256_hex(m_base_url).substr(0, 20);
    return m_cache_root / base::utf8_path(server + "-" + std::string(subject_code) + ".json");
}

std::optional<Value> ExamTemplateClient::subject(std::string_view subject_code) const
{
    // Stands outside the try block so that the error for an unknown code reaches the caller
    // instead of ending in the cache fallback.
    const std::string code = subject_template(subject_code).get("code")->as_text();
    try {
        Value profile = fetch(code);
        // store() does not throw, so a failed write does not cost the template just fetched.
        store(code, profile);
        return profile;
    } catch (const std::exception&) {
        // Whatever went wrong with the server, the cached template (if any) stands in for it.
        return cached(code);
    }
}

Value ExamTemplateClient::fetch(const std::string& code) const
{
    platform::HttpRequest request;
    // The code comes from the built-in table (digits only), so it needs no form encoding.
    request.url = m_base_url + kEndpoint + "?subject_code=" + code;
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    request.connect_timeout = m_timeout;
    request.timeout = m_timeout;
    // One byte above the limit, so that a body of 524289 bytes still fits the request and is
    // refused by parse_limited; 524288 bytes are accepted.
    request.max_response_bytes = MAX_BYTES + 1;
    const platform::HttpResponse response = m_opener->send(request);
    if (response.status < 200 || response.status >= 300)
        throw base::ValueError("考试配置响应无效");
    return template_of(parse_limited(response.body), code);
}

std::optional<Value> ExamTemplateClient::cached(const std::string& code) const
{
    try {
        const std::optional<std::string> text = base::read_small_file(cache_path(code), MAX_BYTES);
        if (!text || text->size() > MAX_BYTES)
            return std::nullopt;
        // Validated again on reading, so a damaged file, or one that no longer fits the built-in
        // table, counts as no cache.
        return validate_template(base::json::parse(*text), code);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ExamTemplateClient::store(const std::string& code, const Value& profile) const noexcept
{
    try {
        base::atomic_write_text(cache_path(code), detail::store_json(profile));
    } catch (...) {
        // A cache that cannot be written only costs the fallback on the next failure.
    }
}

} // namespace zedo::mock_exam
