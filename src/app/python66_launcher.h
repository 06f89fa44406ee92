#pragma once

#include <memory>

#include "app/app_startup.h"

class QApplication;

// The second start of the application, limited to subject 66 (二级Python语言程序设计).
namespace zedo::app {

/// The subject code and the level this start keeps.
inline constexpr const char* PYTHON66_CODE = "66";
inline constexpr const char* PYTHON66_LEVEL = "二级";

/// Keeps only the subjects whose code is "66" and the single level "二级".
void narrow_to_python66(shell::SelectorCatalog& catalog);

/// The shared start-up steps for subject 66 alone, then the selector window, shown. None of the normal start's
/// other steps run: no taskbar identity, no health marker, no catalogue synchronisation pass, no
/// learning-record uploader and no cloud services. Throws when the catalogue cannot be created or read.
std::unique_ptr<shell::SubjectSelectorApp> start_python66_application(QApplication& application,
                                                                      const StartupOptions& options = {});

} // namespace zedo::app
