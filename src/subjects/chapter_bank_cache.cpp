/*
 * Keeps loaded chapter records in memory for the life of the process, behind one mutex, and picks
 * out those of a section; a changed file is not noticed once its key is cached.
 */
#include "subjects/chapter_bank_cache.h"

#include <map>
#include <mutex>
#include <vector>

#include "base/record_text.h"

namespace zedo::subjects {

namespace fs = std::filesystem;

base::Value cached_chapter_records(std::initializer_list<fs::path> key, const std::function<base::Value()>& load) {
    static std::mutex mutex;
    static std::map<std::vector<fs::path>, base::Value> cache;
    const std::vector<fs::path> entry(key);
    {
        const std::lock_guard lock(mutex);
        if (const auto found = cache.find(entry); found != cache.end()) {
            return found->second;
        }
    }
    // Loads without holding the mutex, so a slow load does not block other keys. Two threads may
    // load the same key; emplace keeps the first stored.
    base::Value records = load();
    const std::lock_guard lock(mutex);
    cache.emplace(entry, records);
    return records;
}

base::Value records_of_section(const base::Value& records, const std::string& section_code) {
    base::Value selected = base::Value::list();
    for (const auto& record : records.items()) {
        if (base::text_member(record, "section_code") == section_code) {
            selected.append(record);
        }
    }
    return selected;
}

} // namespace zedo::subjects
