#pragma once

// The reply envelope of the device and content API (paths under "/app/") and the validated forms of the two
// replies that drive the local catalogue cache: the manifest and one page of changes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

namespace zedo::services::sync {

/// A reply or argument that breaks the API contract. `code` is "invalid_contract", "invalid_envelope",
/// "invalid_manifest" or "invalid_changes"; the message is internal (it reaches only the sync result).
class ContractError : public base::ValueError {
public:
    ContractError(std::string code, const std::string& message) : ValueError(message), m_code(std::move(code)) {}
    const std::string& code() const { return m_code; }

private:
    std::string m_code;
};

/// An envelope with a non-zero code: `api_code`, the envelope's message ("API request failed" when empty) and
/// its `data`.
class ApiResponseError : public base::ValueError {
public:
    ApiResponseError(std::int64_t api_code, const std::string& message, base::Value data)
        : ValueError(message), m_api_code(api_code), m_data(std::move(data)) {}
    std::int64_t api_code() const { return m_api_code; }
    const base::Value& data() const { return m_data; }

private:
    std::int64_t m_api_code;
    base::Value m_data;
};

/// The service's manifest: where its change log stands and which snapshot stands for it.
struct Manifest {
    std::int64_t catalog_version = 0;
    std::int64_t latest_cursor = 0;
    std::int64_t snapshot_version = 1;
    std::string snapshot_sha256; ///< 64 lower-case hexadecimal digits
    std::int64_t snapshot_bytes = 1;
    std::string minimum_client_version;
    std::string server_time;
};

/// One validated page of changes. Each item is a map whose six contract fields are normalised (cursor and
/// revision integers, the rest text, payload a map); other keys are kept as sent.
struct Changes {
    std::vector<base::Value> items;
    std::int64_t next_cursor = 0;
    bool has_more = false;
    std::string server_time;
};

/// The integer of a contract field: an int, a text holding one (surrounding white space allowed) or a real
/// number cut to its integer part. Nothing for a boolean, any other kind, or a value outside 64 bits.
std::optional<std::int64_t> contract_integer(const base::Value& value);

/// The envelope's `data`. Throws ContractError "invalid_envelope" for a value that is not a map with a `code`
/// convertible to an integer, or a success without `data`; ApiResponseError for a non-zero code.
base::Value unwrap_api_envelope(const base::Value& value);

/// The manifest of `value`, or ContractError "invalid_manifest" naming the first field that fails.
Manifest validate_manifest(const base::Value& value);

/// The change page of `value`, requested after `after_cursor` with at most `max_items` items: cursors strictly
/// increasing from `after_cursor`, known entity types and operations, and a `next_cursor` that does not move
/// backwards. Throws ContractError.
Changes validate_changes(const base::Value& value, const base::Value& after_cursor, const base::Value& max_items);

} // namespace zedo::services::sync
