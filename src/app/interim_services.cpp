#include "app/interim_services.h"

#include <QMessageBox>
#include <QTimer>
#include <algorithm>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/value.h"
#include "shell/subject_content.h"
#include "shell/ui/subject_selector.h"

namespace zedo::app {

namespace {

class InterimSignInPrompt : public shell::SignInPrompt {
public:
    bool sign_in(QWidget* master, shell::SubjectSelectorApp&) override
    {
        QMessageBox::information(master, QStringLiteral("登录"), QStringLiteral("登录窗口尚未接入本版本。"));
        return false;
    }
};

class ShippedContentUpdater : public shell::SubjectContentUpdater {
public:
    void start(QWidget* parent, const std::string& subject_code, std::function<void(shell::SubjectContentResult)> done,
               std::function<void()>) override
    {
        m_cancelled = std::make_shared<bool>(false);
        QTimer::singleShot(0, parent, [cancelled = m_cancelled, subject_code, done] {
            if (*cancelled) {
                return;
            }
            shell::SubjectContentResult result;
            result.subject_code = subject_code;
            result.content_root = shell::bundled_subject_content_root();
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

std::shared_ptr<shell::SignInPrompt> make_interim_sign_in_prompt()
{
    return std::make_shared<InterimSignInPrompt>();
}

std::shared_ptr<shell::SubjectContentUpdater> make_shipped_content_updater()
{
    return std::make_shared<ShippedContentUpdater>();
}

void save_selected_subject(const std::filesystem::path& path, const std::string& code,
                           const std::vector<std::string>& valid_codes)
{
    if (std::find(valid_codes.begin(), valid_codes.end(), code) == valid_codes.end()) {
        throw base::ValueError("unknown subject code: " + code);
    }
    base::Value state = base::Value::map();
    state.as_map()["schema_version"] = base::Value(1);
    state.as_map()["selected_subject_code"] = base::Value(code);
    base::atomic_write_text(path, base::json::dumps_indented(state, true));
}

} // namespace zedo::app
