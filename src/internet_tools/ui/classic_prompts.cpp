/*
 * Shows message, question, input and file dialogs and turns the answers into plain C++ values; in
 * the dialogs built here, an empty optional means the user cancelled. Simple messages and text
 * input are passed on to `ui_kit`. A command runner looks up a window's command by name and
 * reports its exceptions through the same prompts. Path helpers test whether a chosen path lies
 * below a given folder.
 */
#include "internet_tools/ui/classic_prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "base/errors.h"
#include "internet_tools/record_values.h"
#include "internet_tools/ui/classic_style.h"
#include "ui_kit/ui/account_widgets.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;

namespace {

// Builds Qt's filter syntax: a label "文本" with patterns *.txt and *.log gives "文本 (*.txt *.log)",
// and several filters are joined by ";;". An empty list gives an empty string, which leaves the
// dialog without a restriction.
QString filter_text(const std::vector<FileFilter>& filters)
{
    QStringList parts;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) {
            patterns << qt_text(pattern);
        }
        parts << qt_text(filter.label) + " (" + patterns.join(' ') + ")";
    }
    return parts.join(";;");
}

} // namespace

void ClassicPrompts::information(QWidget* parent, const std::string& title, const std::string& text)
{
    ui_kit::show_information(parent, title, text);
}

void ClassicPrompts::warning(QWidget* parent, const std::string& title, const std::string& text)
{
    ui_kit::show_warning(parent, title, text);
}

void ClassicPrompts::error(QWidget* parent, const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, qt_text(title), qt_text(text), QMessageBox::Ok, parent);
    // A box object is used instead of Qt's static helper so that the button can be relabelled
    // before it is shown.
    box.button(QMessageBox::Ok)->setText("确定");
    box.exec();
}

bool ClassicPrompts::ask_yes_no(QWidget* parent, const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Question, qt_text(title), qt_text(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText("是");
    box.button(QMessageBox::No)->setText("否");
    // Escape or closing the box counts as No, because Qt takes the only button with the No role as
    // the escape button.
    return box.exec() == QMessageBox::Yes;
}

std::optional<bool> ClassicPrompts::ask_yes_no_cancel(QWidget* parent, const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Question, qt_text(title), qt_text(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText("是");
    box.button(QMessageBox::No)->setText("否");
    box.button(QMessageBox::Cancel)->setText("取消");
    const int answer = box.exec();
    // Escape and closing the box also arrive here as Cancel, which keeps "no answer" apart from a
    // definite No.
    if (answer == QMessageBox::Cancel) {
        return std::nullopt;
    }
    return answer == QMessageBox::Yes;
}

std::optional<std::string> ClassicPrompts::ask_text(QWidget* parent, const std::string& title, const std::string& label,
                                                    const std::string& initial)
{
    return ui_kit::ask_text(parent, title, label, initial);
}

std::optional<int> ClassicPrompts::ask_integer(QWidget* parent, const std::string& title, const std::string& label,
                                               int initial, int minimum, int maximum)
{
    QInputDialog prompt(parent);
    prompt.setInputMode(QInputDialog::IntInput);
    prompt.setWindowTitle(qt_text(title));
    prompt.setLabelText(qt_text(label));
    // The range must be set before the value: a new spin box covers 0 to 99, so an initial 500 set
    // first would be cut to 99. An initial value outside the given range is moved to the nearest
    // limit.
    prompt.setIntRange(minimum, maximum);
    prompt.setIntValue(initial);
    prompt.setOkButtonText("确定");
    prompt.setCancelButtonText("取消");
    if (prompt.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return prompt.intValue();
}

std::optional<fs::path> ClassicPrompts::save_file(QWidget* parent, const fs::path& folder, const std::string& suggested,
                                                  const std::string& default_extension,
                                                  const std::vector<FileFilter>& filters)
{
    QFileDialog dialog(parent, "另存为", qt_text(path_text(folder)), filter_text(filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Drops the first character whatever it is, so `default_extension` must start with its dot:
    // ".txt" becomes "txt". Qt appends the suffix only when the typed name has none.
    dialog.setDefaultSuffix(qt_text(default_extension).remove(0, 1));
    dialog.selectFile(qt_text(suggested));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return utf8_path(std_text(dialog.selectedFiles().front()));
}

std::optional<fs::path> ClassicPrompts::open_file(QWidget* parent, const fs::path& folder,
                                                  const std::vector<FileFilter>& filters)
{
    const QString chosen = QFileDialog::getOpenFileName(parent, "打开", qt_text(path_text(folder)), filter_text(filters));
    // Qt returns a null string when the user cancels.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return utf8_path(std_text(chosen));
}

void ClassicPrompts::copy_to_clipboard(const std::string& text)
{
    QApplication::clipboard()->setText(qt_text(text));
}

// The result tells whether the name is known, not whether the command succeeded: a command that
// throws is reported to the user and still gives true. Exceptions not derived from std::exception
// pass through to the caller.
bool run_window_command(const CommandTable& commands, const std::string& name, ClassicPrompts& prompts, QWidget* parent,
                        const std::string& title)
{
    const auto found = commands.find(name);
    if (found == commands.end()) {
        return false;
    }
    try {
        found->second();
    } catch (const std::exception& error) {
        prompts.error(parent, title, error.what());
    }
    return true;
}

ClassicPrompts& default_prompts()
{
    // One shared instance, created on first use; callers get a reference and must not delete it.
    static ClassicPrompts prompts;
    return prompts;
}

std::optional<std::string> relative_inside(const fs::path& folder, const fs::path& chosen)
{
    // Both paths are made absolute and normalised as text, so "." and ".." are resolved before
    // comparing and neither path has to exist. With folder /a/b, /a/b/c/../x.txt gives "x.txt",
    // while /a/b/../x.txt becomes /a/x.txt and is refused.
    const fs::path root = fs::absolute(folder).lexically_normal();
    const fs::path target = fs::absolute(chosen).lexically_normal();
    const fs::path relative = target.lexically_relative(root);
    // The empty test must come first, since an empty path has no first element to read; it occurs
    // when the roots differ, such as two drives. "." means the folder itself, which is refused
    // too. Comparing the whole first element still accepts a file named "..notes".
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return std::nullopt;
    }
    return path_text(relative);
}

// For callers that treat a path outside the folder, or the folder itself, as an error rather than
// as a case to handle.
std::string relative_inside_or_throw(const fs::path& folder, const fs::path& chosen)
{
    const std::optional<std::string> relative = relative_inside(folder, chosen);
    if (!relative) {
        throw base::ValueError("path escaped candidate folder");
    }
    return *relative;
}

} // namespace zedo::internet_tools
