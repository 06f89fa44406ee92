#include "ui_kit/ui/typography_fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <utility>

namespace zedo::ui_kit {

namespace {

// The Windows CJK families that the stacks and the settings name, and the installed families that stand in for
// them where they are missing (fonts-noto-cjk on Linux).
const std::vector<std::pair<const char*, const char*>>& font_stand_ins()
{
    static const std::vector<std::pair<const char*, const char*>> pairs = {
        {"Microsoft YaHei UI", "Noto Sans CJK SC"},
        {"Microsoft YaHei", "Noto Sans CJK SC"},
        {"SimHei", "Noto Sans CJK SC"},
        {"SimSun", "Noto Serif CJK SC"},
        {"KaiTi", "Noto Serif CJK SC"},
        {"FangSong", "Noto Serif CJK SC"},
    };
    return pairs;
}

// Registers a toolkit substitution for each missing Windows family whose stand-in is installed, and lists the
// family as available, so that fonts asked for by those names draw with the stand-in.
void add_stand_ins(QStringList& families)
{
    for (const auto& [wanted, stand_in] : font_stand_ins()) {
        const QString name = QString::fromUtf8(wanted);
        if (families.contains(name, Qt::CaseInsensitive) ||
            !families.contains(QString::fromUtf8(stand_in), Qt::CaseInsensitive)) {
            continue;
        }
        QFont::insertSubstitution(name, QString::fromUtf8(stand_in));
        families.append(name);
    }
}

} // namespace

QFont to_qfont(const FontSpec& desc)
{
    QFont font(QString::fromStdString(desc.family));
    if (desc.size < 0) {
        font.setPixelSize(-desc.size);
    } else if (desc.size > 0) {
        font.setPointSize(desc.size);
    }
    font.setWeight(desc.weight == "bold" ? QFont::Bold : QFont::Normal);
    return font;
}

std::string configure_typography(QWidget*)
{
    QStringList families = QFontDatabase::families();
    if (families.isEmpty()) {
        // Without a list of families the first family of the stack is used.
        return configure_typography_with(std::nullopt);
    }
    add_stand_ins(families);
    std::vector<std::string> available;
    available.reserve(static_cast<std::size_t>(families.size()));
    for (const QString& family : families) {
        available.push_back(family.toStdString());
    }
    return configure_typography_with(available);
}

} // namespace zedo::ui_kit
