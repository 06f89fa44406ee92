/*
 * Uploads pending outbox records from a background thread, one batch per pass. run waits, obtains
 * the outbox and calls pass, which fetches the token, backfills mock-exam records and hands over
 * to sync_once. That asks the service whose token it is, posts that account's oldest pending
 * records and settles the ids named in the reply. Rows are marked only after the whole reply has
 * been checked, so a failed pass leaves its batch pending for a later one. The status text of each
 * result decides how long run waits next.
 */
#include "services/learning/learning_sync.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "platform/https_client.h"
#include "services/accounts/desktop_auth.h"
#include "services/cancellable_opener.h"
#include "services/learning/desktop_learning.h"
#include "services/learning/learning_outbox.h"
#include "services/learning/learning_records.h"
#include "services/learning/mock_snapshots.h"

namespace zedo::services {
namespace {

using base::Value;
using std::chrono::milliseconds;

constexpr milliseconds kFirstWait{3000};
// Added to the ordinary wait when there was nothing to send, so an idle uploader runs a pass about
// every 15 seconds.
constexpr milliseconds kIdleWait{12000};
// Keeps the counter from growing without end; uploader_delay already stops rising at 6 failures.
constexpr int kMaxCountedFailures = 1000;

Value pass_result(const char* status, std::size_t processed)
{
    return Value(base::Map{{"status", status}, {"processed", static_cast<long long>(processed)}});
}

// The ids a reply acknowledges and rejects. Throws base::ValueError unless the reply is a success with three
// lists that name only ids of the batch, each once.
std::pair<std::vector<std::string>, std::vector<std::string>> reply_identities(const Value& reply,
                                                                               const std::vector<Value>& batch)
{
    const Value* ok = reply.get("ok");
    if (ok == nullptr || !ok->is_bool() || !ok->as_bool())
        throw base::ValueError("reply is not a success");
    std::set<std::string> sent;
    for (const Value& record : batch)
        sent.insert(record.get("event_id")->as_text());
    std::set<std::string> seen;
    // `seen` is shared by the three lists, so an id that is both accepted and rejected makes the
    // whole reply invalid. Ids of the batch that the reply leaves out are no error; they stay
    // pending.
    auto take = [&](const Value& id, std::vector<std::string>& into) {
        if (!id.is_text() || !sent.contains(id.as_text()) || !seen.insert(id.as_text()).second) {
            throw base::ValueError("reply names an id outside the batch or twice");
        }
        into.push_back(id.as_text());
    };
    auto list_of = [&](const char* key) -> const Value::Items& {
        // The lambda returns a reference, so the empty list for a missing key has to outlive the
        // call.
        static const Value::Items kEmpty;
        const Value* list = reply.get(key);
        if (list == nullptr)
            return kEmpty;
        if (!list->is_list())
            throw base::ValueError(std::string(key) + " is not a list");
        return list->items();
    };
    std::vector<std::string> acknowledged;
    std::vector<std::string> rejected;
    for (const Value& id : list_of("accepted"))
        take(id, acknowledged);
    // Duplicates are marked like accepted records, which ends their resending.
    for (const Value& id : list_of("duplicate"))
        take(id, acknowledged);
    for (const Value& item : list_of("rejected")) {
        const Value* id = item.is_map() ? item.get("event_id") : nullptr;
        if (id == nullptr)
            throw base::ValueError("rejected item without event_id");
        take(*id, rejected);
    }
    return {std::move(acknowledged), std::move(rejected)};
}

// Applies the same number rule as validate_event, so the result can match the account column of
// stored rows.
std::optional<std::string> account_of(const Value& me)
{
    const Value* user = me.get("user");
    const Value* phone = user != nullptr ? user->get("phone") : nullptr;
    if (phone == nullptr || !phone->is_text() || !is_mainland_mobile(phone->as_text()))
        return std::nullopt;
    return phone->as_text();
}

// Waits `duration` or until a stop is requested; gives false when it was stopped.
bool wait_unless_stopped(const std::stop_token& stop, milliseconds duration)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate stays false, so a spurious wake-up does not end the wait early; only the
    // time-out or the stop token does. The mutex is local because it guards no shared data.
    wake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

} // namespace

Value sync_once(const LearningOutbox& outbox, DesktopAuthClient& client, const std::optional<std::string>& token)
{
    if (!token || token->empty())
        return pass_result("signed_out", 0);
    try {
        const std::optional<std::string> account = account_of(client.get_me(*token));
        if (!account)
            return pass_result("offline", 0);
        // The account comes from the service's answer for this token, so records made under
        // another account stay in the outbox until that one signs in.
        const std::vector<Value> batch = outbox.pending(*account);
        if (batch.empty())
            return pass_result("current", 0);
        const Value body(base::Map{{"events", Value::list(batch)}});
        const Value reply = client._request("POST", "/api/client/learning-events", body, *token);
        const auto [acknowledged, rejected] = reply_identities(reply, batch);
        outbox.settle(acknowledged, rejected);
        return pass_result("uploaded", acknowledged.size() + rejected.size());
    } catch (const std::exception&) {
        // Network, server, a malformed reply or a locked outbox: nothing was marked, the records go out later.
        return pass_result("offline", 0);
    }
}

milliseconds uploader_delay(int failures)
{
    if (failures <= 0)
        return kFirstWait;
    // Doubles from 10 seconds after the first failure: 20, 40, 80, 160, and then 300, as the 320
    // of the sixth is capped. Limiting the shift to 6 also keeps a large count from overflowing
    // it.
    const long long seconds = std::min(300LL, 5LL << std::min(failures, 6));
    return milliseconds(seconds * 1000);
}

LearningUploader::LearningUploader(BearerTokenProvider token_provider, std::shared_ptr<DesktopAuthClient> client,
                                   LearningUploaderSettings settings)
    : m_token_provider(std::move(token_provider)), m_cancel(std::make_shared<platform::CancelToken>()),
      m_client(std::move(client)), m_settings(std::move(settings))
{
    // The client built here shares m_cancel through its opener, which is how stop() reaches its
    // requests. A client passed in is used as it is.
    if (!m_client) {
        auto opener = std::make_shared<CancellableOpener>(std::make_shared<platform::CurlHttpsOpener>(), m_cancel);
        m_client = std::make_shared<DesktopAuthClient>(std::nullopt, opener, LEARNING_REQUEST_TIMEOUT);
    }
    // Started last, because run uses the client and the settings from its own thread.
    m_thread = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

LearningUploader::~LearningUploader()
{
    stop();
}

// Cancels before joining, since the join waits for the pass in progress. A second call, such as
// the destructor's after an explicit stop, finds the thread no longer joinable and skips it. Must
// not be called from the observer, which runs on the very thread being joined.
void LearningUploader::stop()
{
    m_cancel->cancel();
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

Value LearningUploader::pass(const LearningOutbox& outbox)
{
    const std::optional<std::string> token = m_token_provider ? m_token_provider() : std::nullopt;
    if (token && !token->empty()) {
        // Backfilling comes before sync_once so that records it adds can go out in the same pass.
        // An exception here is left to run, which reports an error, and nothing is uploaded in
        // that pass.
        if (const std::optional<std::string> account = account_of(m_client->get_me(*token))) {
            backfill_mock(outbox, *account, m_settings.mock_database);
        }
    }
    return sync_once(outbox, *m_client, token);
}

void LearningUploader::run(std::stop_token stop)
{
    auto scaled = [this](milliseconds wait) {
        return milliseconds(static_cast<long long>(static_cast<double>(wait.count()) * m_settings.time_scale));
    };
    int failures = 0;
    while (wait_unless_stopped(stop, scaled(uploader_delay(failures)))) {
        Value result;
        try {
            // Obtained anew in each pass and inside the try, so an outbox that cannot be opened
            // counts as a failure and is tried again later instead of ending the thread.
            std::shared_ptr<const LearningOutbox> outbox = m_settings.outbox ? m_settings.outbox : default_outbox();
            result = pass(*outbox);
        } catch (const std::exception& error) {
            result = Value(base::Map{{"status", "error"}, {"message", error.what()}});
        }
        const std::string status = result.get("status")->as_text();
        const bool failed = status == "offline" || status == "error";
        failures = failed ? std::min(failures + 1, kMaxCountedFailures) : 0;
        const bool idle = status == "current" || status == "signed_out";
        if (m_settings.observer) {
            // The observer is told the full wait until the next pass, unscaled 15 seconds when
            // idle and 10 after a first failure. It is called outside the try, so it must not
            // throw: an exception leaving the thread would terminate the process.
            m_settings.observer(result, scaled((idle ? kIdleWait : milliseconds(0)) + uploader_delay(failures)));
        }
        if (idle && !wait_unless_stopped(stop, scaled(kIdleWait)))
            return;
    }
}

} // namespace zedo::services
