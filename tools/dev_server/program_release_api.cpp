// The program release endpoints under /static/program-updates/: `latest.json`, the signed envelope of the
// newest version package in the release folder, and `<version>/package.zip`, the packages themselves.
//
// The release folder (--program-releases DIR) holds `release_key.pem` (the RSA signing key) and one folder per
// version named N.N.N with its `package.zip`. The release record is built from the package (its size, SHA-256
// and one file record per member) and signed on every request. An optional `release.json` in a version folder
// replaces members of the record before signing, and its `extra_files` are appended to the file list, so that
// tests can publish validly signed releases that do not match their package.

#include <httplib.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "base/hash.h"
#include "base/ids.h"
#include "base/json.h"
#include "base/paths.h"
#include "endpoint_family.h"
#include "formats/zip_reader.h"
#include "http_json.h"
#include "release_signing.h"
#include "services/program_update/program_release.h"

namespace zedo::dev_server {
namespace {

namespace fs = std::filesystem;
constexpr const char* kUpdatePath = "/static/program-updates/";

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in) {
        throw std::runtime_error("cannot read " + base::path_utf8(path));
    }
    return out.str();
}

bool is_version(const std::string& name)
{
    int dots = 0;
    bool digit = false;
    for (char c : name) {
        if (c == '.') {
            if (!digit)
                return false;
            ++dots;
            digit = false;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return dots == 2 && digit;
}

std::array<unsigned long, 3> version_parts(const std::string& version)
{
    std::array<unsigned long, 3> parts{};
    std::istringstream in(version);
    char dot = 0;
    in >> parts[0] >> dot >> parts[1] >> dot >> parts[2];
    return parts;
}

std::optional<std::string> newest_version(const fs::path& folder)
{
    std::optional<std::string> newest;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = base::path_utf8(entry.path().filename());
        if (is_version(name) && fs::is_regular_file(entry.path() / "package.zip") &&
            (!newest || version_parts(name) > version_parts(*newest))) {
            newest = name;
        }
    }
    return newest;
}

base::Value file_records(const fs::path& package)
{
    formats::ZipOptions options;
    options.limits.max_members = 5001;
    const formats::ZipArchive archive = formats::ZipArchive::open(package, options);
    base::Value files = base::Value::list();
    for (const formats::ZipMember& member : archive.members()) {
        base::Map record;
        record.set("path", member.name);
        record.set("bytes", base::Value(static_cast<long long>(member.uncompressed_size)));
        record.set("sha256", base::sha256_hex(archive.read_all(member)));
        files.append(base::Value(std::move(record)));
    }
    return files;
}

base::Value release_record(const fs::path& folder, const std::string& version)
{
    const fs::path package = folder / base::utf8_path(version) / "package.zip";
    const std::string bytes = read_file(package);
    base::Map release;
    release.set("schema_version", 1);
    release.set("version", version);
    // The platform of this build, so that the program update of the same build accepts the release.
    release.set("platform", services::native_release_rules().platform);
    release.set("archive_url", std::string(kUpdatePath) + version + "/package.zip");
    release.set("archive_bytes", base::Value(static_cast<long long>(bytes.size())));
    release.set("archive_sha256", base::sha256_hex(bytes));
    release.set("files", file_records(package));
    const fs::path overrides = folder / base::utf8_path(version) / "release.json";
    if (fs::exists(overrides)) {
        const base::Value changes = base::json::parse(read_file(overrides));
        for (const base::MapEntry& entry : changes.as_map()) {
            if (entry.key.is_text() && entry.key.as_text() == "extra_files") {
                for (const base::Value& extra : entry.value.items())
                    release.find("files")->append(extra);
            } else {
                release.set(entry.key, entry.value);
            }
        }
    }
    return base::Value(std::move(release));
}

void serve_latest(const ServerContext& ctx, httplib::Response& res)
{
    const std::optional<std::string> version =
        ctx.program_releases.empty() ? std::nullopt : newest_version(ctx.program_releases);
    if (!version) {
        return send_error(res, 404, "not_found", "请求的资源不存在");
    }
    const base::Value release = release_record(ctx.program_releases, *version);
    const std::string key = read_file(ctx.program_releases / "release_key.pem");
    base::Map envelope;
    envelope.set("release", release);
    envelope.set("signature", base::base64_encode(sign_release_bytes(key, base::json::dumps_canonical_ascii(release))));
    res.set_content(base::json::dumps_atomic_json(base::Value(std::move(envelope))), kJsonType);
}

void serve_package(const ServerContext& ctx, const httplib::Request& req, httplib::Response& res)
{
    const std::string version = req.matches[1];
    const fs::path package = ctx.program_releases / base::utf8_path(version) / "package.zip";
    if (ctx.program_releases.empty() || !is_version(version) || !fs::is_regular_file(package)) {
        return send_error(res, 404, "not_found", "请求的资源不存在");
    }
    res.set_content(read_file(package), "application/zip");
}

void install_program_releases(httplib::Server& server, ServerContext& ctx)
{
    server.Get(std::string(kUpdatePath) + "latest.json",
               [&ctx](const httplib::Request&, httplib::Response& res) { serve_latest(ctx, res); });
    server.Get(std::string(kUpdatePath) + R"(([0-9.]+)/package\.zip)",
               [&ctx](const httplib::Request& req, httplib::Response& res) { serve_package(ctx, req, res); });
}

const FamilyRegistration registration("program_releases", install_program_releases);

} // namespace
} // namespace zedo::dev_server
