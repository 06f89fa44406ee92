#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/paper_random.h"

// The start of a mock exam: the paper is taken (frozen before, stored with a continued attempt) or drawn, the
// attempt is created or re-bound in the attempt store, and the keys the exam windows read are published into
// the shared configuration. It touches no window, so a new exam can bind on a worker thread.
namespace zedo::mock_exam {

using base::Value;

struct OfficeLoaders;

/// A paper or attempt that cannot be bound; the message is shown to the candidate.
class ExamStartError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// What a binding needs besides the configuration.
struct ExamStartContext {
    const ExamRepository* repository = nullptr; ///< required
    Value user = Value::map();                  ///< the signed-in user map
    std::string subject_code;                   ///< "14", "15", "66" or a catalogue subject
    std::function<double()> now;                ///< default: the wall clock
    PaperRandom random;                         ///< default: the system's entropy source
    /// The application's catalogue when the configuration carries none; default: the installed catalogue.
    std::function<Value()> catalog_loader;
    /// The banks an Office paper is drawn from; default: the subject runtime's banks of the configuration.
    std::shared_ptr<const OfficeLoaders> office_loaders;
};

/// What the binding produced beyond the configuration keys.
struct ExamStartResult {
    ExamProfile profile;
    std::vector<ControllerTabTarget> tab_targets;
    std::string attempt_id;
    bool new_attempt = false;
};

/// The candidate's display name: `nickname`, else `name`, else "考生".
std::string candidate_name(const Value& user);

/// Sets `_mock_exam_deadline_at` to now + `duration_minutes` (default 120) minutes when absent or zero.
double ensure_exam_deadline(Value& config, double now);

/// The seconds handed to the store for a new attempt: at least 1, rounded up.
double attempt_duration_seconds(double deadline_at, double now);

/// Binds the exam of the configuration through the binder of its kind (see exam_kinds.h: subject 66 the Python
/// exam, the Office shell the Office exam, any other subject a catalogue paper) and publishes the exam keys into
/// it. A kind without a binder is refused before anything is written ("二级Python模拟考试暂未开放" for subject
/// 66). Throws ExamStartError, or the store's and paper functions' errors; what was written before an error
/// stays.
ExamStartResult bind_exam_start(Value& config, const ExamStartContext& context);

// What the binders of the kinds share.

/// The texts (`config_text`) of a list's items; empty for anything that is no list.
std::vector<std::string> text_list(const Value* list);
/// A list of the texts.
Value text_values(const std::vector<std::string>& texts);
/// Whether a value is a map with at least one member.
bool non_empty_map(const Value* value);
/// Publishes the profile's choice count, question count and answer-sheet sections into the configuration.
void publish_profile(Value& config, const ExamProfile& profile);
/// Creates (or, after a concurrent start, finds) the user's active attempt of the context's subject with the
/// configuration's deadline, which is stored with it. `concurrent_error` set: an attempt that another start
/// created meanwhile is refused with it. Throws ExamStartError "考试截止时间缺失" without a deadline.
Value create_attempt(const ExamStartContext& context, const std::string& user_key, Value& config,
                     const std::vector<std::string>& ids, const Value& paper, const Value& metadata,
                     const char* concurrent_error);

/// One binding run: inline for a continued exam, on its own thread for a new one. The configuration is
/// written only by the run, and read by the caller only after `complete()` turned true.
class ExamStartLoad {
public:
    /// Starts the binding. `config` must outlive the run.
    ExamStartLoad(Value& config, ExamStartContext context, bool on_worker);
    ~ExamStartLoad();
    ExamStartLoad(const ExamStartLoad&) = delete;
    ExamStartLoad& operator=(const ExamStartLoad&) = delete;

    /// True once the binding ended, with or without error (set after all its writes).
    bool complete() const { return m_complete.load(std::memory_order_acquire); }
    /// The error text, empty on success; valid once complete.
    const std::string& error() const { return m_error; }
    /// The result; valid once complete without error.
    const ExamStartResult& result() const { return m_result; }
    /// Whether the binding ran on a worker thread.
    bool on_worker() const { return m_thread.joinable(); }

private:
    void run();

    Value& m_config;
    ExamStartContext m_context;
    ExamStartResult m_result;
    std::string m_error;
    std::atomic<bool> m_complete{false};
    std::thread m_thread;
};

} // namespace zedo::mock_exam
