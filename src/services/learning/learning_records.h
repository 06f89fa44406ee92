#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

// The account learning record: one event of a practice session (start, answer, score, finish) or a snapshot of
// a mock-exam attempt. Every record is checked and normalised here before it is stored, and its canonical text
// is what the outbox keeps and the account service receives. Pure: no files, no network, no clock other than the
// optional "now" a caller passes. Every refusal is a base::ValueError whose message is one of the codes below.
namespace zedo::services {

inline constexpr std::array<std::string_view, 3> KINDS = {"full_bank", "mock_exam", "chapter"};
inline constexpr std::array<std::string_view, 5> EVENT_TYPES = {"start", "answer", "score", "finish", "snapshot"};
inline constexpr std::array<std::string_view, 6> STATUSES = {"in_progress", "paused",         "completed",
                                                             "submitted",   "auto_submitted", "expired"};
/// The largest canonical text of one record, in UTF-8 bytes.
inline constexpr std::size_t MAX_EVENT_BYTES = 24576;
/// The most records in one upload request.
inline constexpr std::size_t MAX_BATCH = 50;
/// The largest upload request body, in bytes.
inline constexpr std::size_t MAX_BODY_BYTES = 1048576;
/// The most rows `questions` may hold (a single `question` may add one more).
inline constexpr std::size_t MAX_QUESTIONS = 1000;
/// No record time may lie before 2000-01-01 00:00:00 UTC.
inline constexpr double MIN_TIMESTAMP = 946684800.0;

/// Whether `text` is a mainland mobile number (^1[3-9][0-9]{9}$).
bool is_mainland_mobile(std::string_view text);

/// Whether `text` is 1 to 128 characters from A-Z a-z 0-9 _ . : - (the rule of session and device ids).
bool is_identity(std::string_view text);

/// Whether `text` is a UUID in canonical form: 36 lower-case hexadecimal digits and hyphens in the usual places.
bool is_canonical_uuid(std::string_view text);

/// Checks and normalises a record map. `now` (seconds since the epoch) defaults to the system clock. Returns the
/// normalised record with every key present (a question row's `step_id` only when given); unlisted keys are
/// dropped. Throws base::ValueError with the code of the first failed check.
base::Value validate_event(const base::Value& value, std::optional<double> now = std::nullopt);

/// Checks and normalises one question row; throws base::ValueError with the code of the first failed check.
base::Value question_record(const base::Value& value);

/// The canonical text of any JSON value: sorted keys, "," and ":", UTF-8 kept, non-finite numbers refused.
std::string canonical(const base::Value& value);

/// `value` when it is a text of at most `maximum` code points, else base::ValueError "invalid_text".
std::string text(const base::Value& value, std::size_t maximum);

/// A number from 0 to `maximum` as a real. An absent value (nullptr or null) gives nothing when `nullable`;
/// anything that is not an integer or real number, a boolean, a non-finite number or one out of range fails
/// with base::ValueError "invalid_number".
std::optional<double> number(const base::Value* value, double maximum, bool nullable);

/// The lower-case hexadecimal SHA-256 of account, NUL, device_id, NUL, session_id: groups one session's records.
std::string session_key(const base::Value& record);

/// An order key: `occurred_at` with six decimals zero-padded to 20 characters, ":", the rank of `event_type`
/// (start 0, answer 1, score 2, snapshot 3, finish 4), ":", `event_id`. Sorting the keys orders records by time,
/// then rank, then id.
std::string event_order(const base::Value& record);

/// The first `maximum` code points of valid UTF-8 text.
std::string cut_code_points(std::string_view text, std::size_t maximum);

} // namespace zedo::services
