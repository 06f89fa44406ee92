/*
 * Turns the program's own font records into Qt fonts and passes the installed font families to
 * configure_typography_with.
 */
#include "shell/ui/typography_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace zedo::shell {

QFont to_qfont(const FontSpec& spec)
{
    QFont font(QString::fromStdString(spec.family));
    // The sign picks the unit: -18 gives 18 pixels and 12 gives 12 points. Zero sets no size, so
    // Qt's default stays, because Qt rejects sizes of zero.
    if (spec.size < 0) {
        font.setPixelSize(-spec.size);
    } else if (spec.size > 0) {
        font.setPointSize(spec.size);
    }
    font.setWeight(spec.weight == "bold" ? QFont::Bold : QFont::Normal);
    return font;
}

std::string configure_typography(QWidget*)
{
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty()) {
        // Without a list of families the first family of the stack is used.
        return configure_typography_with(std::nullopt);
    }
    std::vector<std::string> available;
    available.reserve(static_cast<std::size_t>(families.size()));
    for (const QString& family : families) {
        available.push_back(family.toStdString());
    }
    return configure_typography_with(available);
}

} // namespace zedo::shell
