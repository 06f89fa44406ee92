/*
 * Keeps the registered launch settings and the optional starter for subject 66, and opens the
 * control page of an exam from them. Settings without a repository get a new one, both when the
 * defaults are read and when a page is started. The starter takes precedence for its subject if
 * one is registered; otherwise the ordinary control page opens.
 */
#include "mock_exam/ui/exam_launch.h"

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/registered_hook.h"
#include "mock_exam/ui/choice_page.h"

namespace zedo::mock_exam {

namespace {

RegisteredHook<ExamLaunch>& registered_launch()
{
    // Created on first use, so registering works even during static initialisation.
    static RegisteredHook<ExamLaunch> launch;
    return launch;
}

RegisteredHook<PythonExamStarter>& python_starter()
{
    static RegisteredHook<PythonExamStarter> starter;
    return starter;
}

// Keeps the configuration and the store alive as long as the control page that refers to them.
class ControlPageRun : public QObject {
public:
    ControlPageRun(QWidget* home, const base::Value& user, const base::Value& subject, const base::Value& config,
                   const ExamLaunch& launch)
        : m_config(config), m_repository(launch.repository)
    {
        // The page is given the member copy, not the argument, which may be gone while the exam
        // runs. Being declared last, the page is destroyed before the configuration and the
        // repository it refers to.
        m_page = std::make_unique<MockExamControlPage>(home, user, subject, m_config, *m_repository, launch.hooks,
                                                       launch.now);
        // The signal is sent from inside the page, so deletion waits for the event loop.
        connect(m_page.get(), &MockExamControlPage::exam_closed, this, [this] { deleteLater(); });
    }
    MockExamControlPage* page() const { return m_page.get(); }

private:
    base::Value m_config;
    std::shared_ptr<const ExamRepository> m_repository;
    std::unique_ptr<MockExamControlPage> m_page;
};

} // namespace

void set_default_exam_launch(ExamLaunch launch)
{
    registered_launch().set(std::move(launch));
}

ExamLaunch default_exam_launch()
{
    ExamLaunch launch = registered_launch().get();
    if (!launch.repository)
        launch.repository = std::make_shared<const ExamRepository>();
    return launch;
}

void set_python_exam_starter(PythonExamStarter starter)
{
    python_starter().set(std::move(starter));
}

bool python_exam_registered()
{
    return static_cast<bool>(python_starter().get());
}

MockExamControlPage* start_control_page(QWidget* home, const base::Value& user, const base::Value& subject,
                                        const base::Value& config, const ExamLaunch& launch)
{
    ExamLaunch filled = launch;
    if (!filled.repository)
        filled.repository = std::make_shared<const ExamRepository>();
    if (mock_exam::member_text(subject, "code") == "66") {
        if (const PythonExamStarter starter = python_starter().get())
            return starter(home, user, subject, config, filled);
    }
    // The run owns the page and deletes itself when the exam closes, so the caller must not delete
    // the returned page.
    auto* run = new ControlPageRun(home, user, subject, config, filled);
    return run->page();
}

} // namespace zedo::mock_exam
