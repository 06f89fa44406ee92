// Folder, selection, sorting and search actions of the mail client's main window.

#include <algorithm>

#include <QTreeWidget>

#include "base/errors.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace {

/// True when `name` is a folder of the mailbox that the user created (only those may be renamed or deleted).
bool is_user_folder(const MailState& mail, const std::string& name)
{
    // The lookup comes first, so a name the mailbox does not hold is refused even though it is
    // absent from SYSTEM_FOLDERS too.
    return mail.folder(name) != nullptr &&
           std::find(SYSTEM_FOLDERS.begin(), SYSTEM_FOLDERS.end(), name) == SYSTEM_FOLDERS.end();
}

} // namespace

// Lists the system folders in their fixed order, then the user's folders sorted by byte value, so
// the prompt reads the same however custom_folders() orders them.
std::string WpsOutlookWindow::folder_choices() const
{
    std::vector<std::string> names = m_session->mail().custom_folders();
    std::sort(names.begin(), names.end());
    std::string choices;
    for (const std::string_view id : SYSTEM_FOLDERS) {
        choices += (choices.empty() ? "" : "，") + std::string(id);
    }
    for (const std::string& name : names) {
        choices += "，" + name;
    }
    return choices;
}

void WpsOutlookWindow::move_or_copy(bool move)
{
    if (!require_selection("选择文件夹")) {
        return;
    }
    const auto answer = m_prompts.ask_text(this, "选择文件夹", "目标文件夹：\n" + folder_choices());
    // A cancelled prompt and a name that matches no folder both end here, before the mailbox or
    // the selection is touched.
    if (!answer || m_session->mail().folder(*answer) == nullptr) {
        return;
    }
    if (move) {
        m_session->mail().move(m_selected, *answer);
        // A moved message has left the folder on display, so its id must not stay selected. A copy
        // leaves the original in place and keeps the selection.
        m_selected.clear();
    } else {
        m_session->mail().copy(m_selected, *answer);
    }
    m_session->persist();
    refresh();
}

void WpsOutlookWindow::receive_mail()
{
    const std::size_t count = m_session->mail().receive();
    m_session->persist();
    choose_folder("inbox");
    m_prompts.information(this, "Outlook Express", "共接收新邮件 " + std::to_string(count) + " 封。");
}

void WpsOutlookWindow::new_folder()
{
    const auto answer = m_prompts.ask_text(this, "新建文件夹", "文件夹名：");
    if (!answer) {
        return;
    }
    try {
        m_session->mail().create_folder(*answer);
    } catch (const base::ValueError& error) {
        // A rejected name is reported with the mailbox's own text, and the return skips persist()
        // and the redraw.
        m_prompts.error(this, "新建文件夹", error.what());
        return;
    }
    m_session->persist();
    rebuild_tree();
    refresh();
}

void WpsOutlookWindow::rename_folder()
{
    if (!is_user_folder(m_session->mail(), m_folder)) {
        m_prompts.warning(this, "重命名", "只能重命名用户创建的文件夹。");
        return;
    }
    const auto answer = m_prompts.ask_text(this, "重命名", "新名称：", m_folder);
    if (!answer) {
        return;
    }
    try {
        // m_folder takes the name returned by the mailbox before the tree is rebuilt; keeping the
        // old one would leave the window pointing at a folder that no longer exists.
        m_folder = m_session->mail().rename_folder(m_folder, *answer);
    } catch (const base::ValueError& error) {
        m_prompts.error(this, "重命名", error.what());
        return;
    }
    m_session->persist();
    rebuild_tree();
    refresh();
}

void WpsOutlookWindow::delete_folder()
{
    if (!is_user_folder(m_session->mail(), m_folder)) {
        m_prompts.warning(this, "删除文件夹", "只能删除用户创建的文件夹。");
        return;
    }
    if (m_prompts.ask_yes_no(this, "删除文件夹", "删除“" + m_folder + "”及其中邮件？")) {
        m_session->mail().delete_folder(m_folder);
        m_session->persist();
        rebuild_tree();
        // The deleted folder was the current one, so the window has to switch to another that
        // exists.
        choose_folder("inbox");
    }
}

void WpsOutlookWindow::sort_by()
{
    const auto answer = m_prompts.ask_text(this, "排序方式", "排序字段（from/subject/time）：", m_sort_key);
    if (!answer || (*answer != "from" && *answer != "subject" && *answer != "time")) {
        return;
    }
    // Naming the current key again flips the direction, while a new key starts unreversed. With
    // "time" and false, answering "time" gives true; answering "from" then gives false. The
    // comparison must precede the assignment below, or each answer would look like a repeat.
    m_reverse = *answer == m_sort_key ? !m_reverse : false;
    m_sort_key = *answer;
    refresh();
}

void WpsOutlookWindow::step_selection(int delta)
{
    const std::vector<std::string> ids = listed_ids();
    if (ids.empty()) {
        return;
    }
    const auto at = std::find(ids.begin(), ids.end(), m_selected);
    // A selection that is not listed starts at the first row, whatever the delta. Otherwise the
    // step is clamped: with 5 rows, index 4 and delta 1 give 5, which becomes 4. The early return
    // on an empty list keeps the upper bound from being -1.
    std::ptrdiff_t index = at == ids.end() ? 0 : (at - ids.begin()) + delta;
    index = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(ids.size()) - 1);
    select_message(ids[static_cast<std::size_t>(index)]);
}

void WpsOutlookWindow::find_message()
{
    const auto answer = m_prompts.ask_text(this, "查找", "请输入发件人或主题：");
    if (!answer) {
        return;
    }
    const std::string needle = base::to_lower(*answer);
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        std::string text;
        // The four columns are joined with single spaces, so a search can also span neighbouring
        // columns. An empty answer matches the first row.
        for (int column = 0; column < 4; ++column) {
            text.append(column ? " " : "").append(std_text(cell(row, column)));
        }
        if (base::to_lower(text).find(needle) != std::string::npos) {
            // The row number doubles as an index into listed_ids(), so both must keep the same
            // order.
            select_message(listed_ids()[static_cast<std::size_t>(row)]);
            return;
        }
    }
    m_prompts.information(this, "查找", "未找到匹配邮件。");
}

} // namespace zedo::internet_tools
