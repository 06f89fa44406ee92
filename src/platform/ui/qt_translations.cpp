/*
 * Tries to load Qt's Chinese catalogue from a list of folders in order and installs the first one
 * that loads.
 */
#include "platform/ui/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <exception>

#include "platform/environment.h"

namespace zedo::platform {

bool install_qt_translations(QCoreApplication& application)
{
    QStringList folders;
    try {
        const std::filesystem::path beside = executable_folder() / "translations";
        folders << QDir::fromNativeSeparators(QString::fromStdU16String(beside.u16string()));
    } catch (const std::exception&) {
        // Without the program's folder only Qt's own translations folder is searched.
    }
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The application owns the translator as its parent, which keeps it alive after this function
    // returns; installTranslator does not take ownership.
    auto* translator = new QTranslator(&application);
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    // Nothing loaded, so the unused translator is freed now instead of staying until the
    // application ends.
    delete translator;
    return false;
}

} // namespace zedo::platform
