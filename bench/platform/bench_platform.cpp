/*
 * Times the platform layer's process runner, HTTPS client and key-file data protector with Google
 * Benchmark. Inputs, the local server and the key folder are prepared before each timing loop, so
 * setup stays out of the figures. Every loop hands a result to DoNotOptimize, which keeps the
 * compiler from dropping the work.
 */
#include "platform/data_protection.h"
#include "platform/https_client.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/tls_test_server.h"

#include <benchmark/benchmark.h>

using namespace zedo::platform;

namespace {

void BM_RunTrue(benchmark::State& state)
{
    ProcessOptions options;
    options.arguments = {"true"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(run_process(options).exit_code);
    }
}
BENCHMARK(BM_RunTrue)->Unit(benchmark::kMillisecond);

void BM_Cat10MiB(benchmark::State& state)
{
    ProcessOptions options;
    options.arguments = {"cat"};
    options.stdin_data.assign(10 * 1024 * 1024, 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(run_process(options).stdout_data.size());
    }
    // Each iteration moves the 10 MiB twice, into cat's standard input and back from its standard
    // output, so 20 MiB are counted.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * 10 * 1024 * 1024);
}
BENCHMARK(BM_Cat10MiB)->Unit(benchmark::kMillisecond);

void BM_HttpsGet1MiB(benchmark::State& state)
{
    zedo::testing::TlsTestServer server;
    std::string body(1024 * 1024, 'b');
    server.http().Get("/blob", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    server.start();
    CurlHttpsOpener opener(HttpsSettings{server.ca_file().string()});
    HttpRequest request;
    request.url = server.base_url() + "/blob";
    for (auto _ : state) {
        benchmark::DoNotOptimize(opener.send(request).body.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024);
}
BENCHMARK(BM_HttpsGet1MiB)->Unit(benchmark::kMillisecond);

void BM_ProtectAndUnprotectToken(benchmark::State& state)
{
    zedo::testing::TempDir dir;
    KeyFileDataProtector protector(dir / "bench.key");
    std::string token(64, 't');
    for (auto _ : state) {
        // The figure is the cost of a full round trip, one protect and one unprotect of the
        // 64-character token, not of either half.
        benchmark::DoNotOptimize(protector.unprotect(protector.protect(token)).size());
    }
}
BENCHMARK(BM_ProtectAndUnprotectToken)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
