/*
 * Turns the opening of an exam into a result value, so each refusal reaches the caller as a code
 * with a message for the student. The opening runs the precheck itself, which means a caller needs
 * no earlier call to it, and only then needs the parent. The page comes from the caller's factory
 * and is shared with the caller through the result.
 */
#include "mock_exam/mock_exam_entry.h"

#include "base/text.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {
namespace {

MockExamOpenResult refused(std::string code, std::string message)
{
    return MockExamOpenResult{false, std::move(code), std::move(message), nullptr};
}

} // namespace

MockExamOpenResult precheck_mock_exam(const shell::SubjectIdentity* subject, const MockExamPageFactory& page_factory,
                                      Value* catalog)
{
    if (subject == nullptr)
        return refused("SUBJECT_REQUIRED", "未找到当前考试科目。");
    const std::string code = base::strip(subject->code);
    if (code.empty())
        return refused("SUBJECT_CODE_REQUIRED", "当前科目缺少科目代码。");
    if (!page_factory)
        return refused("PAGE_FACTORY_REQUIRED", "模拟考试页面尚未配置。");
    if (catalog != nullptr) {
        try {
            // Run for its checks alone: the returned block is dropped, and a broken rule passes on
            // its own code and message.
            load_mock_exam_config(*catalog, code);
        } catch (const MockExamConfigError& error) {
            return refused(error.code(), error.what());
        }
    }
    return MockExamOpenResult{true, "READY", "", nullptr};
}

MockExamOpenResult open_mock_exam(MockExamParent* parent, const shell::SubjectIdentity* subject,
                                  const MockExamPageFactory& page_factory, Value* catalog)
{
    MockExamOpenResult check = precheck_mock_exam(subject, page_factory, catalog);
    if (!check.opened)
        return check;
    if (parent == nullptr)
        return refused("PARENT_REQUIRED", "未找到当前科目主页。");
    try {
        std::shared_ptr<MockExamPage> page = page_factory(*parent, *subject);
        if (page) {
            page->flush_layout();
            page->raise_to_top();
        }
        // Comes last, so an exception while the page is built or raised leaves the home visible.
        parent->withdraw();
        return MockExamOpenResult{true, "OPENED", "", std::move(page)};
    } catch (const std::exception& error) {
        return refused("PAGE_OPEN_FAILED", std::string("模拟考试启动失败：") + error.what());
    }
}

} // namespace zedo::mock_exam
