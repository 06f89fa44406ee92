#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/ui/control_page.h"

// What every exam started from the home shares: the attempt store, the control page's hooks (the section
// windows that the composition root wires in) and the clock; and the start of a control page that owns its
// configuration and goes away once the exam has closed.
namespace zedo::mock_exam {

struct ExamLaunch {
    std::shared_ptr<const ExamRepository> repository; ///< null: a store on the default database
    MockExamControlPage::Hooks hooks;
    std::function<double()> now;
};

/// The launch settings the application registers at start-up.
void set_default_exam_launch(ExamLaunch launch);
/// The registered settings, with a store on the default database when none was given.
ExamLaunch default_exam_launch();

/// Starts the Python exam (subject 66) over `home` and answers its control page; registered by the
/// composition root, which wires the exam's section windows in.
using PythonExamStarter =
    std::function<MockExamControlPage*(QWidget* home, const base::Value& user, const base::Value& subject,
                                       const base::Value& config, const ExamLaunch& launch)>;
void set_python_exam_starter(PythonExamStarter starter);
/// Whether a Python exam starter is registered.
bool python_exam_registered();

/// Creates the control page over `home` with its own copy of the configuration; the page (and the copy) is
/// deleted once the exam has closed. Subject 66 starts through the registered Python exam when there is one.
/// Throws what the control page's constructor throws.
MockExamControlPage* start_control_page(QWidget* home, const base::Value& user, const base::Value& subject,
                                        const base::Value& config, const ExamLaunch& launch);

} // namespace zedo::mock_exam
