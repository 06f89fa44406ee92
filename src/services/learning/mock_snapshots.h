#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// Mock-exam attempts as learning records: the state of one attempt of `mock_exam.db` becomes one or more
// records of kind "mock_exam" whose ids derive from their content, so a snapshot of an unchanged attempt stores
// nothing new. The mock-exam database is only ever read, in query-only mode.
namespace zedo::services {

class LearningOutbox;

/// The mock exam's database file name in the data folder.
inline constexpr const char* MOCK_EXAM_DATABASE_FILE = "mock_exam.db";
/// Attempts read per page of a back-fill.
inline constexpr std::size_t MOCK_BACKFILL_PAGE = 200;
/// The largest canonical text of one snapshot record before its id is added.
inline constexpr std::size_t MOCK_CHUNK_BYTES = 24576 - 1024;

/// One attempt as the back-fill reads it from `mock_exam_attempts` and `mock_exam_answers`.
struct MockAttemptRow {
    std::string id;
    std::string user_key;
    std::string subject_code;
    double started_at = 0;
    double deadline_at = 0;
    double updated_at = 0;
    std::string status;
    std::string question_ids_json;
    std::string paper_json;
    std::string result_json;
    /// Question id to answer key.
    base::Map answers;
};

/// The records of one attempt (not yet validated): its question rows cut into chunks that keep each record
/// within MOCK_CHUNK_BYTES, each chunk a record of its own with the version-5 id of its content. Throws
/// base::ValueError for a paper or result that cannot be read.
std::vector<base::Value> mock_snapshot_records(const MockAttemptRow& attempt, const std::string& device_id);

/// Appends snapshots of `account`'s attempts in the mock-exam database at `path` (default `mock_exam.db` in the
/// data folder): those changed since the stored cursor, or only `attempt_id` when given (the cursor is then
/// neither read nor moved). An attempt whose snapshot is refused is skipped. Returns how many attempts were
/// appended; 0 when the file does not exist. Database failures propagate.
std::size_t backfill_mock(const LearningOutbox& outbox, const std::string& account,
                          const std::optional<std::filesystem::path>& path = std::nullopt,
                          const std::optional<std::string>& attempt_id = std::nullopt);

/// Records the current state of one attempt into the default outbox when the runtime is enabled and the
/// attempt's owner is a mainland mobile number. Never throws.
void record_mock_snapshot(const std::filesystem::path& path, const std::string& attempt_id) noexcept;

} // namespace zedo::services
