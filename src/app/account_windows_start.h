#pragma once

namespace zedo::app {

/// Registers the home's account windows: "用户信息" opens the user information dialog and "修改密码" the
/// password dialog, each modal over the home, for the signed-in user and with the selector's account client.
void register_account_windows();

} // namespace zedo::app
