#include "services/accounts/windows_token_vault.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/ids.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "platform/data_protection.h"
#include "services/small_file.h"

namespace zedo::services {
namespace {

void remove_file(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw base::FileSystemError("cannot delete " + base::path_utf8(path) + ": " + error.message(),
                                    base::path_utf8(path));
    }
}

} // namespace

TokenVault::TokenVault(std::filesystem::path path, std::shared_ptr<const platform::DataProtector> protector)
    : m_path(std::move(path)), m_protector(std::move(protector))
{
    if (!m_protector) {
        m_protector = platform::make_user_data_protector();
    }
}

void TokenVault::save(std::string_view token) const
{
    // A temporary file with the fixed name of an older interrupted save is removed first; the write itself
    // goes through a fresh temporary beside the target and a rename, so the old file stays until the end.
    remove_file(base::utf8_path(base::path_utf8(m_path) + ".tmp"));
    std::string blob;
    try {
        base::require_utf8(token);
        blob = m_protector->protect(token);
    } catch (const std::exception&) {
        throw TokenVaultError("Unable to protect token");
    }
    base::AtomicWriteOptions options;
    options.create_parents = true;
    base::atomic_write_bytes(m_path, base::base64_encode(blob), options);
}

std::optional<std::string> TokenVault::decode(const std::string& content) const
{
    if (content.empty() || content.size() > kMaxTokenFileBytes) {
        return std::nullopt;
    }
    try {
        // The strict decoder also insists that the text is the canonical encoding of what it decodes to, so
        // line breaks, white space and stray padding are refused.
        const std::string blob = base::base64_decode_strict(content);
        if (blob.empty()) {
            return std::nullopt;
        }
        std::string token = m_protector->unprotect(blob);
        if (!base::is_valid_utf8(token)) {
            return std::nullopt;
        }
        return token;
    } catch (const base::Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> TokenVault::load() const
{
    const std::optional<std::string> content = read_small_file(m_path, kMaxTokenFileBytes);
    if (!content) {
        return std::nullopt;
    }
    std::optional<std::string> token = decode(*content);
    if (!token) {
        clear();
    }
    return token;
}

void TokenVault::clear() const
{
    remove_file(m_path);
}

} // namespace zedo::services
