#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/value.h"
#include "shell/subject_runtime.h"

// The front door of the mock exam: the checks before an exam is offered and the opening of its entry window.
// The windows stay behind two small interfaces, so this core never names the home's or the page's classes.
namespace zedo::mock_exam {

using base::Value;

/// The exam entry window as the opening sees it.
class MockExamPage {
public:
    virtual ~MockExamPage() = default;
    /// Runs the window's pending layout work before it is raised.
    virtual void flush_layout() {}
    /// Brings the window to the top.
    virtual void raise_to_top() {}
};

/// The subject home that opens the exam.
class MockExamParent {
public:
    virtual ~MockExamParent() = default;
    /// Hides the home while the exam runs.
    virtual void withdraw() = 0;
};

/// Builds the entry window for the home and the subject.
using MockExamPageFactory =
    std::function<std::shared_ptr<MockExamPage>(MockExamParent& parent, const shell::SubjectIdentity& subject)>;

/// What an entry operation did. `page` is set only when it opened one.
struct MockExamOpenResult {
    bool opened = false;
    std::string code;
    std::string message;
    std::shared_ptr<MockExamPage> page;
};

/// Whether an exam can be entered: (true, "READY") or the first failure (no subject, a blank code, no page
/// factory, then the catalogue's configuration error when a catalogue is given). Changes nothing, never throws.
MockExamOpenResult precheck_mock_exam(const shell::SubjectIdentity* subject, const MockExamPageFactory& page_factory,
                                      Value* catalog = nullptr);

/// Runs the precheck, builds the entry window through the factory, raises it and withdraws the parent. A
/// factory that throws leaves the parent shown and gives "PAGE_OPEN_FAILED". Never throws.
MockExamOpenResult open_mock_exam(MockExamParent* parent, const shell::SubjectIdentity* subject,
                                  const MockExamPageFactory& page_factory, Value* catalog = nullptr);

} // namespace zedo::mock_exam
