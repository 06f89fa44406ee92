/*
 * Builds the update service for subject content and runs one update at a time behind a progress
 * dialog. The service factory loads the release map once and shares it between the package
 * validator and the table of entrypoints. The updater starts a runner on that service, passes its
 * progress to the dialog and turns its result into the form the selector expects. Every start gets
 * its own cancellation flag, and results and close notices are posted to the event loop, so a
 * cancel still counts between the end of a run and the delivery of its result.
 */
#include "app/subject_content_update.h"

#include <QTimer>

#include "base/version.h"
#include "platform/https_client.h"
#include "services/subject_update/subject_update_service.h"
#include "services/subject_update/subject_update_state.h"
#include "services/subject_update/ui/subject_update_ui.h"
#include "services/sync_config.h"
#include "shell/subject_content.h"
#include "shell/ui/subject_selector.h"

namespace zedo::app {

namespace {

using services::SubjectUpdateProgressDialog;
using services::SubjectUpdateResult;
using services::SubjectUpdateRunner;

/// Runs one update with its dialog. The result is handed to the selector at the next idle moment, so that the
/// selector may drop this updater from inside its callback without the runner being destroyed mid-poll.
class ServiceContentUpdater : public shell::SubjectContentUpdater {
public:
    ServiceContentUpdater(std::shared_ptr<const services::SubjectUpdateService> service,
                          std::map<std::string, std::string> names)
        : m_service(std::move(service)), m_names(std::move(names))
    {
    }

    void start(QWidget* parent, const std::string& subject_code, std::function<void(shell::SubjectContentResult)> done,
               std::function<void()> closed) override
    {
        // Starting again ends the previous run first. Its flag must be set before m_cancelled is
        // replaced, or a result it has already posted would still be delivered.
        cancel();
        // A new flag instead of a reset one: a posted result of the previous run still holds the
        // old flag and must go on seeing true.
        m_cancelled = std::make_shared<bool>(false);
        const auto name = m_names.find(subject_code);
        // A code without an entry in the names is shown as itself.
        const services::SubjectHeading heading{subject_code, name != m_names.end() ? name->second : subject_code};
        // The selector drops this updater when told of the close, so it is told after the dialog's callback.
        m_dialog = std::make_unique<SubjectUpdateProgressDialog>(parent, heading, [this, parent, closed] {
            // Only the run is stopped here; the dialog is not dismissed from within its own
            // callback.
            abandon();
            if (closed) {
                // With parent as the context object, Qt drops the call if that widget is destroyed
                // first.
                QTimer::singleShot(0, parent, closed);
            }
        });
        m_runner = std::make_unique<SubjectUpdateRunner>(
            parent, m_service,
            [this](const services::SubjectUpdateProgressEvent& event) {
                if (m_dialog) {
                    m_dialog->set_progress(event);
                }
            },
            [this, parent, done](const SubjectUpdateResult& result) { complete(parent, result, done); });
        m_runner->start(subject_code);
    }

    void cancel() override
    {
        abandon();
        if (m_dialog) {
            m_dialog->dismiss();
        }
    }

private:
    // Stops the run but leaves the dialog alone: the flag suppresses a result still waiting in the
    // event loop, and the runner is told to cancel. Before the first start both pointers are null
    // and nothing happens.
    void abandon()
    {
        if (m_cancelled) {
            *m_cancelled = true;
        }
        if (m_runner) {
            m_runner->cancel();
        }
    }

    void complete(QWidget* parent, const SubjectUpdateResult& result,
                  const std::function<void(shell::SubjectContentResult)>& done)
    {
        if (m_dialog) {
            m_dialog->dismiss();
        }
        // Copied into a value the lambda can own, since `result` is a reference that need not
        // outlive this call.
        shell::SubjectContentResult content;
        content.subject_code = result.subject_code;
        content.content_root = result.content_root;
        content.message = result.message;
        content.version = result.version;
        // Only these two error names set the flag; other failures reach the selector without it.
        content.content_damaged = result.error == "DamagedContentError" || result.error == "ContentLinkError";
        // The lambda holds the shared flag and copies, not `this`, so it can run after the updater
        // is gone.
        QTimer::singleShot(0, parent, [cancelled = m_cancelled, content, done] {
            if (!*cancelled) {
                done(content);
            }
        });
    }

    std::shared_ptr<const services::SubjectUpdateService> m_service;
    std::map<std::string, std::string> m_names;
    std::shared_ptr<bool> m_cancelled;
    std::unique_ptr<SubjectUpdateProgressDialog> m_dialog;
    // Declared after m_dialog and therefore destroyed before it, while the dialog used by the
    // progress callback still exists.
    std::unique_ptr<SubjectUpdateRunner> m_runner;
};

} // namespace

std::shared_ptr<const services::SubjectUpdateService> make_subject_update_service(
    const std::filesystem::path& release_map_file, services::BearerTokenProvider token_provider,
    const platform::EnvLookup& env)
{
    auto release_map = std::make_shared<const base::Value>(shell::load_subject_release_map(release_map_file));
    // The validator holds the map by shared pointer because it outlives this function inside the
    // store and the service, which both receive it.
    services::SubjectPackageValidator validator = [release_map](const std::string& code, const std::filesystem::path& root,
                                                                const base::Value& entrypoints) {
        shell::validate_subject_package(code, root, entrypoints, *release_map);
    };
    services::SubjectReleaseEntrypoints entrypoints;
    for (const auto& [code, declaration] : release_map->get("subjects")->as_map()) {
        entrypoints.emplace(code.as_text(), *declaration.get("entrypoints"));
    }
    services::SubjectUpdateClientSettings settings;
    settings.base_url = services::api_base_url(env);
    settings.token_provider = std::move(token_provider);
    settings.client_version = std::string(base::app_version());
    settings.opener = std::make_shared<platform::CurlHttpsOpener>(platform::HttpsSettings::from_environment(env));
    auto client = std::make_shared<const services::SubjectUpdateClient>(settings);
    // The releases live where the selector's badges and the home's version read them.
    const std::filesystem::path releases = services::default_update_data_root(env) / "subject_updates";
    auto store = std::make_shared<const services::SubjectUpdateStore>(releases, validator);
    return std::make_shared<const services::SubjectUpdateService>(client, store, shell::bundled_subject_content_root(),
                                                                  validator, std::move(entrypoints));
}

std::shared_ptr<shell::SubjectContentUpdater> make_subject_content_updater(
    std::shared_ptr<const services::SubjectUpdateService> service, std::map<std::string, std::string> names)
{
    return std::make_shared<ServiceContentUpdater>(std::move(service), std::move(names));
}

} // namespace zedo::app
