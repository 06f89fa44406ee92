// Cost of a subject release install and of resolving the active version: 400 files of 50 KiB (about 20 MB).

#include <benchmark/benchmark.h>

#include <fstream>

#include "base/hash.h"
#include "base/text.h"
#include "services/subject_update/subject_update_store.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace zedo::services;

// Builds the input shared by both benchmarks in its constructor: each generated file goes into the
// zip and, with its size and SHA-256, into the manifest, so the two describe the same bytes. The
// archive lives in `dir`, so it exists only as long as this object.
struct Release {
    zedo::testing::TempDir dir;
    SubjectUpdateManifest manifest;
    fs::path archive;

    Release() {
        zedo::testing::ZipBuilder zip;
        manifest.subject_code = "66";
        manifest.version = 1;
        manifest.archive_url = expected_archive_url("66", 1);
        manifest.entrypoints = {{"catalog", "f0.json"}};
        for (int i = 0; i < 400; ++i) {
            std::string data(50 * 1024, '\0');
            // The bytes run through 0 to 250 in steps of 138 (7919 % 251), starting at i % 251:
            // file 1 begins 1, 139, 26. Files 251 apart, such as f0 and f251, therefore have equal
            // content under different names.
            for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>((k * 7919 + i) % 251);
            const std::string name = zedo::base::concat("f", std::to_string(i), ".json");
            zip.file(name, data);
            manifest.files.push_back({name, static_cast<std::int64_t>(data.size()), zedo::base::sha256_hex(data)});
        }
        const std::string bytes = zip.build();
        archive = dir.path() / "release.zip";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the archive before an install reads it.
        std::ofstream(archive, std::ios::binary) << bytes;
        manifest.archive_bytes = static_cast<std::int64_t>(bytes.size());
        manifest.archive_sha256 = zedo::base::sha256_hex(bytes);
    }
};

void accept_all(const std::string&, const fs::path&, const zedo::base::Value&) {}

void BM_Install(benchmark::State& state) {
    const Release release;
    for (auto _ : state) {
        // A fresh directory for each pass keeps version 1 from being already installed; making and
        // removing it is part of the measured time.
        const zedo::testing::TempDir store_dir;
        SubjectUpdateStore store(store_dir.path(), accept_all);
        benchmark::DoNotOptimize(store.install(release.manifest, release.archive));
    }
}
BENCHMARK(BM_Install)->Unit(benchmark::kMillisecond);

void BM_ResolveCurrent(benchmark::State& state) {
    const Release release;
    const zedo::testing::TempDir store_dir;
    SubjectUpdateStore store(store_dir.path(), accept_all);
    store.install(release.manifest, release.archive);
    for (auto _ : state) benchmark::DoNotOptimize(store.resolve_current("66"));
}
BENCHMARK(BM_ResolveCurrent)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
