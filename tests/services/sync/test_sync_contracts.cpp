/*
 * Feeds good and bad input to the validators for integers, response envelopes, manifests and
 * change pages, and checks what they return or how they refuse. The builders make a value that
 * passes, and most failure rows spoil one part of it, so the expected message shows which check
 * stopped it. contract_failure turns a refusal into a code and message pair, which lets the tables
 * list input and outcome side by side. Successful results are compared field by field or as
 * canonical JSON.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/text.h"
#include "services/sync/sync_contracts.h"

namespace zedo::services::sync {
namespace {

using base::Value;

// Parsing real JSON text keeps the difference between 9.9, "9.9" and true, on which the integer
// rules depend.
Value json(const char* text)
{
    return base::json::parse(text);
}

// The code and message of the ContractError that `call` raises ("none" when it raises nothing).
template <typename Call> std::pair<std::string, std::string> contract_failure(Call call)
{
    try {
        // Only ContractError is caught here. Any other exception leaves the helper, and GoogleTest
        // reports it as a failure of the running test.
        call();
    } catch (const ContractError& error) {
        return {error.code(), error.what()};
    }
    return {"none", ""};
}

// 64 hexadecimal digits, the first six letters in upper case, so that the manifest test can see
// the digest come back in lower case.
constexpr const char* kDigest = "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789";

// Starts from a manifest that passes and then replaces the one field named by `key`. A null key
// leaves it whole and ignores `value`.
Value manifest_with(const char* key, Value value)
{
    // The fields deliberately need conversion: a cursor sent as text, a size with a fraction and a
    // version padded with spaces.
    Value manifest = json(R"({"catalog_version": 3, "latest_cursor": "12", "snapshot_version": 2,
        "snapshot_bytes": 9.7, "minimum_client_version": " 1.0.0 ", "server_time": "t"})");
    manifest.as_map().set("snapshot_sha256", kDigest);
    if (key != nullptr) manifest.as_map().set(key, std::move(value));
    return manifest;
}

TEST(SyncContracts, IntegersAcceptTextAndCutRealsButNeverBooleans)
{
    // Text is trimmed and must then be a whole number, so " 42 " gives 42 but "1.5" gives nothing.
    // A JSON real is cut towards zero instead: 9.9 becomes 9 and -0.5 becomes 0. The last two rows
    // lie beyond the 64-bit range and must give no value rather than a wrapped one.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"7", 7}, {"\" 42 \"", 42}, {"\"-3\"", -3}, {"9.9", 9}, {"-0.5", 0}, {"true", std::nullopt},
        {"\"abc\"", std::nullopt}, {"\"1.5\"", std::nullopt}, {"null", std::nullopt}, {"[1]", std::nullopt},
        {"1e300", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(contract_integer(json(text)), expected) << text;
    }
}

TEST(SyncContracts, EnvelopeUnwrapsDataOrFailsInOrder)
{
    EXPECT_EQ(base::json::dumps_canonical(unwrap_api_envelope(json(R"({"code": "0", "data": {"a": 1}})"))), R"({"a":1})");
    // A `data` key holding null is a valid answer and differs from an absent key, which the last
    // failure row refuses.
    EXPECT_TRUE(unwrap_api_envelope(json(R"({"code": 0, "data": null})")).is_null());
    const std::pair<const char*, const char*> failures[] = {
        {"[]", "API response envelope is invalid"},
        {R"({"data": 1})", "API response envelope is invalid"},
        {R"({"code": "abc", "data": 1})", "API response code is invalid"},
        {R"({"code": true, "data": 1})", "API response code is invalid"},
        {R"({"code": 0})", "API response data is missing"},
    };
    for (const auto& [text, message] : failures) {
        const auto [code, what] = contract_failure([&] { unwrap_api_envelope(json(text)); });
        EXPECT_EQ(code, "invalid_envelope") << text;
        EXPECT_EQ(what, message) << text;
    }
    // Caught by hand because the API's own code and data are read from ApiResponseError, which
    // contract_failure would reduce to two strings. The empty message in the reply is replaced by
    // a default text.
    try {
        unwrap_api_envelope(json(R"({"code": 3, "message": "", "data": {"x": 1}})"));
        FAIL() << "a non-zero code must fail";
    } catch (const ApiResponseError& error) {
        EXPECT_EQ(error.api_code(), 3);
        EXPECT_STREQ(error.what(), "API request failed");
        EXPECT_EQ(base::json::dumps_canonical(error.data()), R"({"x":1})");
    }
}

TEST(SyncContracts, ManifestFieldsAreValidatedInOrder)
{
    // With no field replaced, the conversions show: "12" becomes 12, 9.7 becomes 9, and the
    // version loses its spaces.
    const Manifest manifest = validate_manifest(manifest_with(nullptr, Value()));
    EXPECT_EQ(manifest.latest_cursor, 12);
    EXPECT_EQ(manifest.snapshot_bytes, 9);
    EXPECT_EQ(manifest.snapshot_sha256, base::to_lower(kDigest));
    EXPECT_EQ(manifest.minimum_client_version, "1.0.0");
    // The digest is spoiled in two ways: 63 characters is one too short, and 64 times 'g' has the
    // right length but no hexadecimal digits. A server_time of blanks counts as missing.
    const std::tuple<const char*, Value, const char*> failures[] = {
        {"snapshot_version", Value(0), "snapshot_version is out of range"},
        {"latest_cursor", Value(-1), "latest_cursor is out of range"},
        {"catalog_version", Value(true), "catalog_version must be an integer"},
        {"snapshot_bytes", Value(0), "snapshot_bytes is out of range"},
        {"snapshot_sha256", Value(std::string(63, 'a')), "snapshot_sha256 is invalid"},
        {"snapshot_sha256", Value(std::string(64, 'g')), "snapshot_sha256 is invalid"},
        {"server_time", Value("  "), "manifest fields are missing"},
    };
    for (const auto& [key, value, message] : failures) {
        const auto [code, what] = contract_failure([&] { validate_manifest(manifest_with(key, value)); });
        EXPECT_EQ(code, "invalid_manifest") << key;
        EXPECT_EQ(what, message) << key;
    }
    EXPECT_EQ(contract_failure([] { validate_manifest(Value::list()); }).second, "manifest must be an object");
}

// entity_id is a number and revision is text, the reverse of what a normalised item holds, and
// `extra` is a key that validation does not know.
Value item(int cursor, const char* type = "topic", const char* operation = "upsert")
{
    return Value(base::Map{{"cursor", cursor}, {"entity_type", type}, {"entity_id", 7}, {"operation", operation},
                           {"revision", "2"}, {"payload", Value(base::Map{})}, {"extra", "kept"}});
}

// has_more defaults to the integer 1, so pages built without it also show that a number is
// accepted as the flag.
Value page(Value::Items items, Value next_cursor, Value has_more = Value(1))
{
    return Value(base::Map{{"items", Value::list(std::move(items))}, {"next_cursor", std::move(next_cursor)},
                           {"has_more", std::move(has_more)}});
}

TEST(SyncContracts, ChangePagesAreNormalisedAndKeepUnknownKeys)
{
    // Two items meet the limit of 2 exactly, and next_cursor 9 may lie beyond the last item's
    // cursor 6.
    const Changes changes = validate_changes(page({item(5), item(6, "class", "delete")}, Value(9)), Value(4), Value(2));
    ASSERT_EQ(changes.items.size(), 2u);
    EXPECT_EQ(base::json::dumps_canonical(changes.items[0]),
              R"({"cursor":5,"entity_id":"7","entity_type":"topic","extra":"kept","operation":"upsert","payload":{},"revision":2})");
    EXPECT_TRUE(changes.has_more);
    EXPECT_EQ(changes.server_time, "");
    // An empty page that stays at cursor 4 is valid, since 4 to 4 does not move backwards.
    const Changes empty = validate_changes(page({}, Value(4), Value(0)), Value(4), Value(1));
    EXPECT_TRUE(empty.items.empty());
    EXPECT_FALSE(empty.has_more);
}

TEST(SyncContracts, ChangePagesThatBreakTheContractFail)
{
    Value no_payload = item(5);
    no_payload.as_map().set("payload", Value::list());
    Value boolean_cursor = item(5);
    // A boolean taken as a number would be 1 and pass as a cursor after 0, so it has to be refused
    // by type.
    boolean_cursor.as_map().set("cursor", true);
    Value boolean_revision = item(5);
    boolean_revision.as_map().set("revision", true);
    // Each row holds the page, after_cursor, max_items and the expected code and message. Item
    // cursors must grow strictly, starting from after_cursor: 3 then 3 fails, and so does 3 after
    // 3. next_cursor may be behind neither the last item (3 after an item at 4) nor after_cursor
    // (1 after 2). Bad arguments and non-integers carry invalid_contract, and faults of the page
    // itself carry invalid_changes.
    const std::tuple<Value, Value, Value, const char*, const char*> cases[] = {
        {Value(base::Map{{"items", 1}}), Value(0), Value(5), "invalid_changes", "changes payload is invalid"},
        {page({}, Value(0)), Value(-1), Value(5), "invalid_contract", "after_cursor is out of range"},
        {page({}, Value(0)), Value(0), Value(0), "invalid_contract", "max_items is out of range"},
        {page({item(1), item(2)}, Value(2)), Value(0), Value(1), "invalid_changes", "changes payload exceeds the requested limit"},
        {page({Value(3)}, Value(3)), Value(0), Value(5), "invalid_changes", "change item is invalid"},
        {page({item(3), item(3)}, Value(3)), Value(0), Value(5), "invalid_changes", "change cursors are not monotonic"},
        {page({item(3)}, Value(3)), Value(3), Value(5), "invalid_changes", "change cursors are not monotonic"},
        {page({boolean_cursor}, Value(3)), Value(0), Value(5), "invalid_contract", "cursor must be an integer"},
        {page({boolean_revision}, Value(5)), Value(0), Value(5), "invalid_contract", "revision must be an integer"},
        {page({item(3, "chapter")}, Value(3)), Value(0), Value(5), "invalid_changes", "change operation is not supported"},
        {page({item(3, "topic", "merge")}, Value(3)), Value(0), Value(5), "invalid_changes", "change operation is not supported"},
        {page({no_payload}, Value(5)), Value(0), Value(5), "invalid_changes", "change identity or payload is invalid"},
        {page({item(3), item(4)}, Value(3)), Value(0), Value(5), "invalid_changes", "next_cursor moves backwards"},
        {page({}, Value(1)), Value(2), Value(5), "invalid_changes", "next_cursor moves backwards"},
    };
    for (const auto& [value, after, limit, code, message] : cases) {
        const auto failure = contract_failure([&] { validate_changes(value, after, limit); });
        EXPECT_EQ(failure.first, code) << message;
        EXPECT_EQ(failure.second, message);
    }
}

} // namespace
} // namespace zedo::services::sync
