/*
 * Checks the rules for a signed release: the signature over its canonical text, the fields of the
 * record, the file list, the paths and the version numbers. The tests start from the valid record
 * of sample_release(), change one thing and compare the resulting text. message_of() supplies that
 * text, turning a ProgramUpdateError into its message and a call that returns normally into
 * "accepted". One table can therefore hold both refusals and limits that still pass.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/ids.h"
#include "base/text.h"
#include "services/program_update/program_release.h"
#include "support/release_fixture.h"

namespace {

using zedo::base::Map;
using zedo::base::Value;
using zedo::services::ProgramUpdateError;
namespace services = zedo::services;
namespace testing_support = zedo::testing;

// The package is built from the same file list as the record, so the record starts out valid and a
// refusal comes from what the test changed.
Value sample_release()
{
    const testing_support::ReleaseFiles files = {{services::native_release_rules().entry_name, "app"},
                                                 {"plugins/platforms/libqxcb.so", "plugin"}};
    return testing_support::release_record("1.2.58", files, testing_support::build_release_package(files));
}

// Only ProgramUpdateError is turned into text. Any other exception passes through and fails the
// test, so a refusal of the wrong type is noticed.
std::string message_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ProgramUpdateError& error) {
        return error.what();
    }
    return "accepted";
}

std::string verify_message(const Value& envelope)
{
    return message_of([&] { services::verify_envelope(envelope, testing_support::test_release_key().public_key); });
}

TEST(ProgramRelease, SignedEnvelopeVerifiesAndReturnsTheRelease)
{
    Value release = sample_release();
    // Characters beyond ASCII, a line break, quotes, a backslash and a slash: signing and
    // verifying must write all of them the same way, or the signature would not match.
    release.as_map().set("notes", "新版本\n\"quoted\" \\ /");
    const Value verified = services::verify_envelope(testing_support::sign_release(release),
                                                     testing_support::test_release_key().public_key);
    EXPECT_EQ(verified.get("version")->as_text(), "1.2.58");
    EXPECT_EQ(services::canonical_release(Value(Map{{"b", "é/"}, {"a", 1}})), "{\"a\":1,\"b\":\"\\u00e9/\"}");
}

TEST(ProgramRelease, AnyChangeOrMalformedSignatureIsRefused)
{
    Value release = sample_release();
    release.as_map().set("notes", "中");
    const Value good = testing_support::sign_release(release);
    const std::string signature = good.get("signature")->as_text();
    const std::string raw = zedo::base::base64_decode_strict(signature);

    Value changed = good;
    changed.as_map().find("release")->as_map().set("notes", "文");
    // The signature still belongs to the release with the old notes.
    EXPECT_EQ(verify_message(changed), "invalid signature");

    Value short_signature = good;
    // Valid base64, but one byte short once decoded.
    short_signature.as_map().set("signature", zedo::base::base64_encode(raw.substr(1)));
    EXPECT_EQ(verify_message(short_signature), "invalid signature");

    Value modulus_signature = good;
    // The modulus has the right length as a signature, but RSA needs a value below the modulus, so
    // it must be refused.
    modulus_signature.as_map().set("signature",
                                   zedo::base::base64_encode(testing_support::test_release_key().public_key.modulus));
    EXPECT_EQ(verify_message(modulus_signature), "invalid signature");

    Value not_base64 = good;
    // Replacing the first character keeps the length and brings in one that is not in the base64
    // alphabet.
    not_base64.as_map().set("signature", zedo::base::concat("!", std::string_view(signature).substr(1)));
    // rfind with position 0 tests for a prefix: the rest of the message is left open here and in
    // the checks below.
    EXPECT_EQ(verify_message(not_base64).rfind("invalid base64", 0), 0u);

    // Four wrong shapes: not a map, no release, no signature, and a signature that is a number.
    EXPECT_EQ(verify_message(Value::list()).rfind("invalid signature envelope: ", 0), 0u);
    EXPECT_EQ(verify_message(Value(Map{{"signature", signature}})).rfind("invalid signature envelope: ", 0), 0u);
    EXPECT_EQ(verify_message(Value(Map{{"release", release}})).rfind("invalid signature envelope: ", 0), 0u);
    EXPECT_EQ(
        verify_message(Value(Map{{"release", release}, {"signature", 5}})).rfind("invalid signature envelope: ", 0),
        0u);
}

// The envelope is correctly signed with the test key, so the refusal comes from the absent
// built-in key. A build that has one is skipped.
TEST(ProgramRelease, ABuildWithoutAKeyRefusesEveryRelease)
{
    if (services::builtin_release_key()) {
        GTEST_SKIP() << "this build carries a release key";
    }
    const Value envelope = testing_support::sign_release(sample_release());
    EXPECT_EQ(message_of([&] { services::verify_envelope(envelope); }).rfind("invalid signature", 0), 0u);
}

TEST(ProgramRelease, ReleaseRulesInOrder)
{
    struct Case {
        const char* key;
        Value value;
        const char* message;
    };
    // Each row replaces one field of a valid record. The size limit is inclusive: 536870912 bytes
    // pass and 536870913 do not. A boolean is refused where a number belongs, although true could
    // be read as 1, and a hash in capital letters is refused too. The accepted row also shows that
    // validate_release looks at the record alone, since the real package is far smaller.
    const std::vector<Case> cases = {
        {"schema_version", 2, "invalid program manifest"},
        {"schema_version", true, "invalid program manifest"},
        {"version", "1.2", "invalid program version"},
        {"platform", "windows-x64", "wrong program platform"},
        {"archive_url", "/static/program-updates/1.2.57/package.zip", "invalid program archive URL"},
        {"archive_bytes", 0, "invalid program archive size/hash"},
        {"archive_bytes", 536870913, "invalid program archive size/hash"},
        {"archive_bytes", true, "invalid program archive size/hash"},
        {"archive_sha256", std::string(64, 'A'), "invalid program archive size/hash"},
        {"files", Value::list(), "invalid program file list"},
        {"files", "x", "invalid program file list"},
        {"archive_bytes", 536870912, "accepted"},
    };
    for (const Case& c : cases) {
        Value release = sample_release();
        release.as_map().set(c.key, c.value);
        EXPECT_EQ(message_of([&] { services::validate_release(release); }), c.message) << c.key;
    }
}

TEST(ProgramRelease, FileRecordRules)
{
    const std::string entry = services::native_release_rules().entry_name;
    // A shared library of this platform, the kind of file a release consists of.
#ifdef _WIN32
    const std::string so = ".dll";
#else
    const std::string so = ".so";
#endif
    const std::string hash(64, 'a');
    // The size defaults to 1 and the hash is the same for all records, so a test names only what
    // matters to it.
    auto record = [&](const std::string& path, Value bytes = 1) {
        return Value(Map{{"path", path}, {"bytes", bytes}, {"sha256", hash}});
    };
    auto with_files = [&](Value files) {
        Value release = sample_release();
        release.as_map().set("files", std::move(files));
        return message_of([&] { services::validate_release(release); });
    };
    // The folder name is compared with its case, so "PLUGINS" is not the permitted "plugins".
    EXPECT_EQ(with_files(Value::list({record(entry), record("plugins/a" + so), record("PLUGINS/a" + so)})),
              "program release cannot contain subject resources");
    // Duplicates are found without regard to case, since "a" and "A" would be one file on a file
    // system that ignores case.
    EXPECT_EQ(with_files(Value::list({record(entry), record("plugins/a" + so), record("plugins/A" + so)})),
              "duplicate program file");
    EXPECT_EQ(with_files(Value::list({record(entry, -1)})), "invalid program file record");
    EXPECT_EQ(with_files(Value::list({record(entry, false)})), "invalid program file record");
    EXPECT_EQ(with_files(Value::list({record("libz" + so)})), "missing program entry or excessive release size");
    // The entry is present here, so the refusal comes from the sum: 536870912 + 1 is one byte over
    // the limit.
    EXPECT_EQ(with_files(Value::list({record(entry, 536870912), record("libz" + so)})),
              "missing program entry or excessive release size");
    Value many = Value::list({record(entry)});
    // The loop adds 4999 records to the entry, which makes 5000, the largest list accepted. One
    // more is refused.
    for (int i = 1; i < 5000; ++i)
        many.append(record("plugins/f" + std::to_string(i) + so));
    EXPECT_EQ(with_files(many), "accepted");
    many.append(record("plugins/extra" + so));
    EXPECT_EQ(with_files(many), "invalid program file list");
}

TEST(ProgramRelease, PathRuleOfBothPlatforms)
{
    struct Case {
        const char* path;
        const char* windows;
        const char* linux_;
    };
    const char* unsafe = "unsafe program path";
    const char* data = "program release cannot contain subject data";
    const char* resources = "program release cannot contain subject resources";
    // Both rule sets run on every platform. Unsafe forms are refused by both: parent folders,
    // reserved device names, a trailing blank or dot, backslashes, drive letters and empty parts.
    // A shared library on Linux may carry numbers after ".so", so ".so.6.4.2" passes and ".so.x"
    // does not.
    const std::vector<Case> cases = {
        {"KARVOZEDOAPP.EXE", "accepted", data},
        {"KarvoZEDOApp", data, "accepted"},
        {"Qt6Core.dll", "accepted", data},
        {"libQt6Core.so.6.4.2", data, "accepted"},
        {"libQt6Core.so.x", data, data},
        {"plugins/platforms/qwindows.dll", "accepted", "accepted"},
        {"tools/x.dll", resources, resources},
        {"Plugins/x.dll", resources, resources},
        {"plugins/../x.dll", unsafe, unsafe},
        {"a.json", data, data},
        {"nul.txt", unsafe, unsafe},
        {"plugins/COM1", unsafe, unsafe},
        {"a.dll ", unsafe, unsafe},
        {"a.dll.", unsafe, unsafe},
        {"plugins\\a.dll", unsafe, unsafe},
        {"c:a.dll", unsafe, unsafe},
        {"plugins//a.dll", unsafe, unsafe},
        {"", unsafe, unsafe},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(message_of([&] { services::core_path(c.path, services::windows_release_rules()); }), c.windows)
            << c.path;
        EXPECT_EQ(message_of([&] { services::core_path(c.path, services::linux_release_rules()); }), c.linux_)
            << c.path;
    }
}

TEST(ProgramRelease, VersionsCompareAsIntegerTriples)
{
    // As text "1.10.0" would sort before "1.9.9"; as numbers 10 is greater than 9. An equal
    // version is not newer.
    EXPECT_TRUE(services::version_newer("1.10.0", "1.9.9"));
    EXPECT_FALSE(services::version_newer("1.2.57", "1.2.57"));
    EXPECT_EQ(services::version_tuple("0.0.12"), (std::array<unsigned long long, 3>{0, 0, 12}));
    // Blanks around the version, a sign and a digit from outside ASCII, as in the last entry, are
    // refused as well as a wrong number of parts.
    for (const char* bad : {"1.2", "1.2.3.4", "a.b.c", "1..2", " 1.2.3", "1.2.3 ", "", "1.2.-3", "١.2.3"}) {
        EXPECT_EQ(message_of([&] { services::version_tuple(bad); }), "invalid program version") << bad;
    }
}

} // namespace
