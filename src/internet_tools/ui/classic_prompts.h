#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zedo::internet_tools {

/// One file-type filter of a file dialog: a label and its patterns ("*.json").
struct FileFilter {
    std::string label;
    std::vector<std::string> patterns;
};

/// The message boxes, prompts and file dialogs of the simulated tools. The windows ask through this interface
/// so that tests can answer in place of a user; the default implementation shows Qt's modal dialogs with the
/// Chinese button texts.
class ClassicPrompts {
public:
    virtual ~ClassicPrompts() = default;

    virtual void information(QWidget* parent, const std::string& title, const std::string& text);
    virtual void warning(QWidget* parent, const std::string& title, const std::string& text);
    virtual void error(QWidget* parent, const std::string& title, const std::string& text);
    /// A yes/no question; true for yes.
    virtual bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& text);
    /// A yes/no/cancel question: true for yes, false for no, absent for cancel.
    virtual std::optional<bool> ask_yes_no_cancel(QWidget* parent, const std::string& title, const std::string& text);
    /// A line of text; absent when cancelled.
    virtual std::optional<std::string> ask_text(QWidget* parent, const std::string& title, const std::string& label,
                                                const std::string& initial = {});
    /// A whole number within bounds; absent when cancelled.
    virtual std::optional<int> ask_integer(QWidget* parent, const std::string& title, const std::string& label,
                                           int initial, int minimum, int maximum);
    /// A file to save, starting in `folder` with `suggested` preset; absent when cancelled.
    virtual std::optional<std::filesystem::path> save_file(QWidget* parent, const std::filesystem::path& folder,
                                                           const std::string& suggested,
                                                           const std::string& default_extension,
                                                           const std::vector<FileFilter>& filters);
    /// A file to open, starting in `folder`; absent when cancelled.
    virtual std::optional<std::filesystem::path> open_file(QWidget* parent, const std::filesystem::path& folder,
                                                           const std::vector<FileFilter>& filters);
    /// Puts text on the clipboard.
    virtual void copy_to_clipboard(const std::string& text);
};

/// The commands of a window by name, as its menus and toolbars call them.
using CommandTable = std::map<std::string, std::function<void()>>;

/// Runs the command `name` from `commands`. A failing command (a state file that cannot be written, say) is
/// shown in an error box titled `title` and never leaves the window. False when the table has no such command.
bool run_window_command(const CommandTable& commands, const std::string& name, ClassicPrompts& prompts, QWidget* parent,
                        const std::string& title);

/// The prompts used by windows that were given none.
ClassicPrompts& default_prompts();

/// The path of `chosen` relative to `folder` (both made absolute), or absent when it does not lie inside.
std::optional<std::string> relative_inside(const std::filesystem::path& folder, const std::filesystem::path& chosen);

/// The path of `chosen` relative to the candidate `folder`; ValueError when it does not lie inside, so that a
/// file dialog answer outside the candidate folder is reported like any other refused path.
std::string relative_inside_or_throw(const std::filesystem::path& folder, const std::filesystem::path& chosen);

} // namespace zedo::internet_tools
