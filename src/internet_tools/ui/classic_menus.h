#pragma once

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QBoxLayout;
class QLayout;
class QMenuBar;
class QWidget;

namespace zedo::internet_tools {

/// One entry of a classic menu table: a command (label and id), a cascade (label and children) or a
/// separator.
struct MenuEntry {
    std::string label;
    std::string command;
    std::vector<MenuEntry> children;
    bool separator = false;

    static MenuEntry item(std::string label, std::string command) { return {std::move(label), std::move(command), {}, false}; }
    static MenuEntry cascade(std::string label, std::vector<MenuEntry> children)
    {
        return {std::move(label), {}, std::move(children), false};
    }
    static MenuEntry line() { return {{}, {}, {}, true}; }
};

/// A menu of the bar: its label and entries.
struct MenuDef {
    std::string label;
    std::vector<MenuEntry> entries;
};

/// A tool-bar button: label and command id.
struct ToolbarAction {
    std::string label;
    std::string command;
};

/// The simulated browser's menu bar and tool bar.
const std::vector<MenuDef>& IE_MENU_SCHEMA();
const std::vector<ToolbarAction>& IE_TOOLBAR_ACTIONS();

/// The mail client's menu bar and tool bar (tool-bar buttons carry their own command ids, "tool_…").
const std::vector<MenuDef>& OUTLOOK_MENU_SCHEMA();
const std::vector<ToolbarAction>& OUTLOOK_TOOLBAR_ACTIONS();

/// The compose window's menu bar and tool bar.
const std::vector<MenuDef>& COMPOSE_MENU_SCHEMA();
const std::vector<ToolbarAction>& COMPOSE_TOOLBAR_ACTIONS();

/// Fills a menu bar from a menu table; choosing an entry calls `run` with its command id.
void build_menu_bar(QMenuBar* bar, const std::vector<MenuDef>& schema, const std::function<void(const std::string&)>& run);

/// Gives `window` a menu bar filled from `schema`, set as the menu bar of its `layout`; choosing an entry calls
/// `run` with its command id.
void add_menu_bar(QWidget* window, QLayout* layout, const std::vector<MenuDef>& schema,
                  const std::function<void(const std::string&)>& run);

/// Fills a toolbar row with one classic button of `width` characters per action, then a stretch; clicking a
/// button calls `run` with its command id.
void add_toolbar_buttons(QBoxLayout* row, QWidget* parent, const std::vector<ToolbarAction>& actions,
                         const std::function<void(const std::string&)>& run, int width);

/// Every command id of a table in menu order (repeats kept), separators left out.
std::vector<std::string> schema_commands(const std::vector<MenuDef>& schema);

} // namespace zedo::internet_tools
