#include "ui_kit/ui/release_plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <exception>

#include "platform/environment.h"

namespace zedo::ui_kit {

void add_release_plugin_folder()
{
    try {
        const std::filesystem::path folder = platform::executable_folder() / "plugins";
        QCoreApplication::addLibraryPath(QDir::fromNativeSeparators(QString::fromStdU16String(folder.u16string())));
    } catch (const std::exception&) {
        // Without the program's folder Qt keeps its own plugin path.
    }
}

} // namespace zedo::ui_kit
