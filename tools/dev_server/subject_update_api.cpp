// The subject release endpoints: for every subject of the content folder's release map a release (manifest and
// ZIP archive) is built at start. Bearer tokens are required; switches under /_dev/subject_updates publish or
// withdraw a subject, raise its version, and make the archive lie about its digest, arrive cut short or be
// corrupted, so that the client's integrity checks can be exercised.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "accounts.h"
#include "base/hash.h"
#include "base/paths.h"
#include "endpoint_family.h"
#include "formats/zip_writer.h"
#include "http_json.h"

namespace zedo::dev_server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One subject's release as it is served. `archive` is built from `files`, so a change to `files`
// needs build_archive before the manifest and the ZIP agree again. The three fault switches leave
// `archive` alone and act only while a reply is made, so switching them off restores honest
// replies.
struct Release {
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    json entrypoints;
    long long version = 1;
    bool published = true;
    bool wrong_digest = false;
    bool truncate = false;
    bool corrupt = false;
    std::string minimum_client_version = "1.0.0";
    std::string archive;
};

// The mutex guards the map and the releases inside it; a handler holds it from the lookup until it
// has finished with the release.
struct Releases {
    std::mutex mutex;
    std::map<std::string, Release> subjects;
};

std::string read_file(const fs::path& path) {
    // Binary mode keeps the bytes as they are on disk, since the manifest states their size and
    // digest.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file belongs to a subject's release when its allowed sources name it or a "folder/**" above it.
bool allowed(const json& sources, const std::string& path) {
    for (const json& source : sources) {
        const std::string pattern = source.get<std::string>();
        if (pattern == path) return true;
        if (pattern.size() > 3 && pattern.ends_with("/**") && path.starts_with(pattern.substr(0, pattern.size() - 2))) {
            return true;
        }
    }
    return false;
}

// Uses one fixed entry time, 1 January 2026 (tm_year is 126, and the zeroed tm_mon means January),
// so that it does not depend on when the server starts.
void build_archive(Release& release) {
    std::tm stamp{};
    stamp.tm_year = 2026 - 1900;
    stamp.tm_mday = 1;
    release.archive = formats::build_zip(release.files, stamp);
}

// Lists the tree once and filters that list for each subject, so one file may belong to several
// releases. An empty root gives no subjects at all. A member missing from the map makes at()
// throw, which ends the installation.
std::map<std::string, Release> load_releases(const fs::path& root) {
    std::map<std::string, Release> releases;
    if (root.empty()) return releases;
    const json map = json::parse(read_file(root / "subject_release_map.json"));
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            paths.push_back(base::generic_path_utf8(entry.path().lexically_relative(root)));
    }
    // Directory iteration has no set order; sorting gives the archive and the manifest a stable
    // one.
    std::sort(paths.begin(), paths.end());
    for (const auto& [code, declaration] : map.at("subjects").items()) {
        Release release;
        release.entrypoints = declaration.at("entrypoints");
        for (const std::string& path : paths) {
            if (allowed(declaration.at("allowed_sources"), path))
                release.files.emplace_back(path, read_file(root / base::utf8_path(path)));
        }
        build_archive(release);
        releases.emplace(code, std::move(release));
    }
    return releases;
}

// The caller holds the mutex. Sizes and digests are computed from the stored bytes at each call,
// so they follow a rebuilt archive. `archive_bytes` describes the intact archive even when
// `truncate` or `corrupt` is set, which is how a client can notice the damage.
json manifest_of(const std::string& code, const Release& release) {
    json files = json::array();
    for (const auto& [path, bytes] : release.files) {
        files.push_back({{"path", path}, {"bytes", bytes.size()}, {"sha256", base::sha256_hex(bytes)}});
    }
    std::string digest = base::sha256_hex(release.archive);
    // Sixty-four zeros keep the form of a SHA-256 digest, so the value passes a format check and
    // fails only on comparison. The digests of the single files stay true.
    if (release.wrong_digest) digest.assign(64, '0');
    const std::string version = std::to_string(release.version);
    return {{"schema_version", 1}, {"subject_code", code}, {"version", release.version},
            {"published_at", "2026-12-01T08:00:00+08:00"}, {"release_notes", "科目 " + code + " 版本 " + version},
            {"minimum_client_version", release.minimum_client_version},
            {"archive_url", "/app/updates/subjects/" + code + "/releases/" + version},
            {"archive_bytes", release.archive.size()}, {"archive_sha256", digest}, {"files", files},
            {"entrypoints", release.entrypoints}};
}

void send_manifest(ServerContext& ctx, Releases& releases, const httplib::Request& req, httplib::Response& res) {
    if (!authenticate(ctx, req, res)) return;
    std::lock_guard lock(releases.mutex);
    const auto found = releases.subjects.find(req.matches[1].str());
    // A withdrawn subject gets the same answer as an unknown one.
    if (found == releases.subjects.end() || !found->second.published) {
        return send_error(res, 404, "no_subject_release", "该科目暂无可用更新");
    }
    send_json(res, 200, manifest_of(found->first, found->second));
}

void send_archive(ServerContext& ctx, Releases& releases, const httplib::Request& req, httplib::Response& res) {
    if (!authenticate(ctx, req, res)) return;
    std::lock_guard lock(releases.mutex);
    const auto found = releases.subjects.find(req.matches[1].str());
    // Only the current version is served: once version 1 becomes 2, a client still holding the old
    // manifest gets 404 for its archive URL.
    if (found == releases.subjects.end() || !found->second.published ||
        std::to_string(found->second.version) != req.matches[2].str()) {
        return send_error(res, 404, "release_not_found", "该版本不存在");
    }
    // Damage is done to this copy, so the stored archive and the digest taken from it stay intact.
    std::string body = found->second.archive;
    // XOR with a non-zero value always changes the byte, while the length stays the same, so a
    // size check alone does not reveal it.
    if (found->second.corrupt) body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x5a);
    const std::size_t sent = found->second.truncate ? body.size() / 2 : body.size();
    // httplib calls the provider after this handler has returned and released the lock, so the
    // lambda shares ownership of the bytes instead of pointing into `releases`.
    auto data = std::make_shared<std::string>(std::move(body));
    // The full length is declared; a cut-short body ends the connection after `sent` bytes.
    res.set_content_provider(data->size(), "application/zip",
                             [data, sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 // For a truncated archive of 1001 bytes `sent` is 500: bytes 0 to
                                 // 499 are written, then the call at offset 500 returns false and
                                 // httplib gives up the reply.
                                 if (offset >= sent) return false;
                                 sink.write(data->data() + offset, std::min(length, sent - offset));
                                 return true;
                             });
}

// Changes one subject and answers with the resulting manifest. Version, publication and minimum
// client version keep their values when the body omits them, but the three fault switches fall
// back to false, so each request must name every fault it wants.
void configure(Releases& releases, const httplib::Request& req, httplib::Response& res) {
    auto body = read_json_object(req, res);
    if (!body) return;
    std::lock_guard lock(releases.mutex);
    const auto found = releases.subjects.find(text_member(*body, "subject").value_or(""));
    if (found == releases.subjects.end()) return send_error(res, 404, "unknown_subject", "unknown subject");
    Release& release = found->second;
    release.version = body->value("version", release.version);
    release.published = body->value("published", release.published);
    release.wrong_digest = body->value("wrong_digest", false);
    release.truncate = body->value("truncate", false);
    release.corrupt = body->value("corrupt", false);
    release.minimum_client_version = body->value("minimum_client_version", release.minimum_client_version);
    if (body->contains("add_file")) {
        const json& extra = body->at("add_file");
        release.files.emplace_back(extra.at("path").get<std::string>(), extra.at("text").get<std::string>());
        // The rebuild has to come before the manifest is made, or its file list would name an
        // entry that the ZIP lacks. The version does not rise by itself.
        build_archive(release);
    }
    send_json(res, 200, {{"ok", true}, {"manifest", manifest_of(found->first, release)}});
}

// The handlers share one Releases through the captured pointer, which lives as long as they do.
// `ctx` is captured by reference and must outlive them. The patterns supply the subject code as
// match 1 and the version as match 2, both digits only.
void install_subject_updates(httplib::Server& server, ServerContext& ctx) {
    auto releases = std::make_shared<Releases>();
    releases->subjects = load_releases(ctx.subject_content);
    server.Get(R"(/app/updates/subjects/(\d+)/manifest)",
               [&ctx, releases](const httplib::Request& req, httplib::Response& res) { send_manifest(ctx, *releases, req, res); });
    server.Get(R"(/app/updates/subjects/(\d+)/releases/(\d+))",
               [&ctx, releases](const httplib::Request& req, httplib::Response& res) { send_archive(ctx, *releases, req, res); });
    server.Post("/_dev/subject_updates",
                [releases](const httplib::Request& req, httplib::Response& res) { configure(*releases, req, res); });
}

// Constructed during static initialisation, this hands the installer over under its family name;
// nothing else here calls it.
const FamilyRegistration registration("subject_updates", install_subject_updates);

} // namespace
} // namespace zedo::dev_server
