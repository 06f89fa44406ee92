#pragma once

namespace zedo::ui_kit {

/// Adds the "plugins" folder beside the running program to Qt's plugin search path. A program release keeps
/// Qt's plugins (the platform integration among them) there; call before the QApplication is made, which loads
/// the platform plugin. Does nothing when the program's folder cannot be found.
void add_release_plugin_folder();

} // namespace zedo::ui_kit
