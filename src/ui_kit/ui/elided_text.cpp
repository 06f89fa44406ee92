#include "ui_kit/ui/elided_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>

namespace zedo::ui_kit {

void set_elided_text(QLabel* label, const QString& full)
{
    // The style sheet's font and padding count, so the label is polished before it is measured.
    label->ensurePolished();
    const QString shown = QFontMetrics(label->font()).elidedText(full, Qt::ElideRight, label->contentsRect().width());
    label->setText(shown);
    label->setToolTip(shown == full ? QString() : full);
    label->setProperty(FULL_TEXT_PROPERTY, full);
}

} // namespace zedo::ui_kit
