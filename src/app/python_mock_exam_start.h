#pragma once

#include <memory>

#include "base/value.h"
#include "mock_exam/python/ui/exam.h"

namespace zedo::shell {
class SubjectHomeShell;
}

// The Python mock exam as the composition root wires it: the subject-66 binder of the exam start, and the start
// of an exam over a subject home with the home's runtime (catalogue, content root, banks) and signed-in user.
namespace zedo::app {

/// Registers the Python exam with the mock exam: its row of the exam kinds (binder, paper preparation of the entry
/// window, resumption check, choice items), its home start and the start of its control page (without them the
/// Python kind is refused).
void register_python_mock_exam();

/// The exam configuration of a subject-66 home: the catalogue's mock-exam block of the subject with the
/// runtime keys, and `extra` (the entry screens' or a continued attempt's keys) over it.
base::Value python_mock_exam_config(const shell::SubjectHomeShell& home, const base::Value& extra = base::Value());

/// The user map of the home's signed-in user ({phone, nickname?}), empty when nobody is signed in.
base::Value python_mock_exam_user(const shell::SubjectHomeShell& home);

/// Starts a Python exam over the home with `extra` configuration keys; `repository` defaults to the per-user
/// attempt store.
mock_exam::PythonMockExam*
start_python_mock_exam_from_home(shell::SubjectHomeShell& home, const base::Value& extra = base::Value(),
                                 std::shared_ptr<const mock_exam::ExamRepository> repository = {},
                                 mock_exam::PythonExamOptions options = {});

/// Continues the user's unfinished Python attempt over the home, at the stage it was left in; nothing (and no
/// window) when the user has none.
mock_exam::PythonMockExam*
continue_python_mock_exam_from_home(shell::SubjectHomeShell& home,
                                    std::shared_ptr<const mock_exam::ExamRepository> repository = {},
                                    mock_exam::PythonExamOptions options = {});

} // namespace zedo::app
