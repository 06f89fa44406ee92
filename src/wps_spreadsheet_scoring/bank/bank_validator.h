#pragma once

// The validator of the spreadsheet bank file and the checks that its sources share: the question records,
// their declared files and asset folder in wps_spreadsheet_bank.cpp, the recorded score-window anomalies and the
// replay contract of question 18 in wps_spreadsheet_bank_replay.cpp. Not part of the public API.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring::bank_checks {

/// Raises ValueError with the message.
[[noreturn]] void fail(const std::string& message);
/// The entry under `key` of a map, or null (also for a value that is no map).
const base::Value* member(const base::Value& map, std::string_view key);
/// Whether the value is a map with exactly these keys.
bool has_exact_keys(const base::Value& value, std::initializer_list<std::string_view> keys);
/// An integer's value; integers beyond 64 bits read as the largest value, which no contract accepts.
std::int64_t int_value(const base::Value& value);
/// The integer's value; anything else raises "{description} must be an integer".
std::int64_t require_int(const base::Value* value, const std::string& description);
/// Whether the value is exactly this text.
bool is_text(const base::Value* value, std::string_view text);
/// Whether the value is a lower-case hexadecimal SHA-256.
bool is_sha256(const base::Value* value);
/// The relative-path rules of every folder, file and image path; returns the path.
const std::string& check_relative_path(const base::Value* value);

struct DeclaredEntry {
    std::string path;
    std::int64_t size = 0;
    std::string sha256;
};

class BankValidator {
public:
    explicit BankValidator(const std::optional<std::filesystem::path>& root) : m_root(root) {}

    void validate(const base::Value& bank);

private:
    void question(const base::Value& record, int ordinal);
    std::vector<DeclaredEntry> file_entries(const std::string& id, const base::Value* folder,
                                            const base::Value* entries);
    void check_file(const std::string& relative, std::int64_t size, const std::string& sha256) const;
    struct DeclareMessages {
        std::string duplicate;
        std::string size;
        std::string sha256;
    };
    std::int64_t declare(const base::Value& entry, const std::string& relative, const DeclareMessages& messages);
    void steps_and_rules(const base::Value& record, const std::string& id, int ordinal, const std::string& candidate);
    void prompt_images(const base::Value& record, const std::string& id, int ordinal);
    void reference_totals(const base::Value& record, const std::string& id, std::size_t steps);
    void anomalies(const base::Value& record, const std::string& id);
    void replay_contract(const base::Value& record);
    void asset_closure() const;

    std::optional<std::filesystem::path> m_root;
    std::set<std::string> m_declared;
    std::vector<std::int64_t> m_deltas;
    std::vector<std::string> m_delta_ids;
};

} // namespace zedo::wps_spreadsheet_scoring::bank_checks
