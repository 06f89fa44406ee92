/*
 * Turns a version and a process id into a small JSON marker file, reads such a file back with its
 * field types checked, and makes up names for new ones. Writer and reader share only the keys
 * "pid" and "version", so a renamed key must change in both.
 */
#include "services/program_update/program_health.h"

#include "base/atomic_json.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/value.h"
#include "services/small_file.h"

namespace zedo::services {

std::optional<std::filesystem::path> write_health_marker(std::string_view version, platform::ProcessId pid,
                                                         const platform::EnvLookup& env)
{
    const std::optional<std::string> target = platform::non_blank_env(env, std::string(HEALTH_FILE_ENV));
    if (!target) {
        return std::nullopt;
    }
    base::Map marker;
    marker.set("pid", base::Value(static_cast<long long>(pid)));
    marker.set("version", base::Value(version));
    base::atomic_json(base::utf8_path(*target), base::Value(std::move(marker)));
    return base::utf8_path(*target);
}

std::optional<HealthMarker> read_health_marker(const std::filesystem::path& path)
{
    try {
        const std::optional<std::string> text = read_small_file(path, 64 * 1024);
        if (!text) {
            return std::nullopt;
        }
        const base::Value value = base::json::parse(*text);
        // A value that is not an object yields two null pointers and so leaves by the same path as
        // missing keys.
        const base::Value* pid = value.is_map() ? value.get("pid") : nullptr;
        const base::Value* version = value.is_map() ? value.get("version") : nullptr;
        // get_si is exact only within a signed long, so a larger integer is refused here instead
        // of being cut to another process id.
        if (pid == nullptr || !pid->is_int() || !pid->as_int().fits_slong_p() || version == nullptr ||
            !version->is_text()) {
            return std::nullopt;
        }
        return HealthMarker{pid->as_int().get_si(), version->as_text()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::filesystem::path fresh_health_marker_path(const std::filesystem::path& data_root)
{
    return data_root / base::utf8_path("health-" + base::uuid4_hex() + ".json");
}

} // namespace zedo::services
