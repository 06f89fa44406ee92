#pragma once

namespace zedo::launcher {

/// The KarvoZEDO program: finds and adopts the installation, then shows the window that updates and starts
/// the application. Returns the process exit code.
int launcher_main(int argc, char** argv);

} // namespace zedo::launcher
