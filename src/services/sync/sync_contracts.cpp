/*
 * Turns loosely typed reply values of the sync API into checked structures, and throws as soon as
 * one breaks the contract. unwrap_api_envelope takes the data out of a reply, while
 * validate_manifest and validate_changes check the two kinds of data that steer a pass. Their
 * integers all go through contract_integer, so a number sent as text or as a real is accepted
 * alike everywhere. Within a page of changes each accepted cursor becomes the lower bound of the
 * next item. Nothing is remembered between calls, so the caller has to pass the cursor and limit
 * it asked with.
 */
#include "services/sync/sync_contracts.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "base/text.h"

namespace zedo::services::sync {
namespace {

using base::Value;

[[noreturn]] void fail(const char* code, const std::string& message)
{
    throw ContractError(code, message);
}

// The integer of a field that must be at least `minimum`; ContractError `code` with "<name> must be an
// integer" or "<name> is out of range" otherwise.
std::int64_t bounded_integer(const Value* value, const std::string& name, std::int64_t minimum, const char* code)
{
    // A missing field and one that cannot be converted both end up as an empty optional, so they
    // share one message.
    const std::optional<std::int64_t> number = value != nullptr ? contract_integer(*value) : std::nullopt;
    if (!number) {
        fail(code, name + " must be an integer");
    }
    if (*number < minimum) {
        fail(code, name + " is out of range");
    }
    return *number;
}

// A text field with surrounding white space removed; empty when missing or not text.
std::string trimmed_text(const Value* value)
{
    return value != nullptr && value->is_text() ? base::strip(value->as_text()) : std::string();
}

bool is_hex_digest(const std::string& text)
{
    // The length test comes first, so text[0] exists when it is read. Letter case is left alone
    // here; validate_manifest lowers the digest before asking.
    return text.size() == 64 && base::hex_digit_value(text[0]) >= 0 &&
           std::all_of(text.begin(), text.end(), [](char c) { return base::hex_digit_value(c) >= 0; });
}

// The text of an identity field as the service may send it: text as it stands, an integer written out; any
// other kind counts as missing.
std::string identity_text(const Value* value)
{
    if (value != nullptr && value->is_text()) {
        return value->as_text();
    }
    return value != nullptr && value->is_int() ? value->as_int().get_str() : std::string();
}

// One change item validated against the cursor before it; returns the normalised copy.
Value validate_item(const Value& item, std::int64_t previous_cursor)
{
    if (!item.is_map()) {
        fail("invalid_changes", "change item is invalid");
    }
    // A cursor that is no integer or is below 1 reports "invalid_contract", whereas one that is
    // merely out of order reports "invalid_changes".
    const std::int64_t cursor = bounded_integer(item.get("cursor"), "cursor", 1, "invalid_contract");
    // Equality is refused too, so a repeated cursor fails. After cursor 7, another 7 is an error,
    // while 8 or 12 passes because gaps are allowed.
    if (cursor <= previous_cursor) {
        fail("invalid_changes", "change cursors are not monotonic");
    }
    const std::int64_t revision = bounded_integer(item.get("revision"), "revision", 1, "invalid_contract");
    const std::string entity_type = identity_text(item.get("entity_type"));
    const std::string operation = identity_text(item.get("operation"));
    const bool known_type = entity_type == "subject" || entity_type == "class" || entity_type == "topic";
    if (!known_type || (operation != "upsert" && operation != "delete")) {
        fail("invalid_changes", "change operation is not supported");
    }
    const std::string entity_id = identity_text(item.get("entity_id"));
    const Value* payload = item.get("payload");
    // The payload must be a map even for a "delete". An integer id such as 42 has become the text
    // "42" by now, so only a missing, empty or wrongly typed id is refused.
    if (entity_id.empty() || payload == nullptr || !payload->is_map()) {
        fail("invalid_changes", "change identity or payload is invalid");
    }
    // Working on a copy keeps keys this code does not know. Overwriting the checked fields turns a
    // cursor sent as "12" into the integer 12, which lets validate_changes read it back without
    // converting again.
    Value normalised = item;
    base::Map& fields = normalised.as_map();
    fields.set("cursor", cursor);
    fields.set("entity_type", entity_type);
    fields.set("entity_id", entity_id);
    fields.set("operation", operation);
    fields.set("revision", revision);
    return normalised;
}

} // namespace

std::optional<std::int64_t> contract_integer(const Value& value)
{
    if (value.is_int()) {
        return value.small_int();
    }
    if (value.is_float()) {
        // Cuts towards zero: 3.9 gives 3 and -3.9 gives -3.
        const double number = std::trunc(value.as_float());
        // Converting a double outside the 64-bit range is undefined behaviour in C++, so the limit
        // sits a little below 2^63, about 9.223e18. NaN and the infinities are dropped by the same
        // test.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_text()) {
        // Text that does not parse falls through to the empty result instead of throwing, so that
        // callers can raise their own error with their own code and field name.
        try {
            const base::Integer number = base::parse_int(value.as_text());
            if (number.fits_slong_p()) {
                return static_cast<std::int64_t>(number.get_si());
            }
        } catch (const base::ValueError&) {
        }
    }
    return std::nullopt;
}

Value unwrap_api_envelope(const Value& value)
{
    const Value* code = value.is_map() ? value.get("code") : nullptr;
    if (code == nullptr) {
        fail("invalid_envelope", "API response envelope is invalid");
    }
    // The conversion means that a code sent as the text "0" counts as success just like the
    // integer 0.
    const std::optional<std::int64_t> number = contract_integer(*code);
    if (!number) {
        fail("invalid_envelope", "API response code is invalid");
    }
    const Value* data = value.get("data");
    // The code is judged before `data` is required, so a refusal without data still surfaces as
    // ApiResponseError, carrying a default Value, and not as a broken envelope.
    if (*number != 0) {
        const std::string message = trimmed_text(value.get("message"));
        throw ApiResponseError(*number, message.empty() ? "API request failed" : message,
                               data != nullptr ? *data : Value());
    }
    if (data == nullptr) {
        fail("invalid_envelope", "API response data is missing");
    }
    return *data;
}

Manifest validate_manifest(const Value& value)
{
    constexpr const char* kCode = "invalid_manifest";
    if (!value.is_map()) {
        fail(kCode, "manifest must be an object");
    }
    Manifest manifest;
    manifest.catalog_version = bounded_integer(value.get("catalog_version"), "catalog_version", 0, kCode);
    manifest.latest_cursor = bounded_integer(value.get("latest_cursor"), "latest_cursor", 0, kCode);
    // Snapshot version and size start at 1, while the catalogue version and latest cursor may be
    // 0. replace_from_snapshot relies on this lower bound to detect a snapshot without a version.
    manifest.snapshot_version = bounded_integer(value.get("snapshot_version"), "snapshot_version", 1, kCode);
    const Value* digest = value.get("snapshot_sha256");
    // Digests are later compared as plain strings, where a difference in letter case would look
    // like different content.
    manifest.snapshot_sha256 = digest != nullptr && digest->is_text() ? base::to_lower(digest->as_text()) : "";
    if (!is_hex_digest(manifest.snapshot_sha256)) {
        fail(kCode, "snapshot_sha256 is invalid");
    }
    manifest.snapshot_bytes = bounded_integer(value.get("snapshot_bytes"), "snapshot_bytes", 1, kCode);
    manifest.minimum_client_version = trimmed_text(value.get("minimum_client_version"));
    manifest.server_time = trimmed_text(value.get("server_time"));
    if (manifest.minimum_client_version.empty() || manifest.server_time.empty()) {
        fail(kCode, "manifest fields are missing");
    }
    return manifest;
}

Changes validate_changes(const Value& value, const Value& after_cursor, const Value& max_items)
{
    const Value* items = value.is_map() ? value.get("items") : nullptr;
    if (items == nullptr || !items->is_list()) {
        fail("invalid_changes", "changes payload is invalid");
    }
    // The caller's own arguments are checked like reply fields. A limit of at least 1 also keeps
    // the cast to size_t below from turning a negative number into a huge one.
    const std::int64_t after = bounded_integer(&after_cursor, "after_cursor", 0, "invalid_contract");
    const std::int64_t limit = bounded_integer(&max_items, "max_items", 1, "invalid_contract");
    if (items->items().size() > static_cast<std::size_t>(limit)) {
        fail("invalid_changes", "changes payload exceeds the requested limit");
    }
    Changes changes;
    // Runs along the page as the highest cursor seen. With after_cursor 10 and items 11 and 14 it
    // ends at 14, so next_cursor must be 14 or more; with no items it stays 10, and a next_cursor
    // of 10 passes here.
    std::int64_t previous = after;
    for (const Value& item : items->items()) {
        changes.items.push_back(validate_item(item, previous));
        previous = changes.items.back().get("cursor")->as_int64();
    }
    changes.next_cursor = bounded_integer(value.get("next_cursor"), "next_cursor", 0, "invalid_contract");
    if (changes.next_cursor < previous) {
        fail("invalid_changes", "next_cursor moves backwards");
    }
    const Value* has_more = value.get("has_more");
    // A missing flag means no further page, which ends the loop in SyncService::pull_changes.
    changes.has_more = has_more != nullptr && base::truthy(*has_more);
    const Value* server_time = value.get("server_time");
    changes.server_time = server_time != nullptr && server_time->is_text() ? server_time->as_text() : "";
    return changes;
}

} // namespace zedo::services::sync
