/*
 * Runs one synchronisation pass on a thread of its own, started by a timer and tied to the
 * lifetime of a root object. The timer callback and the handler for the root's destruction share
 * one BackgroundPass, whose token cancels the requests. The thread works on its own copies of the
 * token, factory and observer.
 */
#include "services/sync/ui/background_sync.h"

#include <QObject>
#include <QTimer>

#include <cstdio>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

#include "platform/https_client.h"
#include "services/sync/sync_service.h"
#include "services/sync_config.h"

namespace zedo::services::sync {
namespace {

// The pass's thread and the token that cancels its requests; stopping waits for the thread.
class BackgroundPass {
public:
    ~BackgroundPass() { stop(); }

    void start(SyncServiceFactory factory, SyncResultObserver observer)
    {
        // The lambda does not capture `this`, so the thread never touches the BackgroundPass
        // object itself.
        m_thread = std::thread([cancel = m_cancel, factory = std::move(factory), observer = std::move(observer)] {
#if defined(__linux__) || defined(__MINGW32__)  // winpthreads keeps the name as well
            pthread_setname_np(pthread_self(), "catalog-sync");
#endif
            run(cancel, factory, observer);
        });
    }

    void stop()
    {
        // Cancelling must precede the join, which would otherwise wait for a running request to
        // finish by itself. A pass never started or already joined is not joinable, so a second
        // call from the destructor is harmless.
        m_cancel->cancel();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    static void run(const std::shared_ptr<platform::CancelToken>& cancel, const SyncServiceFactory& factory,
                    const SyncResultObserver& observer)
    {
        // Declared outside the try so that the cache is closed after a failed pass as well.
        std::unique_ptr<SyncService> service;
        try {
            service = factory(cancel);
            const SyncResult result = service->sync_once();
            // Called on the worker thread, so an observer that touches widgets has to hand the
            // result over to the interface thread.
            if (observer) observer(result);
        } catch (const std::exception& error) {
            // A database error or a service that cannot be made ends the pass without a result.
            std::fprintf(stderr, "KarvoZEDOApp: catalogue synchronisation stopped: %s\n", error.what());
        }
        if (service) {
            service->close();
        }
    }

    std::shared_ptr<platform::CancelToken> m_cancel = std::make_shared<platform::CancelToken>();
    std::thread m_thread;
};

} // namespace

void start_background_sync(QObject* root, SyncServiceFactory factory, std::optional<bool> enabled, int delay_ms,
                           SyncResultObserver observer, const platform::EnvLookup& env)
{
    // An explicit `enabled` outranks the environment setting.
    if (!enabled.value_or(sync_enabled(env)) || root == nullptr || !factory) {
        return;
    }
    auto pass = std::make_shared<BackgroundPass>();
    QObject::connect(root, &QObject::destroyed, [pass] { pass->stop(); });
    // With the root as context, the callback does not run if the root is destroyed before the
    // delay ends.
    QTimer::singleShot(std::max(0, delay_ms), root,
                       [pass, factory = std::move(factory), observer = std::move(observer)] {
                           pass->start(factory, observer);
                       });
}

} // namespace zedo::services::sync
