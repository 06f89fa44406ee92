#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The bank of the MS Word operation questions (subject 15, level 1): 28 documents edited in Microsoft Word,
// each worth 2500 units (hundredths of a point), with the results that the reference scoring captured for
// every untouched snapshot.
namespace zedo::subjects {

/// The number of questions a shipped MS Word bank holds.
inline constexpr int MS_WORD_EXPECTED_QUESTION_COUNT = 28;
/// What one MS Word question is worth, in hundredths of a point.
inline constexpr std::int64_t MS_WORD_QUESTION_UNITS = 2500;

/// `ms_word_bank.json` in the default content root (`KARVO_ZEDO_CONTENT_ROOT` when set and not blank, else the
/// application folder).
std::filesystem::path ms_word_bank_path();

/// Reads the bank (default ms_word_bank_path()) as UTF-8 JSON and validates it with the file's own folder as
/// asset root; returns the question records as read. With `verify_hashes` false the declared digests are
/// still checked for their length but not compared with the files.
base::Value load_ms_word_bank(const std::optional<std::filesystem::path>& path = std::nullopt,
                              int expected_count = MS_WORD_EXPECTED_QUESTION_COUNT, bool verify_hashes = true);

/// Validates the subject, the question count, identifiers, candidate documents, unit sums, snapshots and the
/// captured reference data of every record; with an asset root also the size (and, when `verify_hashes`, the
/// SHA-256) of every declared file. Returns the `questions` list; raises ValueError at the first fault
/// (KeyError for a question without both captured totals).
base::Value validate_ms_word_bank(const base::Value& bank,
                                  const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                                  int expected_count = MS_WORD_EXPECTED_QUESTION_COUNT, bool verify_hashes = true);

/// The documents a question accepts, in the "/" form of bank paths: `candidate_documents` when it is a
/// non-empty list, else the primary `candidate_document` alone. Raises ValueError for a path that is missing
/// or climbs out ("relative resource path is required", "relative resource path cannot escape the
/// application root").
std::vector<std::string> ms_word_candidate_documents(const base::Value& question);

/// The value read as a whole number the way int() of the bank tools reads it: integers as they are, flags as
/// 1 and 0, finite floats and decimals truncated toward zero, texts of an optionally signed integer; nothing
/// for anything else or a number beyond 64 bits.
std::optional<std::int64_t> ms_word_integer(const base::Value* value);

} // namespace zedo::subjects
