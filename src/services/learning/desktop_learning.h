#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "platform/environment.h"
#include "services/learning/learning_sync.h"
#include "services/learning/practice_tracker.h"

// The process-wide side of the learning records: the runtime switch, the shared default outbox, the hooks that
// practice pages call on the user-interface thread, and the start of the uploader. The hooks never raise into
// a page: a record that fails is lost and the page goes on.
namespace zedo::services {

/// The environment variable that switches learning records off when it is not "1" (default "1").
inline constexpr const char* LEARNING_ENABLED_ENV = "KARVO_LEARNING_ENABLED";

/// What the hooks read from a practice page (the practice-page contract).
struct PracticePage {
    std::string user_phone;                        ///< `user.phone`, empty when the page has no user
    std::string home_user_phone;                   ///< `home.user.phone`, the fallback account
    std::string subject_code;                      ///< `subject.code`
    std::string chapter;                           ///< a non-empty chapter makes the session kind "chapter"
    std::string class_name;                        ///< a class name containing "Chapter" also does
    std::size_t question_bank_size = 0;            ///< the length of `question_bank`
    std::optional<std::string> question_kind;      ///< put into questions that lack one ("choice" when absent)
    std::function<base::Value()> current_question; ///< `_current_question()`
    /// `_learning_tracker`: set by start_practice_tracking, closed by finish_practice_tracking.
    std::shared_ptr<PracticeTracker> _learning_tracker;
};

/// One answer or score as a page hands it to `record_practice_answer`.
struct PracticeRecord : PracticeAnswer {
    /// The question when it is not the page's current one.
    std::optional<base::Value> question{};
};

/// Whether the hooks record anything: false until `start_learning_sync` enabled them.
bool learning_runtime_enabled();

/// Switches the hooks on or off without starting an uploader; for tests and tools.
void _set_learning_runtime_enabled(bool enabled);

/// Switches the hooks off and lets go of the process's outbox, so the next use opens the outbox of the data
/// folder the environment names then; for tests, which each start from this state.
void _reset_learning_runtime();

/// Whether KARVO_LEARNING_ENABLED, trimmed, is "1" (an unset variable counts as "1").
bool learning_records_switched_on(const platform::EnvLookup& env = platform::process_env);

/// The process's outbox in the data folder, created on first use (once, whichever thread asks first). Throws
/// when it cannot be opened; a later call tries again.
std::shared_ptr<const LearningOutbox> default_outbox();

/// Attaches a tracker to the page (emitting "start") when the runtime is enabled, the page has none yet and
/// its account is a mainland mobile number. Never throws; a failure leaves the page untracked.
void start_practice_tracking(PracticePage& page) noexcept;

/// Records one answer or score of the page (starting its session first when needed). The question is a copy
/// of `record.question`, else of the page's current question, with the page's `question_kind` added when it
/// lacks one. Never throws; a refused or failed record is lost.
void record_practice_answer(PracticePage& page, const PracticeRecord& record = {}) noexcept;

/// The page window was destroyed: closes its tracker, emitting "finish" with status "completed" once.
/// Never throws.
void finish_practice_tracking(PracticePage& page) noexcept;

/// Enables the hooks and starts the uploader with the token provider (the signed-in state's
/// `get_current_bearer_token`), unless KARVO_LEARNING_ENABLED switches learning records off; then it returns
/// nothing and the hooks stay off. The caller keeps the uploader and calls its stop() when the root window is
/// destroyed.
std::unique_ptr<LearningUploader> start_learning_sync(BearerTokenProvider token_provider,
                                                      std::shared_ptr<DesktopAuthClient> client = nullptr,
                                                      LearningUploaderSettings settings = {},
                                                      const platform::EnvLookup& env = platform::process_env);

} // namespace zedo::services
