/*
 * Connects the Python mock exam to the exam kinds and the home, and starts or continues an exam
 * for the home's user. There are two ways in: the registered starter, which receives user, subject
 * and configuration ready made, and the functions that derive them from a home. Both attach the
 * notes hook and end in start_python_mock_exam. Continuing is a start whose extra configuration
 * comes from the stored attempt.
 */
#include "app/python_mock_exam_start.h"

#include <QPointer>

#include "mock_exam/exam_entry_model.h"
#include "mock_exam/exam_kinds.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/python/exam_start.h"
#include "mock_exam/python/ui/home_exam_start.h"
#include "mock_exam/ui/exam_launch.h"
#include "services/notes/ui/notes_ui.h"
#include "shell/subject_runtime.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

using base::Value;

namespace {

/// The operation section's number badge opens the question's cloud note of the application's notes.
void attach_notes(QWidget& home, mock_exam::PythonExamOptions& options)
{
    // A notes hook already set by the caller is kept.
    if (!options.operation.notes) {
        // The QPointer becomes null when the home is destroyed, so a later call returns null
        // instead of using a dead widget.
        options.operation.notes = [target = QPointer<QWidget>(&home)] {
            return target ? services::controller_for(target) : nullptr;
        };
    }
}

} // namespace

void register_python_mock_exam()
{
    mock_exam::set_exam_kind(mock_exam::ExamKind::python, mock_exam::python_exam_kind());
    mock_exam::set_home_exam_kind(mock_exam::ExamKind::python, mock_exam::python_home_exam_kind());
    // After the briefing of a new exam, and for a continued attempt, the Python exam takes the home over.
    mock_exam::set_python_exam_starter([](QWidget* home, const Value& user, const Value& subject, const Value& config,
                                          const mock_exam::ExamLaunch& launch) -> mock_exam::MockExamControlPage* {
        mock_exam::PythonExamOptions options;
        options.now = launch.now;
        if (home != nullptr)
            attach_notes(*home, options);
        // The options are moved into the exam, so the notes hook has to be attached before this
        // call.
        mock_exam::PythonMockExam* exam =
            mock_exam::start_python_mock_exam(home, user, subject, config, launch.repository, std::move(options));
        // The result is dereferenced unchecked, so the start has to return an exam here.
        return &exam->control();
    });
}

// Builds the configuration in layers: the catalogue's "mock_exam" block of subject 66, then what
// the shell makes of it for this home, then extra on top.
Value python_mock_exam_config(const shell::SubjectHomeShell& home, const Value& extra)
{
    Value block = Value::map();
    const Value& catalog = shell::catalog_for_home(&home);
    if (const Value* subjects = catalog.get("subjects"); subjects && subjects->is_sequence()) {
        for (const Value& subject : subjects->items()) {
            // Entries that are not maps yield null for both lookups and are skipped by the test
            // below. If several entries match, the last one wins; if none does, the block stays an
            // empty map.
            const Value* code = subject.is_map() ? subject.get("code") : nullptr;
            const Value* mock = subject.is_map() ? subject.get("mock_exam") : nullptr;
            if (code && code->is_text() && code->as_text() == "66" && mock && mock->is_map())
                block = *mock;
        }
    }
    Value config = shell::mock_exam_config_for_home(&home, block);
    // Extra keys replace equal ones and leave the rest: {"a": 1} over {"a": 0, "b": 2} gives {"a":
    // 1, "b": 2}.
    if (extra.is_map())
        for (const auto& [key, value] : extra.as_map())
            config.as_map().set(key, value);
    return config;
}

// Without a signed-in user the map is empty, and the nickname key is present only when the profile
// yields one.
Value python_mock_exam_user(const shell::SubjectHomeShell& home)
{
    const auto& user = home.user();
    if (!user)
        return Value::map();
    Value map(base::Map{{"phone", user->phone}});
    if (const auto nickname = user->nickname())
        map.as_map().set("nickname", *nickname);
    return map;
}

mock_exam::PythonMockExam* start_python_mock_exam_from_home(shell::SubjectHomeShell& home, const Value& extra,
                                                            std::shared_ptr<const mock_exam::ExamRepository> repository,
                                                            mock_exam::PythonExamOptions options)
{
    if (!repository)
        repository = std::make_shared<const mock_exam::ExamRepository>();
    const shell::SubjectIdentity& subject = home.subject();
    // The code is fixed to "66" whatever the home's subject says; only the name is taken from it.
    const Value subject_map(base::Map{{"code", "66"}, {"name", subject.name}});
    attach_notes(home, options);
    return mock_exam::start_python_mock_exam(&home, python_mock_exam_user(home), subject_map,
                                             python_mock_exam_config(home, extra), std::move(repository),
                                             std::move(options));
}

mock_exam::PythonMockExam*
continue_python_mock_exam_from_home(shell::SubjectHomeShell& home,
                                    std::shared_ptr<const mock_exam::ExamRepository> repository,
                                    mock_exam::PythonExamOptions options)
{
    if (!repository)
        repository = std::make_shared<const mock_exam::ExamRepository>();
    // The lookup uses the user map that the start below builds again, so the attempt found and the
    // exam opened belong to the same user.
    const std::optional<Value> attempt =
        repository->load_active(mock_exam::user_key_from_user(python_mock_exam_user(home)), "66");
    // Null means there is no active attempt, and no exam has been started.
    if (!attempt)
        return nullptr;
    // The attempt's keys travel as extra, so they override the catalogue's configuration. The
    // repository that found the attempt is passed on, which keeps the start from making a new one.
    return start_python_mock_exam_from_home(home, mock_exam::python_continue_keys(*attempt), std::move(repository),
                                            std::move(options));
}

} // namespace zedo::app
