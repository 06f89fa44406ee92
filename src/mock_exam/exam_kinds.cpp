/*
 * Keeps one slot of hooks per exam kind in a function-local static array, built on first use; `at`
 * throws for a kind outside the table.
 */
#include "mock_exam/exam_kinds.h"

#include <array>

#include "mock_exam/registered_hook.h"

namespace zedo::mock_exam {

namespace {

RegisteredHook<ExamKindHooks>& row(ExamKind kind)
{
    static std::array<RegisteredHook<ExamKindHooks>, 3> rows;
    return rows.at(static_cast<std::size_t>(kind));
}

} // namespace

void set_exam_kind(ExamKind kind, ExamKindHooks hooks)
{
    row(kind).set(std::move(hooks));
}

ExamKindHooks exam_kind_hooks(ExamKind kind)
{
    return row(kind).get();
}

} // namespace zedo::mock_exam
