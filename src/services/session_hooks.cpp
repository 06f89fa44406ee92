#include "services/session_hooks.h"

#include <map>
#include <mutex>
#include <vector>

namespace zedo::services {
namespace {

struct Listeners {
    std::mutex mutex;
    int next_id = 1;
    std::map<int, SessionListener> table;
};

Listeners& listeners()
{
    static Listeners instance;
    return instance;
}

} // namespace

int add_session_listener(SessionListener listener)
{
    Listeners& all = listeners();
    std::lock_guard lock(all.mutex);
    const int id = all.next_id++;
    all.table.emplace(id, std::move(listener));
    return id;
}

void remove_session_listener(int id)
{
    Listeners& all = listeners();
    std::lock_guard lock(all.mutex);
    all.table.erase(id);
}

void notify_session_listeners()
{
    // The listeners are copied under the lock and called outside it, so a listener may add or remove one.
    std::vector<SessionListener> copy;
    {
        Listeners& all = listeners();
        std::lock_guard lock(all.mutex);
        for (const auto& [id, listener] : all.table) {
            copy.push_back(listener);
        }
    }
    for (const SessionListener& listener : copy) {
        try {
            listener();
        } catch (...) {
            // A failing service must not stop the others from hearing about the change.
        }
    }
}

} // namespace zedo::services
