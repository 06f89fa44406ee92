#include "app/account_windows_start.h"

#include "shell/ui/change_password_dialog.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "shell/ui/user_info_dialog.h"

namespace zedo::app {

namespace {

// The home asks for these windows only with a signed-in user; without one there is nothing to show.
QWidget* open_user_info(shell::SubjectHomeShell& home, const shell::HomeRoute&)
{
    if (!home.user()) {
        return nullptr;
    }
    const shell::SelectorSetup& setup = home.selector()->setup();
    shell::UserInfoDialog dialog(&home, home.user(), home.subject(), setup.auth_client,
                                 home.selector()->signed_in_state(), setup.app_dir / "assets");
    dialog.exec();
    // The home re-reads the current user after the window, so a changed nickname shows at once.
    return nullptr;
}

QWidget* open_change_password(shell::SubjectHomeShell& home, const shell::HomeRoute&)
{
    if (!home.user()) {
        return nullptr;
    }
    const shell::SelectorSetup& setup = home.selector()->setup();
    shell::ChangePasswordDialog dialog(&home, home.user()->profile, setup.auth_client,
                                       home.selector()->signed_in_state(), false, setup.app_dir / "assets");
    dialog.exec();
    return nullptr;
}

} // namespace

void register_account_windows()
{
    shell::register_home_page("UserInfoDialog", open_user_info);
    shell::register_home_page("ChangePasswordDialog", open_change_password);
}

} // namespace zedo::app
