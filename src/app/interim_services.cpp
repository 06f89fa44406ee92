/*
 * Answers a subject-content request with the bundled content folder from a zero-delay timer, so
 * the caller's callback runs from the event loop and not inside start.
 */
#include "app/interim_services.h"

#include <QTimer>

#include "shell/subject_content.h"
#include "shell/ui/subject_selector.h"

namespace zedo::app {

namespace {

class ShippedContentUpdater : public shell::SubjectContentUpdater {
public:
    void start(QWidget* parent, const std::string& subject_code, std::function<void(shell::SubjectContentResult)> done,
               std::function<void()>) override
    {
        // Each start makes a fresh flag shared with its timer callback, so cancel reaches the
        // latest start only.
        m_cancelled = std::make_shared<bool>(false);
        // With parent as the timer's context, Qt drops the callback if parent is destroyed first.
        QTimer::singleShot(0, parent, [cancelled = m_cancelled, subject_code, done] {
            if (*cancelled) {
                return;
            }
            shell::SubjectContentResult result;
            result.subject_code = subject_code;
            result.content_root = shell::bundled_subject_content_root();
            // Subject "66" gets the tag "66-内置版".
            result.tag = subject_code + "-内置版";
            done(result);
        });
    }

    void cancel() override
    {
        if (m_cancelled) {
            *m_cancelled = true;
        }
    }

private:
    std::shared_ptr<bool> m_cancelled;
};

} // namespace

std::shared_ptr<shell::SubjectContentUpdater> make_shipped_content_updater()
{
    return std::make_shared<ShippedContentUpdater>();
}

} // namespace zedo::app
