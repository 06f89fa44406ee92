// What the note editor does: saving, clearing, resolving a conflict, showing the stored record, and the
// session changes that hide or close it.

#include <QPlainTextEdit>
#include <QPushButton>

#include "services/notes/ui/notes_ui.h"

namespace zedo::services {
namespace {

constexpr const char* kLoading = "正在读取云端笔记…";
constexpr const char* kSaving = "正在自动保存…";
constexpr const char* kNotSaved = "笔记尚未保存，请检查内容后重试。";

std::string status_line(const std::string& status)
{
    static const std::map<std::string, std::string> texts = {
        {"saved", "已自动同步到云端"},
        {"pending", "已保存到本机，等待同步"},
        {"syncing", "已保存到本机，正在同步…"},
        {"offline", "已保留本机内容，联网后自动同步"},
        {"conflict", "存在两个版本，请选择要保留的内容"},
        {"auth_required", "已保留本机内容，请重新登录后同步"}};
    // A status missing from the table reads as saved on this machine, so an unknown value never
    // leaves the line blank.
    const auto found = texts.find(status);
    return found != texts.end() ? found->second : "已保存到本机";
}

} // namespace

// Returns true when nothing is left to save. The editor's text is compared with m_accepted, the
// last text taken from the editor or the store. After a failed save m_unsaved stays true, so the
// next call tries the same text again although the comparison finds no difference.
bool NoteEditor::save_now()
{
    m_autosave.stop();
    // A read-only editor is still loading; what it shows is not the student's input and must not
    // overwrite the note.
    if (!m_text->isReadOnly()) {
        const std::string text = m_text->toPlainText().toStdString();
        if (text != m_accepted) {
            m_accepted = text;
            m_unsaved = true;
        }
    }
    if (!m_unsaved)
        return true;
    try {
        m_service->save_local(m_account, m_key, m_accepted);
    } catch (const std::exception&) {
        // A value, file or database error: the text stays in the editor and the student is told.
        m_notice = kNotSaved;
        show_status(kNotSaved, "wrong");
        return false;
    }
    m_unsaved = false;
    m_notice.reset();
    refresh();
    return true;
}

void NoteEditor::clear_note()
{
    if (m_text->isReadOnly())
        return;
    replace_text("");
    m_accepted.clear();
    // Set by hand: editor and m_accepted are both empty now, so save_now would see no change and
    // skip the write.
    m_unsaved = true;
    save_now();
}

void NoteEditor::resolve(const std::string& choice)
{
    // The current text must be in the store before the choice is applied to it; if that fails, the
    // conflict stays as it was.
    if (!save_now())
        return;
    try {
        m_service->resolve_conflict(m_account, m_key, choice);
    } catch (const std::exception&) {
        m_notice = kNotSaved;
        show_status(kNotSaved, "wrong");
        return;
    }
    refresh();
}

void NoteEditor::refresh()
{
    if (m_closed)
        return;
    LocalNoteRecord record;
    try {
        record = m_service->get_local(m_account, m_key);
    } catch (const std::exception&) {
        return; // the store cannot be read now; the next poll tries again
    }
    // Waiting text is never overwritten by the store. The last test keeps each poll from rewriting
    // an unchanged editor.
    if (record.complete && !m_unsaved && record.content != m_accepted) {
        replace_text(record.content);
        m_accepted = record.content;
    }
    // An incomplete record stays editable when offline or signed out, because waiting for the
    // cloud could lock the student out indefinitely.
    const bool loading = !record.complete && record.status != "offline" && record.status != "auth_required";
    m_text->setReadOnly(loading);
    if (QPushButton* clear = button("清空笔记"))
        clear->setEnabled(!loading);
    m_conflict_bar->setVisible(record.conflict);
    const std::string remote = record.conflict ? record.remote_content.value_or("") : std::string();
    if (record.conflict && remote != m_remote_shown) {
        m_remote_text->setPlainText(QString::fromStdString(remote));
        m_remote_shown = remote;
    }
    if (m_notice) {
        return; // a failure message stays until the next edit or successful save
    }
    const std::string text = loading ? kLoading : m_unsaved ? kSaving : status_line(record.status);
    show_status(text, record.status == "conflict" ? "wrong" : "muted");
}

void NoteEditor::suspend()
{
    if (save_now()) {
        close_editor();
        return;
    }
    // The editor is only hidden, so its unsaved text stays in the controller's map and open_note
    // can resume it.
    hide();
}

void NoteEditor::resume()
{
    show();
    raise();
    activateWindow();
    m_text->setFocus();
}

bool NoteEditor::close_editor()
{
    if (m_closed)
        return true;
    if (!save_now())
        return false;
    m_closed = true;
    // This erases the controller's entry, which is why the controller loops over copies of its map
    // when closing editors.
    if (m_controller)
        m_controller->forget_editor(this);
    hide();
    deleteLater();
    return true;
}

} // namespace zedo::services
