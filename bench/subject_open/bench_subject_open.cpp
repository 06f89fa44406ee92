// Opening a subject on the full-size demo content: a click on its label in the selector until its home window is
// shown, through the application's own start-up (loaders, pages and home configurations registered as the
// program does) on a copy of content/demo, offscreen. The student is signed in beforehand and the content update
// answers at once with the copy, so the time is the selector's opening, the loading and validation of every bank
// of the subject and the building of the home. "cold" forgets the per-run content store before each opening (the
// first opening of a run); "again" is an opening of a subject already loaded once in this run. Goal: under 300 ms.
// Each opening's time is printed to standard error (a line for each run of a benchmark, Google Benchmark's
// trial runs that size it included), and the counters give the slowest and fastest of the reported run.
// A subject that does not open on this content is reported as an error with its reason.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app_startup.h"
#include "base/value.h"
#include "shell/shipped_content_cache.h"
#include "shell/signed_in_state.h"
#include "shell/subject_bank_loaders.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/qt_benchmark_main.h"

namespace fs = std::filesystem;
using namespace zedo;

namespace {

/// Signs in at once with a cached user and an in-memory token.
class InstantSignIn : public shell::SignInPrompt {
public:
    bool sign_in(QWidget*, shell::SubjectSelectorApp& selector) override
    {
        base::Value user = base::Value::map();
        user.as_map()["phone"] = base::Value("13800138000");
        user.as_map()["nickname"] = base::Value("演示");
        selector.signed_in_state().cache_authenticated_user(user);
        selector.signed_in_state().set_current_bearer_token("bench", true);
        return true;
    }
};

/// A content update that finds the content current: it answers with the content root at the next idle moment.
class CurrentContent : public shell::SubjectContentUpdater {
public:
    explicit CurrentContent(fs::path root) : m_root(std::move(root)) {}
    void start(QWidget* parent, const std::string& code, std::function<void(shell::SubjectContentResult)> done,
               std::function<void()>) override
    {
        QTimer::singleShot(0, parent, [this, code, done] {
            if (!m_cancelled) {
                done({code, m_root, "", 0, ""});
            }
        });
    }
    void cancel() override { m_cancelled = true; }

private:
    fs::path m_root;
    bool m_cancelled = false;
};

struct Bench {
    fs::path work;
    std::unique_ptr<shell::SubjectSelectorApp> selector;
};

// Made on first use and kept to the end of the process: the selector and its homes outlive every benchmark.
Bench* instance = nullptr;

Bench& bench()
{
    if (instance == nullptr) {
        instance = new Bench();
        instance->work = fs::temp_directory_path() / ("zedo-bench-subject-open-" + std::to_string(getpid()));
        const fs::path root = instance->work / "root";
        fs::create_directories(instance->work);
        fs::copy(ZEDO_DEMO_CONTENT, root, fs::copy_options::recursive);
        setenv("KARVO_ZEDO_CONTENT_ROOT", root.c_str(), 1);
        for (const char* name : {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            setenv(name, (instance->work / "user").c_str(), 1);
        }
        app::StartupOptions options;
        options.sign_in_prompt = std::make_shared<InstantSignIn>();
        app::PreparedSelector prepared = app::prepare_selector(*qApp, options);
        prepared.setup.updater_factory = [root] { return std::make_shared<CurrentContent>(root); };
        instance->selector = std::make_unique<shell::SubjectSelectorApp>(std::move(prepared.setup));
        instance->selector->show();
    }
    return *instance;
}

/// Clicks the subject and waits until its home is shown; the milliseconds it took, or the failure reason.
std::pair<double, std::string> open_once(shell::SubjectSelectorApp& selector, const std::string& code)
{
    QEventLoop loop;
    std::string failure;
    const auto opened =
        QObject::connect(&selector, &shell::SubjectSelectorApp::home_opened, &loop, [&] { loop.quit(); });
    const auto failed = QObject::connect(&selector, &shell::SubjectSelectorApp::opening_failed, &loop,
                                         [&](const QString&, const QString& reason) {
                                             failure = reason.toStdString();
                                             loop.quit();
                                         });
    // A failed opening explains itself in a modal message box; it is dismissed so that the run goes on.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    dismiss.start(20);
    QTimer::singleShot(20000, &loop, [&] {
        failure = "no home within 20 s";
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    selector.select_subject(code);
    loop.exec();
    QObject::disconnect(opened);
    QObject::disconnect(failed);
    const auto found = selector.subject_homes().find(code);
    if (failure.empty() &&
        (found == selector.subject_homes().end() || found->second.isNull() || !found->second->isVisible())) {
        failure = "the home is not shown";
    }
    return {clock.nsecsElapsed() / 1e6, failure};
}

/// Returns from the subject's home to the selector and waits until the home is gone.
void close_home(shell::SubjectSelectorApp& selector, const std::string& code)
{
    const auto found = selector.subject_homes().find(code);
    if (found == selector.subject_homes().end() || found->second.isNull()) {
        return;
    }
    QPointer<shell::SubjectHomeShell> home = found->second;
    home->_return_to_selector();
    QElapsedTimer clock;
    clock.start();
    while (!home.isNull() && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Each opening's time is printed as well as the mean, with the slowest: a student notices the slow one.
void BM_OpenSubject(benchmark::State& state, const char* code, bool cold)
{
    Bench& b = bench();
    std::vector<double> times;
    for (auto _ : state) {
        if (cold) {
            shell::shipped_content_cache().clear();
        }
        const auto [ms, failure] = open_once(*b.selector, code);
        if (!failure.empty()) {
            state.SkipWithError(("subject " + std::string(code) + " did not open: " + failure).c_str());
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        close_home(*b.selector, code);
    }
    if (times.empty()) {
        return;
    }
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["min_ms"] = *std::min_element(times.begin(), times.end());
    std::string line = std::string(cold ? "cold " : "again ") + code + ", each opening (ms):";
    for (const double ms : times) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.1f", ms);
        line += figure;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// One office bank of the demo content through its loader, with every declared file verified as a package check
// does or only its structure as a shipped load does: the share of the banks in an opening of their subject.
void BM_LoadBank(benchmark::State& state, const char* kind, const char* file, bool verify)
{
    const fs::path root = bench().work / "root";
    const base::Value catalog = base::Value::map();
    const shell::BankLoader loader = shell::bank_loader_table().loader_for(kind);
    for (auto _ : state) {
        benchmark::DoNotOptimize(loader({"15", root, file, "", catalog, verify}));
    }
}

#define LOAD_BANK(kind)                                                                                                \
    BENCHMARK_CAPTURE(BM_LoadBank, kind##_verified, #kind, #kind "_bank.json", true)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(BM_LoadBank, kind, #kind, #kind "_bank.json", false)->Unit(benchmark::kMillisecond)

LOAD_BANK(ms_word);
LOAD_BANK(ms_spreadsheet);
LOAD_BANK(ms_presentation);
LOAD_BANK(wps_presentation);

#define OPEN_SUBJECT(code)                                                                                             \
    BENCHMARK_CAPTURE(BM_OpenSubject, cold_##code, #code, true)->UseManualTime()->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(BM_OpenSubject, again_##code, #code, false)->UseManualTime()->Unit(benchmark::kMillisecond)

OPEN_SUBJECT(14);
OPEN_SUBJECT(15);
OPEN_SUBJECT(18);
OPEN_SUBJECT(35);
OPEN_SUBJECT(65);
OPEN_SUBJECT(66);
OPEN_SUBJECT(67);

} // namespace

int main(int argc, char** argv)
{
    const int status = zedo::bench::run_qt_benchmarks(argc, argv);
    if (instance != nullptr) {
        std::error_code ignored;
        fs::remove_all(instance->work, ignored);
    }
    return status;
}
