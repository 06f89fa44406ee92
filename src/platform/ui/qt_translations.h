#pragma once

class QCoreApplication;

namespace zedo::platform {

/// Loads Qt's own Chinese translations ("qtbase_zh_CN.qm") and installs them on `application`, so that the
/// standard buttons and dialogs Qt draws read 确定, 取消, 是, 否 as the rest of the interface does. The file is
/// looked for in the "translations" folder beside the running program (a program release and the Windows deploy
/// keep it there), then in Qt's own translations folder. The interface is Chinese whatever the system's language,
/// so the Chinese catalogue is taken always. Returns whether one was installed; without one Qt's English stays.
bool install_qt_translations(QCoreApplication& application);

} // namespace zedo::platform
