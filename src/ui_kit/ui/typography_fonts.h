#pragma once

#include <QFont>

#include "ui_kit/ui_typography.h"

class QWidget;

namespace zedo::ui_kit {

/// The toolkit font of a FontSpec: a negative size is pixels, a positive one points.
QFont to_qfont(const FontSpec& desc);

/// Resolves both active families from the toolkit's installed font families (fontconfig on Linux) and returns
/// the proportional family. Windows CJK families that are missing but have an installed stand-in (Noto CJK) are
/// registered as substitutions and count as installed. The families are those of the application's display; the
/// window argument is accepted for symmetry with the callers.
std::string configure_typography(QWidget* window = nullptr);

} // namespace zedo::ui_kit
