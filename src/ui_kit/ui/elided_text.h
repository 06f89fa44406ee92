#pragma once

class QLabel;
class QString;

namespace zedo::ui_kit {

/// The property that keeps a label's whole text while it shows an elided one.
inline constexpr const char* FULL_TEXT_PROPERTY = "zedo_full_text";

/// Shows `full` in a label of fixed geometry: the whole text when it fits the label's contents width, else the
/// text cut at the right with "…" and the whole text as the label's tooltip. The whole text stays in the
/// label's FULL_TEXT_PROPERTY. Call it once the label has its geometry, font and style.
void set_elided_text(QLabel* label, const QString& full);

} // namespace zedo::ui_kit
