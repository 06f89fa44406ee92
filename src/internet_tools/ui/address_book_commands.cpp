// The commands of the address book window.

#include <QLineEdit>
#include <QTreeWidget>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/text.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_prompts.h"
#include "internet_tools/ui/classic_style.h"
#include "internet_tools/ui/wps_address_book_window.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;

namespace {

// Upper bound given to read_file_limited on import: 16 * 1024 * 1024 = 16777216 bytes. The file is
// read into memory whole before it is parsed.
constexpr std::size_t kMaxImportBytes = 16 * 1024 * 1024;

// Chooses between JSON and CSV by file name alone. Lowering the name makes "Book.JSON" count as
// JSON, and the length test keeps the subtraction from wrapping for names shorter than five
// characters, such as "a.js". Callers treat everything else as CSV.
bool is_json_name(const fs::path& path)
{
    const std::string name = base::to_lower(path_text(path.filename()));
    return name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

// An absent field becomes empty text, so a contact without an email still gives "name <>".
std::string contact_line(const Value& contact)
{
    return text_of(contact.get("name")) + " <" + text_of(contact.get("email")) + ">";
}

} // namespace

// Fills m_commands with handlers that execute_command runs later. They read the selection when
// they run, not when they are registered. The contact and group dialogs get a callback to
// refresh() because show() returns while they are still open.
void WpsAddressBookWindow::build_menus()
{
    m_commands["new_contact"] = [this] {
        (new WpsContactDialog(this, m_session, Value(), "", [this](const std::string&) { refresh(); }, &m_prompts))->show();
    };
    m_commands["new_group"] = [this] { (new WpsGroupDialog(this, m_session, [this] { refresh(); }, &m_prompts))->show(); };
    m_commands["properties"] = [this] { edit_selected(); };
    m_commands["delete"] = [this] { delete_selected(); };
    m_commands["copy"] = [this] {
        const std::vector<std::string> ids = selected_ids();
        // The empty selection is tested before front() is called. An id without a contact gives a
        // null pointer, and in both cases the clipboard stays as it was.
        if (const Value* contact = ids.empty() ? nullptr : m_session->address_book().contact_by_id(ids.front())) {
            m_prompts.copy_to_clipboard(contact_line(*contact));
        }
    };
    m_commands["select_all"] = [this] { select_contacts(listed_ids()); };
    m_commands["find"] = [this] {
        if (const auto answer = m_prompts.ask_text(this, "查找", "请输入姓名或电子邮箱：")) {
            m_search_text = *answer;
            m_search->setText(qt_text(*answer));
            list_contacts();
        }
    };
    m_commands["print"] = [this] {
        std::string lines;
        for (const Value& contact : m_session->address_book().contacts().items()) {
            // The line break goes in front of each contact but the first, so A and B give two
            // lines with no trailing break. An empty book leaves the text empty, which selects the
            // notice below.
            lines.append(lines.empty() ? "" : "\n").append(contact_line(contact));
        }
        (new ClassicPrintPreviewWindow(this, "通讯簿", lines.empty() ? "没有联系人" : lines))->show();
    };
    m_commands["send_mail"] = [this] { mail_selected(); };
    m_commands["export"] = [this] { export_contacts(); };
    m_commands["import"] = [this] { import_contacts(); };
    m_commands["refresh"] = [this] { refresh(); };
    m_commands["exit"] = [this] { close(); };
    m_commands["help"] = [this] {
        (new ClassicTextWindow(this, "通讯簿帮助", "创建联系人和联系人组；可查找、编辑、删除、打印及导入导出联系人。"))->show();
    };
    m_commands["about"] = [this] { (new ClassicAboutDialog(this, "Windows 通讯簿", "Outlook Express 通讯簿本地仿真"))->show(); };
    for (const auto& [id, label] : std::vector<std::pair<std::string, std::string>>{
             {"view_large", "大图标"}, {"view_small", "小图标"}, {"view_list", "列表"}, {"view_details", "详细资料"}}) {
        // The label is copied into the handler because the vector is a temporary that ends with
        // the loop; a reference would dangle once the command runs.
        m_commands[id] = [this, label = label] { setWindowTitle(qt_text("通讯簿 - " + label)); };
    }
}

void WpsAddressBookWindow::execute_command(const std::string& command)
{
    run_window_command(m_commands, command, m_prompts, this, "通讯簿");
}

// A selected contact takes precedence over a selected group. The contact branch returns even when
// the id finds nothing, so the group prompt appears only with no contact selected.
void WpsAddressBookWindow::edit_selected()
{
    const std::vector<std::string> ids = selected_ids();
    if (!ids.empty()) {
        if (const Value* contact = m_session->address_book().contact_by_id(ids.front())) {
            (new WpsContactDialog(this, m_session, *contact, "", [this](const std::string&) { refresh(); }, &m_prompts))
                ->show();
        }
        return;
    }
    const std::string group_id = selected_group();
    if (group_id.empty()) {
        return;
    }
    // Groups are renamed by name, so the old one is read from the tree; group_id only tells that a
    // group is selected. This relies on currentItem() being non-null whenever selected_group()
    // gives an id.
    const std::string old_name = std_text(m_tree->currentItem()->text(0));
    const auto answer = m_prompts.ask_text(this, "组属性", "组名：", old_name);
    // Cancelled, blank and unchanged names end here without a save. Added outer spaces do not
    // count as a change, since the stripped text is compared.
    if (answer && !base::strip(*answer).empty() && base::strip(*answer) != old_name) {
        m_session->address_book().rename_group(old_name, *answer);
        m_session->persist();
        refresh();
    }
}

// Contacts come before the group, as in edit_selected(). The book is changed in memory first, then
// persist() is called, then refresh(). Deleting a group goes by id; its name only serves the
// question.
void WpsAddressBookWindow::delete_selected()
{
    const std::vector<std::string> ids = selected_ids();
    if (!ids.empty()) {
        m_session->address_book().delete_contact(ids.front());
        m_session->persist();
        refresh();
        return;
    }
    const std::string group_id = selected_group();
    if (!group_id.empty()) {
        const std::string name = std_text(m_tree->currentItem()->text(0));
        if (m_prompts.ask_yes_no(this, "删除组", "删除组“" + name + "”？联系人不会被删除。")) {
            m_session->address_book().delete_group(group_id);
            m_session->persist();
            refresh();
        }
    }
}

void WpsAddressBookWindow::mail_selected()
{
    const std::vector<std::string> addresses = m_session->address_book().recipient_addresses(selected_ids());
    if (addresses.empty()) {
        m_prompts.warning(this, "通讯簿", "请选择联系人。");
        return;
    }
    std::string to;
    for (const std::string& address : addresses) {
        // Two addresses A and B become "A; B": the separator is left out while the text is still
        // empty.
        to += (to.empty() ? "" : "; ") + address;
    }
    ComposeOptions options;
    options.prompts = &m_prompts;
    auto* compose = new WpsComposeWindow(this, m_session, options);
    compose->set_to(to);
    compose->show();
}

void WpsAddressBookWindow::export_contacts()
{
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.save_file(this, folder, "通讯簿.csv", ".csv", {{"CSV", {"*.csv"}}, {"JSON", {"*.json"}}});
    if (!chosen) {
        return;
    }
    try {
        // The chosen path is reduced to one relative to the candidate folder, which throws for a
        // path outside it, and the session then resolves it again. Both steps have to stay ahead
        // of the write.
        const std::string relative = relative_inside_or_throw(folder, *chosen);
        const fs::path path = m_session->resolve_candidate_path(Value(relative));
        AddressBookState& book = m_session->address_book();
        write_text_file(path, is_json_name(path) ? book.export_json() : book.export_csv());
    } catch (const base::Error& error) {
        m_prompts.error(this, "导出", std::string("必须保存到考生文件夹：") + error.what());
    }
}

void WpsAddressBookWindow::import_contacts()
{
    const fs::path folder = m_session->candidate_folder();
    const auto chosen = m_prompts.open_file(this, folder, {{"通讯簿", {"*.csv", "*.json"}}});
    if (!chosen) {
        return;
    }
    try {
        const std::string relative = relative_inside_or_throw(folder, *chosen);
        std::string text = base::read_file_limited(m_session->resolve_candidate_path(Value(relative)), kMaxImportBytes);
        // Drops a UTF-8 byte order mark, whose three bytes would otherwise become part of the
        // first CSV field or precede the JSON text. Searching backwards from position 0 tests only
        // the start.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
            text.erase(0, 3);
        }
        AddressBookState& book = m_session->address_book();
        const std::size_t count = is_json_name(*chosen) ? book.import_json(text) : book.import_csv(text);
        // Reached only when the import ran to its end; an error skips both this save and the
        // success message.
        m_session->persist();
        refresh();
        m_prompts.information(this, "导入", "已导入 " + std::to_string(count) + " 位联系人。");
    } catch (const base::Error& error) {
        // Contacts read before the failure stay in memory and are saved by the next persist.
        refresh();
        m_prompts.error(this, "导入", std::string("无法导入：") + error.what());
    }
}

} // namespace zedo::internet_tools
