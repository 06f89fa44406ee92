#include "services/learning/desktop_learning.h"

#include <atomic>
#include <mutex>

#include "base/errors.h"
#include "base/text.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"

namespace zedo::services {
namespace {

using base::Value;

std::atomic<bool> g_enabled{false};

std::mutex g_outbox_mutex;
std::shared_ptr<const LearningOutbox> g_outbox;

std::string page_account(const PracticePage& page)
{
    return page.user_phone.empty() ? page.home_user_phone : page.user_phone;
}

bool chapter_session(const PracticePage& page)
{
    return !page.chapter.empty() || page.class_name.find("Chapter") != std::string::npos;
}

// The question of one record: the given one or the page's current one, with the page's kind filled in.
Value record_question(const PracticePage& page, const PracticeRecord& record)
{
    Value question = record.question         ? *record.question
                     : page.current_question ? page.current_question()
                                             : Value(base::Map{});
    if (!question.is_map()) {
        throw base::ValueError("the question is not a map");
    }
    if (!question.as_map().contains("question_kind")) {
        question.as_map().set("question_kind", page.question_kind.value_or("choice"));
    }
    return question;
}

} // namespace

bool learning_runtime_enabled()
{
    return g_enabled.load();
}

void _set_learning_runtime_enabled(bool enabled)
{
    g_enabled.store(enabled);
}

void _reset_learning_runtime()
{
    g_enabled.store(false);
    std::lock_guard lock(g_outbox_mutex);
    g_outbox.reset();
}

bool learning_records_switched_on(const platform::EnvLookup& env)
{
    const std::optional<std::string> value = env(LEARNING_ENABLED_ENV);
    return !value || base::strip(*value) == "1";
}

std::shared_ptr<const LearningOutbox> default_outbox()
{
    std::lock_guard lock(g_outbox_mutex);
    if (!g_outbox) {
        g_outbox = std::make_shared<const LearningOutbox>();
    }
    return g_outbox;
}

void start_practice_tracking(PracticePage& page) noexcept
{
    if (!learning_runtime_enabled() || page._learning_tracker)
        return;
    try {
        const std::string account = page_account(page);
        if (!is_mainland_mobile(account))
            return;
        page._learning_tracker = std::make_shared<PracticeTracker>(
            default_outbox(), account, page.subject_code, chapter_session(page) ? "chapter" : "full_bank",
            LearningClock(), static_cast<long long>(page.question_bank_size));
    } catch (...) {
        // The page stays untracked; recording must never disturb it.
        page._learning_tracker.reset();
    }
}

void record_practice_answer(PracticePage& page, const PracticeRecord& record) noexcept
{
    if (!learning_runtime_enabled())
        return;
    start_practice_tracking(page);
    if (!page._learning_tracker)
        return;
    try {
        page._learning_tracker->answer(record_question(page, record), record);
    } catch (...) {
        // A record the contract refuses or a locked outbox loses this one record; the page goes on.
    }
}

void finish_practice_tracking(PracticePage& page) noexcept
{
    if (!page._learning_tracker)
        return;
    try {
        page._learning_tracker->close();
    } catch (...) {
        // The finish record is lost; the page is going away anyway.
    }
}

std::unique_ptr<LearningUploader> start_learning_sync(BearerTokenProvider token_provider,
                                                      std::shared_ptr<DesktopAuthClient> client,
                                                      LearningUploaderSettings settings, const platform::EnvLookup& env)
{
    if (!learning_records_switched_on(env))
        return nullptr;
    // The hooks are enabled before the thread starts, so the uploader never sees a half-started runtime.
    _set_learning_runtime_enabled(true);
    return std::make_unique<LearningUploader>(std::move(token_provider), std::move(client), std::move(settings));
}

} // namespace zedo::services
