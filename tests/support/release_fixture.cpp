/*
 * Builds signed releases in steps: file contents are zipped, a record takes sizes and hashes from
 * those contents and from the finished archive, and the record's canonical form is signed.
 * make_signed_release runs the steps in that order, since the record needs the final package bytes
 * and the signature needs the final record.
 */
#include "support/release_fixture.h"

#include <fstream>

#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "release_signing.h"
#include "support/zip_builder.h"

namespace zedo::testing {

const ReleaseSigningKey& test_release_key()
{
    // A function-local static is initialised on the first call only, so the costly key generation
    // happens once and every later signature matches the same public half.
    static const ReleaseSigningKey key = [] {
        const std::string pem = dev_server::generate_release_key_pem(3072);
        return ReleaseSigningKey{pem, services::release_key_from_hex(dev_server::release_key_modulus_hex(pem))};
    }();
    return key;
}

std::string read_binary(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string build_release_package(const ReleaseFiles& files)
{
    ZipBuilder builder;
    // The map iterates in name order, so members are added in the same order in which
    // release_record lists them.
    for (const auto& [name, content] : files) {
        builder.file(name, content);
    }
    return builder.build();
}

base::Value release_record(const std::string& version, const ReleaseFiles& files, const std::string& package)
{
    base::Value records = base::Value::list();
    for (const auto& [name, content] : files) {
        records.append(base::Value(base::Map{{"path", name},
                                             {"bytes", base::Value(static_cast<long long>(content.size()))},
                                             {"sha256", base::sha256_hex(content)}}));
    }
    // For version "1.2.0" the archive address is UPDATE_PATH followed by "1.2.0/package.zip".
    return base::Value(base::Map{
        {"schema_version", 1},
        {"version", version},
        {"platform", services::native_release_rules().platform},
        {"archive_url", std::string(services::UPDATE_PATH) + version + "/package.zip"},
        {"archive_bytes", base::Value(static_cast<long long>(package.size()))},
        {"archive_sha256", base::sha256_hex(package)},
        {"files", records},
    });
}

base::Value sign_release(const base::Value& release, const ReleaseSigningKey& key)
{
    const std::string signature = dev_server::sign_release_bytes(key.private_pem, services::canonical_release(release));
    // The raw signature is binary, so it is base64 encoded to fit a text value.
    return base::Value(base::Map{{"release", release}, {"signature", base::base64_encode(signature)}});
}

base::Value make_signed_release(const std::string& version, const ReleaseFiles& files,
                                const std::filesystem::path& package_path)
{
    const std::string package = build_release_package(files);
    std::filesystem::create_directories(package_path.parent_path());
    // Binary mode keeps Windows from translating newlines, which would break the recorded size and
    // hash. The temporary stream closes at the end of the statement.
    std::ofstream(package_path, std::ios::binary) << package;
    return sign_release(release_record(version, files, package));
}

} // namespace zedo::testing
