// The operation page's candidate-folder actions: opening the folder, extracting the materials (with the toast),
// the original materials window and the full-score answer.
#include <QMessageBox>
#include <QTimer>

#include "base/paths.h"
#include "pages/operation/ui/materials_window.h"
#include "pages/operation/ui/page.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "shell/subject_runtime.h"

namespace zedo::pages {

namespace fs = std::filesystem;

// Only subject code "66" with a home that has a subject runtime reads its content from the home's
// own root. If one of the three conditions fails, the application folder is used.
fs::path PythonBasicOperationPage::config_root() const
{
    if (m_subject.code == "66" && m_home != nullptr && m_home->subject_runtime() != nullptr) {
        return shell::content_root_for_home(m_home);
    }
    return m_settings.app_dir;
}

// Extraction, the original materials window and the reference answer all take their setup from
// here, so they look under the same root and follow the same folder rules.
MaterialsSetup PythonBasicOperationPage::materials_setup() const
{
    return {config_root(), m_settings.candidate_rules};
}

void PythonBasicOperationPage::show_notice(const PageNotice& notice)
{
    // Callers may pass on whatever notice an action returned, because the kind `none` ends here
    // without a signal or a box.
    if (notice.kind == PageNotice::Kind::none)
        return;
    const QString title = QString::fromStdString(notice.title);
    const QString text = QString::fromStdString(notice.text);
    // The signal goes out before the box because the static QMessageBox calls block until the user
    // closes them. A listener would otherwise hear of the notice only afterwards.
    emit notice_shown(static_cast<int>(notice.kind), title, text);
    switch (notice.kind) {
    case PageNotice::Kind::information:
        QMessageBox::information(this, title, text);
        break;
    case PageNotice::Kind::warning:
        QMessageBox::warning(this, title, text);
        break;
    default:
        QMessageBox::critical(this, title, text);
        break;
    }
}

void PythonBasicOperationPage::_open_candidate_folder()
{
    const fs::path folder =
        resolved_page_path(question_candidate_folder(_current_question(), m_settings.candidate_rules));
    try {
        // An existing folder is left as it is and a missing one is created, so there is something
        // to open. A failure throws and ends in the notice below, with the path in its text.
        fs::create_directories(folder);
        if (m_settings.open_folder) {
            m_settings.open_folder(folder);
        } else {
            platform::shell_open(folder);
        }
    } catch (const std::exception& error) {
        show_notice({PageNotice::Kind::error, "无法打开考生文件夹",
                     "路径：" + base::path_utf8(folder) + "\n\n" + error.what()});
    }
}

bool PythonBasicOperationPage::copy_current_materials(bool show_errors)
{
    const CopyOutcome outcome = copy_question_materials(_current_question(), materials_setup());
    // Despite the flag's name, whatever notice the copy returned is shown, not just errors. The
    // result is the same with or without it.
    if (show_errors)
        show_notice(outcome.notice);
    return outcome.ok;
}

void PythonBasicOperationPage::_extract_materials()
{
    if (copy_current_materials(true))
        _show_resource_toast();
}

bool PythonBasicOperationPage::_extract_materials_for_navigation()
{
    return copy_current_materials(false);
}

void PythonBasicOperationPage::_show_resource_toast()
{
    if (!m_toast)
        return;
    if (m_toast_timer)
        m_toast_timer->stop();
    QWidget* parent = m_toast->parentWidget();
    // Centres the toast horizontally and puts its middle at 45% of the parent's height. A 200x60
    // toast in a 1000x600 parent lands at (400, 240).
    m_toast->move(parent->width() / 2 - m_toast->width() / 2,
                  static_cast<int>(parent->height() * 0.45) - m_toast->height() / 2);
    m_toast->show();
    m_toast->raise();
    // One single-shot timer is made on first use and then reused. Showing the toast again restarts
    // it, so the toast stays for two seconds after the latest extraction.
    if (!m_toast_timer) {
        m_toast_timer = new QTimer(this);
        m_toast_timer->setSingleShot(true);
        connect(m_toast_timer, &QTimer::timeout, this, [this] { _hide_resource_toast(); });
    }
    m_toast_timer->start(2000);
}

void PythonBasicOperationPage::_hide_resource_toast()
{
    if (!m_toast)
        return;
    if (m_toast_timer)
        m_toast_timer->stop();
    m_toast->hide();
}

void PythonBasicOperationPage::_open_original_materials_window()
{
    const MaterialFiles files = material_files_for_question(_current_question(), materials_setup());
    // The files are checked before a window is built, so a refusal leaves nothing to clean up.
    const PageNotice refusal = materials_window_refusal(files);
    if (refusal.kind != PageNotice::Kind::none) {
        show_notice(refusal);
        return;
    }
    auto* window = new MaterialsWindow(this, files.files, material_display_id(_current_question()));
    // The window's notices also go through show_notice, so they emit notice_shown as well. With
    // the page as context, the connection ends when the page is destroyed.
    connect(window, &MaterialsWindow::notice_requested, this, [this](const QString& title, const QString& text) {
        show_notice({PageNotice::Kind::information, title.toStdString(), text.toStdString()});
    });
    m_materials_window = window;
    window->show();
}

void PythonBasicOperationPage::_apply_reference_answer()
{
    show_notice(apply_question_answer(_current_question(), materials_setup()).notice);
}

} // namespace zedo::pages
