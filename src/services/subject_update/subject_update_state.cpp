// Small per-user state around subject updates: where it lives, what version a subject shows, and the last
// opened subject.

#include "services/subject_update/subject_update_state.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/data_folders.h"
#include "services/store_recovery.h"
#include "services/subject_update/subject_store_paths.h"

namespace zedo::services {
namespace fs = std::filesystem;
using base::Value;

namespace {

// Reads and writes small JSON files whose content is not relied on: each member is checked for
// type and value before use. A version pointer that fails a check yields the built-in information,
// and a state file that fails one yields the empty state, so loading gives a usable answer in
// these cases. Saving is stricter: it rejects an unknown code first, then moves an unusable file
// out of the way, then writes. The remaining functions turn versions and byte counts into display
// text.
std::string trimmed_text(const Value* value) {
    return value != nullptr && value->is_text() ? base::strip(value->as_text()) : std::string();
}

Value empty_state() {
    return Value(base::Map{{"schema_version", 1}, {"selected_subject_code", ""}});
}

// Something at the state file's place that cannot be read as a JSON object (a folder, an unreadable or broken
// file) is kept beside it rather than blocking or silently losing to the write, and the student is told.
void set_aside_unusable_state(const fs::path& path) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a dangling link also counts as something in the
    // way.
    if (!fs::exists(fs::symlink_status(path, error))) return;
    // status follows links here, so a link to a regular file with a readable JSON object stays in
    // place. Only readability counts: an object with a foreign schema is not set aside and is
    // replaced by the write.
    if (fs::is_regular_file(fs::status(path, error)) && subject_store::read_json_object(path)) return;
    const fs::path kept = base::set_aside_unreadable(path, "app state");
    report_set_aside({path, kept, 0});
}

} // namespace

fs::path default_update_data_root(const platform::EnvLookup& env) {
    return platform::user_folder(platform::UserFolder::LocalAppData, env) / base::utf8_path(platform::kAppFolderName);
}

SubjectVersionInfo bundled_subject_version_info(const std::string& subject_code) {
    const std::string code = base::strip(subject_code);
    return {code, 0, code + "-内置版", "随软件安装的内置题库与资源", ""};
}

SubjectVersionInfo load_subject_version_info(const fs::path& data_folder, const std::string& subject_code) {
    const std::string code = base::strip(subject_code);
    const SubjectVersionInfo builtin = bundled_subject_version_info(code);
    const auto pointer =
        subject_store::read_json_object(data_folder / "subject_updates" / base::utf8_path(code) / "current.json");
    // A missing or non-positive schema_version gives no number, which also differs from 1 and is
    // turned away.
    if (!pointer || subject_store::positive_integer(pointer->get("schema_version")) != 1) return builtin;
    const Value* subject = pointer->get("subject_code");
    const auto version = subject_store::positive_integer(pointer->get("version"));
    // The pointer must name the same subject as its folder, so one copied from another subject is
    // not shown as this subject's version.
    if (subject == nullptr || !subject->is_text() || subject->as_text() != code || !version) return builtin;
    std::string notes = trimmed_text(pointer->get("release_notes"));
    if (notes.empty()) notes = "已安装的科目题库与资源";
    // For code "01" and version 12 the tag becomes "01-v12"; a missing publication date stays
    // empty.
    return {code, *version, code + "-v" + std::to_string(*version), notes, trimmed_text(pointer->get("published_at"))};
}

Value load_app_state(const fs::path& path, const std::set<std::string>& valid_codes) {
    const auto state = subject_store::read_json_object(path);
    if (!state || subject_store::positive_integer(state->get("schema_version")) != 1) return empty_state();
    const Value* code = state->get("selected_subject_code");
    if (code == nullptr || !code->is_text()) return empty_state();
    // An empty code is valid and means no selection; a code that is no longer in valid_codes is
    // dropped as well.
    if (!code->as_text().empty() && !valid_codes.contains(code->as_text())) return empty_state();
    // Built anew from the two known members, so extra members of the file do not reach the caller.
    return Value(base::Map{{"schema_version", 1}, {"selected_subject_code", code->as_text()}});
}

Value save_selected_subject(const fs::path& path, const std::string& subject_code,
                            const std::set<std::string>& valid_codes) {
    // Checked before the file is touched, so a wrong code neither sets the old state aside nor
    // overwrites it.
    if (!valid_codes.contains(subject_code)) throw base::ValueError("unknown subject code: " + subject_code);
    const Value state(base::Map{{"schema_version", 1}, {"selected_subject_code", subject_code}});
    // Has to run before the write, which would otherwise replace a broken file and lose its
    // content, or meet a folder at that place.
    set_aside_unusable_state(path);
    base::atomic_write_text(path, base::json::dumps_indented(state, true));
    return state;
}

std::string version_badge_text(const SubjectVersionInfo& info) {
    return "题库版本 " + info.tag;
}

std::string format_byte_amount(std::int64_t bytes) {
    static constexpr const char* units[] = {"B", "KB", "MB", "GB"};
    double amount = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    std::size_t unit = 0;
    // The second condition stops at the last unit. For 5767168 bytes the amount goes to 5632 and
    // then 5.5, which prints as "5.5 MB".
    while (amount >= 1024 && unit + 1 < std::size(units)) {
        amount /= 1024;
        ++unit;
    }
    char text[64];
    // Bytes are never divided and so have no fraction to show.
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(amount), units[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", amount, units[unit]);
    }
    return text;
}

} // namespace zedo::services
