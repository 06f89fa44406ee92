#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace zedo::shell {

/// The per-run store of shipped subject content: one entry per subject code, filled by the first load and
/// handed out as deep copies, so a home opened again receives a copy instead of a new parse. Safe for concurrent
/// use: the user-interface thread and the subject-update thread may ask at the same time, and a subject is
/// loaded only once even then. A load that fails keeps nothing, so the next request tries again.
class ShippedContentCache {
public:
    using Loader = std::function<base::Value()>;

    /// A copy of the kept resources of `subject_code`, loading them with `loader` first when none are kept.
    base::Value get(std::string_view subject_code, const Loader& loader);
    /// True when resources of `subject_code` are kept.
    bool contains(std::string_view subject_code) const;
    /// Forgets everything kept; the next request of each subject loads it again.
    void clear();

private:
    struct Entry {
        std::mutex mutex;
        std::optional<base::Value> resources;
    };
    std::shared_ptr<Entry> entry_for(std::string_view subject_code);

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> m_entries;
};

/// The store that `load_subject_content` uses for the shipped content root.
ShippedContentCache& shipped_content_cache();

} // namespace zedo::shell
