#pragma once

// The exam kinds with their windows as the composition root registers them, for as long as a test holds them: the
// rows of the exam kinds, the Office control page's defaults and the home starts of the Office and, unless the test
// leaves it out, the Python exam.

#include "exam_kinds_fixture.h"
#include "mock_exam/office/ui/home_exam_start.h"
#include "mock_exam/office/ui/operation_hook.h"
#include "mock_exam/python/ui/home_exam_start.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/home_exam_start.h"

namespace zedo::mock_exam::testing {

class RegisteredExamWindows {
public:
    explicit RegisteredExamWindows(bool python = true) : m_kinds(python)
    {
        set_office_control_defaults(add_office_control_hooks);
        set_home_exam_kind(ExamKind::office, office_home_exam_kind());
        if (python)
            set_home_exam_kind(ExamKind::python, python_home_exam_kind());
    }
    ~RegisteredExamWindows()
    {
        set_office_control_defaults({});
        set_home_exam_kind(ExamKind::office, {});
        set_home_exam_kind(ExamKind::python, {});
    }
    RegisteredExamWindows(const RegisteredExamWindows&) = delete;
    RegisteredExamWindows& operator=(const RegisteredExamWindows&) = delete;

private:
    RegisteredExamKinds m_kinds;
};

} // namespace zedo::mock_exam::testing
