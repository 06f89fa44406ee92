// The actions of the Office operation section window's toolbar: preparing the current question with the
// offer to extract it again, the candidate folder, the original materials and the toolbox.

#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/ui/wps_web_browser_window.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/contracts.h"
#include "mock_exam/office/ui/operation_page.h"
#include "platform/desktop.h"
#include "ui_kit/ui/canvas_control.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

// Tries to get the current question's session and, when its preparation fails, offers to extract
// the files again. Null means the candidate declined or the retry failed; a message has then
// already been shown, so callers carry on quietly. Other exceptions from the first try are not
// caught here and reach the caller.
std::shared_ptr<WpsOperationSession> WpsOperationExamPage::session_with_recovery()
{
    // A copy, so the first try, the prompt and the re-extraction all work on the same question.
    const Value item = current_item();
    try {
        return m_sessions->session_for(item);
    } catch (const WpsOperationPreparationError& error) {
        if (!ask("模拟考试", std::string(error.what()) + "\n\n是否重新提取当前题目的素材？")) {
            show("模拟考试", error.what(), true);
            return nullptr;
        }
    }
    // Both calls share one handler: a failed extraction and a session that still cannot be
    // prepared end in the same message and null, without a second offer.
    try {
        m_sessions->force_reextract(item);
        return m_sessions->session_for(item);
    } catch (const std::exception& error) {
        show("模拟考试", std::string("重新提取失败：") + error.what(), true);
        return nullptr;
    }
}

void WpsOperationExamPage::prepare_current()
{
    // Without a session the pending folder is requested for its effect alone; the path it returns
    // is dropped.
    if (!session_with_recovery())
        m_sessions->pending_folder(current_item());
}

fs::path WpsOperationExamPage::candidate_folder()
{
    // A declined or failed recovery still yields a path, the pending folder, so the caller has
    // something to open.
    if (const std::shared_ptr<WpsOperationSession> session = session_with_recovery())
        return session->candidate_folder();
    return m_sessions->pending_folder(current_item());
}

void WpsOperationExamPage::open_candidate_folder()
{
    // Declared outside the try blocks because the second handler names the folder in its message.
    // Finding the folder and opening it fail with different texts, hence two blocks.
    fs::path folder;
    try {
        folder = candidate_folder();
    } catch (const std::exception& error) {
        show("模拟考试", std::string("无法打开考生文件夹：\n") + error.what(), true);
        return;
    }
    try {
        // An empty service function falls back to the platform's own call; starting a program
        // below follows the same pattern.
        if (m_services.open_folder)
            m_services.open_folder(folder);
        else
            platform::shell_open(folder);
    } catch (const std::exception& error) {
        show("模拟考试", candidate_folder_failure_text(error.what(), folder), true);
    }
}

void WpsOperationExamPage::open_original_materials()
{
    // The status is tested first, so a question that is not "ready" never brings up the offer to
    // extract again.
    const std::shared_ptr<WpsOperationSession> session =
        member_text(current_item(), "status") == "ready" ? session_with_recovery() : nullptr;
    if (!session) {
        show("原始素材", "当前题型题库待接入，尚无原始素材。");
        return;
    }
    // Keeps at most one materials window. A closed window deletes itself through WA_DeleteOnClose,
    // so this relies on m_materials becoming null by then; deleting null does nothing.
    delete m_materials.data();
    auto* dialog = new QDialog(m_window);
    m_materials = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("原始素材");
    dialog->resize(620, 420);
    dialog->move(m_window->pos() + QPoint(60, 40));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel("选择素材并复制到考生文件夹", dialog);
    heading->setFont(ui_kit::role_qfont("body_strong"));
    auto* list = new QListWidget(dialog);
    list->setObjectName("materials");
    list->setFont(ui_kit::role_qfont("body"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Held in a local so that the list outlives the loop over its items.
    const Value entries = session->original_entries();
    for (const Value& entry : entries.items())
        list->addItem(QString::fromStdString(member_text(entry, "path")));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* copy = new QPushButton("复制", dialog);
    auto* close = new QPushButton("关闭", dialog);
    for (QPushButton* button : {copy, close}) {
        // Gives both buttons at least the width of ten zeros in their own font, so their size
        // follows the font rather than a fixed pixel count.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QString(10, QChar('0'))));
        buttons->addWidget(button);
    }
    layout->addWidget(heading);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    // The captured shared pointer keeps the session alive while the window is open, and copies go
    // to the question it was opened for even if the page has moved on. With the dialog as context,
    // the connection ends when the dialog is destroyed.
    connect(copy, &QPushButton::clicked, dialog, [this, list, session] {
        std::vector<std::string> paths;
        for (const QListWidgetItem* selected : list->selectedItems())
            paths.push_back(selected->text().toStdString());
        if (paths.empty()) {
            show("原始素材", "请先选择需要复制的素材。");
            return;
        }
        try {
            session->copy_original_entries(paths);
            show("原始素材", "所选素材已复制到考生文件夹。");
        } catch (const std::exception& error) {
            show("原始素材", error.what(), true);
        }
    });
    // Not modal: show() returns at once and the page stays usable.
    dialog->show();
}

// Builds the menu and, with `popup` false, returns it without showing it. The menu belongs to the
// window and deletes itself once closed, so a caller must not keep the pointer beyond that.
QMenu* WpsOperationExamPage::open_toolbox(bool popup)
{
    auto* menu = new QMenu(m_window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTearOffEnabled(false);
    for (const ToolboxEntry& entry : operation_toolbox_items(office_suite(member_text(m_subject, "code")))) {
        // Copied because the action fires after the loop's entry has gone.
        const std::string id = entry.id;
        menu->addAction(QString::fromStdString(entry.label), this, [this, id] { launch_tool(id); });
    }
    // popup() does not wait for a choice, so the menu is returned while still open.
    if (popup)
        menu->popup(QCursor::pos());
    return menu;
}

// Sends "ie" and "outlook" to windows that work on the question's web session and every other id
// to an external program. Each failure handled here ends in a message and a return.
void WpsOperationExamPage::launch_tool(const std::string& tool_id)
{
    const Value& item = current_item();
    if (member_text(item, "status") != "ready") {
        const std::string message = member_text(item, "status_message");
        show("工具箱", message.empty() ? PENDING_MESSAGE : message);
        return;
    }
    // May be null. The two internet tools then refuse to open, while the other tools go on and
    // pass the null session to the launch lookup.
    const std::shared_ptr<WpsOperationSession> session = session_with_recovery();
    const std::string code = member_text(item, "section_code");
    try {
        if (tool_id == "ie" || tool_id == "outlook") {
            // The order matters: the session is tested before its web session is read.
            if (code != "web" || !session || !session->web_session()) {
                show("工具箱", "请在“上网”题中使用该工具。");
                return;
            }
            // Picks the replacement for the requested tool; when that function is empty, the
            // built-in window is opened instead.
            const auto& open = tool_id == "ie" ? m_services.open_ie : m_services.open_oe;
            if (open) {
                open(m_window, session->web_session());
            } else if (tool_id == "ie") {
                (new internet_tools::WpsWebBrowserWindow(m_window, session->web_session()))->show();
            } else {
                (new internet_tools::WpsOutlookWindow(m_window, session->web_session()))->show();
            }
            return;
        }
    } catch (const std::exception& error) {
        show("工具箱", error.what(), true);
        return;
    }
    // `product` is used in the messages even when no program was found, which is signalled by an
    // empty argument list.
    const OfficeToolLaunch launch = office_tool_launch(code, member_text(m_subject, "code"), session.get(),
                                                       m_services.finder);
    if (launch.arguments.empty()) {
        show("工具箱", "未找到对应的 " + launch.product + " 程序。", true);
        return;
    }
    try {
        // A single argument leaves the session unmarked; two or more mark it as opened. The mark
        // comes before the start, and an exception from it skips the start and is reported as a
        // failed launch.
        if (session && launch.arguments.size() > 1)
            session->mark_candidate_opened();
        platform::ProcessOptions options;
        options.arguments = launch.arguments;
        options.working_folder = launch.working_folder;
        if (m_services.start_program)
            m_services.start_program(options);
        else
            platform::start_detached(options);
    } catch (const std::exception& error) {
        show("工具箱", launch.product + " 启动失败：\n" + error.what(), true);
    }
}

} // namespace zedo::mock_exam
