#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <string>

#include "base/value.h"

// The SQL side of the attempt store: connections, the schema and its migration, and the decoding of rows.
namespace zedo::mock_exam::detail {

using base::Value;

/// Opens its own connection to the database file, waiting up to 5 s on a lock held by another connection.
SQLite::Database open_attempt_database(const std::filesystem::path& path);

/// Creates the tables and index when missing and adds the newer columns of `mock_exam_attempts`.
void ensure_attempt_schema(SQLite::Database& db);

/// The columns every attempt query selects, in the order `decode_attempt` reads them.
extern const char* const ATTEMPT_COLUMNS;

/// The attempt record of the current row of a statement that selected ATTEMPT_COLUMNS. Throws
/// AttemptDataError for a corrupt JSON column or question list.
Value decode_attempt(const SQLite::Statement& row);

/// JSON text as the store writes it: insertion order, non-ASCII characters as themselves.
std::string store_json(const Value& value);

/// Binds one value (text, int, float, bool as 0/1 or null) to a numbered parameter.
void bind_value(SQLite::Statement& statement, int index, const Value& value);

} // namespace zedo::mock_exam::detail
