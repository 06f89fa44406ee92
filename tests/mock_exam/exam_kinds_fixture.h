#pragma once

// The rows of the exam kinds as the composition root registers them, for as long as a test holds them: the Office
// and catalogue rows, and the Python row unless the test leaves it out to see the Python kind refused.

#include "mock_exam/exam_kinds.h"
#include "mock_exam/office/exam_start.h"
#include "mock_exam/python/catalogue_start.h"
#include "mock_exam/python/exam_start.h"

namespace zedo::mock_exam::testing {

class RegisteredExamKinds {
public:
    explicit RegisteredExamKinds(bool python = true)
    {
        set_exam_kind(ExamKind::office, office_exam_kind());
        set_exam_kind(ExamKind::catalogue, catalogue_exam_kind());
        if (python)
            set_exam_kind(ExamKind::python, python_exam_kind());
    }
    ~RegisteredExamKinds()
    {
        for (const ExamKind kind : {ExamKind::office, ExamKind::python, ExamKind::catalogue})
            set_exam_kind(kind, {});
    }
    RegisteredExamKinds(const RegisteredExamKinds&) = delete;
    RegisteredExamKinds& operator=(const RegisteredExamKinds&) = delete;
};

} // namespace zedo::mock_exam::testing
