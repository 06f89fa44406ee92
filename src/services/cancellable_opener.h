#pragma once

#include <filesystem>
#include <memory>

#include "platform/https_client.h"

namespace zedo::services {

/// Hands every request a service's cancel token, so that stopping the service does not wait for a slow
/// server: a request in flight ends soon after the token is cancelled.
class CancellableOpener final : public platform::HttpsOpener {
public:
    CancellableOpener(std::shared_ptr<platform::HttpsOpener> inner, std::shared_ptr<const platform::CancelToken> cancel)
        : m_inner(std::move(inner)), m_cancel(std::move(cancel))
    {
    }

    platform::HttpResponse send(const platform::HttpRequest& request) override
    {
        platform::HttpRequest copy = request;
        copy.cancel = m_cancel;
        return m_inner->send(copy);
    }

    platform::DownloadResult download(const platform::HttpRequest& request,
                                      const std::filesystem::path& target) override
    {
        platform::HttpRequest copy = request;
        copy.cancel = m_cancel;
        return m_inner->download(copy, target);
    }

private:
    std::shared_ptr<platform::HttpsOpener> m_inner;
    std::shared_ptr<const platform::CancelToken> m_cancel;
};

} // namespace zedo::services
