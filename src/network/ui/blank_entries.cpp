/*
 * Creates the numbered answer fields of a question and moves their texts in and out as a list.
 * Both placement variants go through make_blank, which appends each field to m_entries, so
 * creation order fixes the number shown and the index in texts() and restore(). User edits and the
 * return key reach the owner through on_change and on_enter. The handlers hold `this`, so the
 * BlankEntries object must stay at its address while its fields can still emit signals.
 */
#include "network/ui/blank_entries.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::network {

QWidget* blank_number_badge(QWidget* parent, int number, const std::string& background)
{
    auto* badge = new ui_kit::Canvas(parent);
    badge->setObjectName("blank_number_badge");
    badge->setFixedSize(36, 34);
    badge->setStyleSheet("background: " + ui_kit::token_css(background) + ";");
    ui_kit::ItemOptions circle;
    circle.fill = ui_kit::color("mint");
    circle.outline = ui_kit::color("mint_dark");
    circle.width = 2;
    // The circle spans 3 to 33 by 2 to 32, so its centre is (18, 17), where the number is placed.
    badge->create_oval(3, 2, 33, 32, circle);
    ui_kit::ItemOptions label;
    label.text = std::to_string(number);
    label.font = ui_kit::font_for("body_strong");
    label.fill = ui_kit::color("mint_dark");
    badge->create_text(18, 17, label);
    return badge;
}

QLineEdit* BlankEntries::make_blank(QWidget* row, const std::string& background, int width_chars, int underline_width)
{
    // The row must already have a QBoxLayout; with another layout or none the cast gives null and
    // the next use of it crashes.
    auto* layout = qobject_cast<QBoxLayout*>(row->layout());
    const int number = static_cast<int>(m_entries.size()) + 1;
    layout->addWidget(blank_number_badge(row, number, background));
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    auto* entry = new QLineEdit(row);
    entry->setObjectName("network_blank_" + QString::number(number));
    entry->setFrame(false);
    entry->setFont(ui_kit::to_qfont(ui_kit::font_for("code_strong")));
    entry->setStyleSheet("background: " + ui_kit::token_css(background) + "; color: " + ui_kit::token_css("ink") +
                         "; padding: 2px 0px; border: none;");
    // Width follows the font: with a zero 10 pixels wide, 24 characters give 24 * 10 + 4 = 244
    // pixels.
    entry->setFixedWidth(entry->fontMetrics().horizontalAdvance('0') * width_chars + 4);
    auto* underline = new QWidget(row);
    underline->setFixedSize(underline_width, 2);
    underline->setStyleSheet("background: " + ui_kit::token_css("orange") + ";");
    column->addWidget(entry);
    column->addWidget(underline);
    layout->addSpacing(8);
    layout->addLayout(column);
    QObject::connect(entry, &QLineEdit::textChanged, entry, [this, entry](const QString& text) {
        // A line break would split the stored answer into one more line and shift every later blank: it becomes
        // a space, and the corrected text is stored by the change this replacement causes.
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            QString flat = text;
            // The pair goes first so that "a\r\nb" becomes "a b" with one space; replacing the
            // single characters first would leave two.
            flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
            flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const int cursor = entry->cursorPosition();
            entry->setText(flat);
            // setText moves the cursor to the end, so the old position is put back, capped because
            // collapsing a pair shortens the text.
            entry->setCursorPosition(std::min(cursor, static_cast<int>(flat.size())));
            return;
        }
        // A flag is used and signals are not blocked, so line breaks are still replaced while
        // texts are being restored.
        if (!m_restoring && on_change) {
            on_change();
        }
    });
    QObject::connect(entry, &QLineEdit::returnPressed, entry, [this]() {
        if (on_enter) {
            on_enter();
        }
    });
    // Held as a QPointer, which turns null when Qt deletes the field, so later reads can detect
    // that.
    m_entries.emplace_back(entry);
    return entry;
}

QLineEdit* BlankEntries::make_inline_blank(QWidget* row, const std::string& background)
{
    // The badge, the entry and its underline are one unit of the row, which never splits it across lines.
    auto* unit = new QWidget(row);
    unit->setObjectName(QStringLiteral("network_blank_unit"));
    auto* layout = new QHBoxLayout(unit);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(2);
    QLineEdit* entry = make_blank(unit, background, 24, 190);
    row->layout()->addWidget(unit);
    return entry;
}

QWidget* BlankEntries::row_of(const QLineEdit* entry)
{
    // An inline blank sits in a wrapper unit, recognised by its object name, so its row is one
    // level further up. Any other blank has the row as its direct parent.
    QWidget* parent = entry->parentWidget();
    return parent->objectName() == QStringLiteral("network_blank_unit") ? parent->parentWidget() : parent;
}

QLineEdit* BlankEntries::make_embedded_blank(QWidget* parent, const std::string& background, int width,
                                             const std::string& suffix)
{
    auto* row = new QWidget(parent);
    row->setStyleSheet("background: " + ui_kit::token_css(background) + ";");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 5, 8, 5);
    // The layout has to exist before this call, which adds the badge and field to it. The suffix
    // and the stretch follow, keeping everything packed to the left.
    QLineEdit* entry = make_blank(row, background, width, 210);
    if (!suffix.empty()) {
        auto* label = new QLabel(QString::fromStdString(suffix), row);
        label->setFont(ui_kit::to_qfont(ui_kit::font_for("code_strong")));
        layout->addSpacing(4);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    qobject_cast<QBoxLayout*>(parent->layout())->addWidget(row);
    return entry;
}

std::vector<std::string> BlankEntries::texts() const
{
    std::vector<std::string> texts;
    for (const QPointer<QLineEdit>& entry : m_entries) {
        // A deleted field still yields an empty text, so later blanks keep their index.
        texts.push_back(entry ? entry->text().toStdString() : std::string());
    }
    return texts;
}

void BlankEntries::restore(const std::vector<std::string>& texts)
{
    m_restoring = true;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]) {
            // Missing texts clear their field and surplus ones are ignored: three fields restored
            // from just "a" hold "a", "" and "".
            m_entries[i]->setText(QString::fromStdString(i < texts.size() ? texts[i] : std::string()));
        }
    }
    m_restoring = false;
}

} // namespace zedo::network
