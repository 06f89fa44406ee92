#pragma once

#include "ui_kit/ui_typography.h"

class QTextDocument;
class QWidget;

namespace zedo::ui_kit {

/// The reader font: the question font of role "reader_body" (configured family, configured size), normal weight.
FontSpec reader_font();

/// The text spacing of the reader font as measured on the widget's display.
TextSpacing reader_spacing(const QWidget* widget);

/// Sets the tag "reader_section" to the reader family and size in bold, removes it from the whole text and tags
/// every line that holds only a section label. The text itself is not changed.
void style_reader_text(QTextDocument& document);

} // namespace zedo::ui_kit
