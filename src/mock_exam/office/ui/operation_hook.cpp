/*
 * Links a control page to the operation window it opens for the stored active attempt: the window
 * reports a close or a click on the choice tab through callbacks, and these move the page on and
 * schedule the window's deletion.
 */
#include "mock_exam/office/ui/operation_hook.h"

#include <QPointer>

#include "base/errors.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/office/ui/hand_in.h"
#include "mock_exam/office/ui/operation_page.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"

namespace zedo::mock_exam {

std::function<bool(MockExamControlPage& page, std::int64_t start_index)> office_operation_hook()
{
    return [](MockExamControlPage& page, std::int64_t start_index) {
        const std::optional<Value> attempt =
            page.repository().load_active(user_key_from_user(page.user()), page.subject_code());
        if (!attempt)
            throw base::ValueError("考试存档不存在");
        // The callbacks are moved into the window's constructor before its address is known, so
        // they share this holder, which is filled afterwards. The QPointer turns null if the
        // window goes first.
        auto holder = std::make_shared<QPointer<WpsOperationExamPage>>();
        WpsOperationExamPage::Callbacks callbacks;
        // Both callbacks run inside the window's own handlers, so it is deleted only later.
        callbacks.on_closed = [&page, holder] {
            if (*holder)
                (*holder)->deleteLater();
            page.close_to_home();
        };
        callbacks.on_choice_requested = [&page, holder] {
            const bool back = page.operation_return_choice();
            if (back && *holder)
                (*holder)->deleteLater();
            return back;
        };
        auto* window = new WpsOperationExamPage(page.user(), page.subject(), page.config(), page.repository(),
                                                *attempt, start_index, std::move(callbacks));
        // The page as parent outlives the window, which keeps the `page` reference in the
        // callbacks valid.
        window->setParent(&page);
        *holder = window;
        return true;
    };
}

void add_office_control_hooks(MockExamControlPage::Hooks& hooks)
{
    if (!hooks.open_operation)
        hooks.open_operation = office_operation_hook();
    if (!hooks.submit)
        hooks.submit = office_submit_hook(hooks.office_sessions);
}

} // namespace zedo::mock_exam
