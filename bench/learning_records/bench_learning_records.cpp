// Records 10,000 practice answers through the page hook, timing every call as the user-interface thread sees
// it, then inserts the same number of rows with a bare SQLite statement in one transaction. Prints the median,
// 90th and 99th percentile and the worst call. Run: bench_learning_records [count] [folder].

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ids.h"
#include "base/text.h"
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using zedo::base::Value;

// Converts to a floating-point count, so fractions of a microsecond survive.
double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Takes the samples by value because it sorts them. At least one sample is needed for the indexing
// and for back().
void report(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // Picks an existing sample by rounding the position down, without interpolation: for 10,000
    // samples p99 is 0.99 * 9999 = 9899.01, so index 9899.
    auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
    std::printf("%-28s n=%zu  median %.1f us  p90 %.1f us  p99 %.1f us  max %.1f us\n", name, samples.size(), at(0.5),
                at(0.9), at(0.99), samples.back());
}

std::vector<double> record_answers(int count)
{
    zedo::services::_set_learning_runtime_enabled(true);
    zedo::services::PracticePage page;
    page.user_phone = "13812345678";
    page.subject_code = "14";
    page.question_bank_size = static_cast<std::size_t>(count);
    int current = 0;
    // Captures the loop counter by reference, so the page reports whichever question the loop has
    // reached, from id "q0" with number 1 onwards. The counter has to stay alive while the page
    // may call this.
    page.current_question = [&current] {
        return Value(zedo::base::Map{{"id", zedo::base::concat("q", std::to_string(current))},
                                     {"number", current + 1},
                                     {"title", "下列关于计算机网络的叙述中，正确的是"}});
    };
    zedo::services::start_practice_tracking(page);
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (current = 0; current < count; ++current) {
        const auto start = Clock::now();
        // Building the answer argument is part of the measured time. The elapsed time is computed
        // before push_back stores it, so storing is not.
        zedo::services::record_practice_answer(
            page, {zedo::services::PracticeAnswer{.answer = "B", .correct = true}, std::nullopt});
        samples.push_back(micros(Clock::now() - start));
    }
    // Runs after the last sample, so the cost of finishing does not appear in the printed figures.
    zedo::services::finish_practice_tracking(page);
    return samples;
}

// Returns the microseconds for the whole batch, from beginning the transaction through preparing
// the statement to the commit; opening the database and creating the table are left out. The file
// must not already hold a table named rows, or CREATE TABLE throws.
double bare_inserts(const std::filesystem::path& path, int count)
{
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE rows (event_id TEXT PRIMARY KEY, account TEXT NOT NULL, body TEXT NOT NULL)");
    const std::string body(620, 'x'); // about the size of one answer record's canonical text
    const auto start = Clock::now();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO rows VALUES (?, '13812345678', ?)");
    for (int i = 0; i < count; ++i) {
        insert.bind(1, zedo::base::uuid4());
        insert.bind(2, body);
        insert.exec();
        // A statement that has been stepped must be reset before new values can be bound for the
        // next row.
        insert.reset();
    }
    // Without this call the transaction's destructor would roll the rows back.
    transaction.commit();
    return micros(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    zedo::testing::TempDir scratch;
    // The environment variable is set to this folder before the first call into the services, and
    // the bare database goes into the same folder, so both measurements can be pointed at one
    // disk.
    const std::filesystem::path folder = argc > 2 ? std::filesystem::path(argv[2]) : scratch.path();
    ::setenv("LOCALAPPDATA", folder.c_str(), 1);
    report("record_practice_answer", record_answers(count));
    const double total = bare_inserts(folder / "bare.sqlite3", count);
    std::printf("%-28s n=%d  total %.1f ms  per row %.2f us\n", "bare insert, one transaction", count, total / 1000,
                total / count);
    return 0;
}
