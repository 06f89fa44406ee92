#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "shell/subject_runtime.h"
#include "shell/user_store.h"

class QLabel;

namespace zedo::services {
class DesktopAuthClient;
}

namespace zedo::ui_kit {
class PillButton;
} // namespace zedo::ui_kit

namespace zedo::shell {

class SignedInState;

/// The modal window that shows the signed-in user (number, nickname, current subject) and changes the
/// nickname on the server. The caller runs it with exec(); after a change `result` is "nickname_updated" and
/// `user` the updated profile.
class UserInfoDialog : public QDialog {
    Q_OBJECT

public:
    /// `client` defaults to a new account client; `state` (token and user cache) must outlive the dialog.
    UserInfoDialog(QWidget* master, std::optional<LocalUserProfile> user, SubjectIdentity subject,
                   std::shared_ptr<services::DesktopAuthClient> client, SignedInState& state,
                   std::filesystem::path assets_dir = {});

    const std::optional<std::string>& result() const { return m_result; }
    const std::optional<LocalUserProfile>& user() const { return m_user; }
    bool busy() const { return m_busy; }
    ui_kit::PillButton* rename_button() const { return m_rename; }
    /// The value labels by their row label ("手机号", "昵称", "当前科目") and the display name.
    QLabel* value_label(const std::string& row) const;
    QLabel* name_label() const { return m_name; }

    /// "修改昵称".
    void change_nickname();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build(const std::filesystem::path& assets_dir);
    QWidget* build_rows(QWidget* parent);
    void finish(int code);

    std::optional<LocalUserProfile> m_user;
    SubjectIdentity m_subject;
    std::shared_ptr<services::DesktopAuthClient> m_client;
    SignedInState& m_state;
    bool m_busy = false;
    bool m_closing = false;
    std::optional<std::string> m_result;
    QLabel* m_name = nullptr;
    QLabel* m_phone_value = nullptr;
    QLabel* m_nickname_value = nullptr;
    QLabel* m_subject_value = nullptr;
    ui_kit::PillButton* m_rename = nullptr;
};

} // namespace zedo::shell
