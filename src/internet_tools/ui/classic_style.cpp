/*
 * Supplies the fonts, buttons and background of the classic windows and carries text between UTF-8
 * strings and Qt. A button takes its font from classic_font and its label through qt_text, and a
 * click runs the given command inside a handler that turns standard exceptions into an error box.
 * That box comes from default_prompts(), even when the window around the button uses other
 * prompts.
 */
#include "internet_tools/ui/classic_style.h"

#include <exception>

#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

#include "internet_tools/ui/classic_prompts.h"

namespace zedo::internet_tools {

QFont classic_font(int points, bool bold)
{
    QFont font("SimSun");
    font.setFamilies({"宋体", "SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC"});
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QPushButton* classic_button(QWidget* parent, const std::string& text, std::function<void()> command, int width)
{
    auto* button = new QPushButton(qt_text(text), parent);
    button->setFont(classic_font(9));
    button->setStyleSheet(QString("QPushButton { background: %1; border: 1px outset #a0a0a0; padding: 2px 6px; }"
                                  "QPushButton:pressed { background: %2; border-style: inset; }")
                              .arg(CLASSIC_BG, CLASSIC_PRESSED));
    // The metrics are read from the button's own font, so setFont has to come first. With an
    // average character of 6 pixels and width 10 the minimum is 72 pixels.
    button->setMinimumWidth(QFontMetrics(button->font()).averageCharWidth() * width + 12);
    if (command) {
        // Errors never leave the event loop: a failing command is reported over the button's window.
        QObject::connect(button, &QPushButton::clicked, button, [button, command = std::move(command)] {
            try {
                command();
            } catch (const std::exception& error) {
                default_prompts().error(button->window(), std_text(button->window()->windowTitle()), error.what());
            }
        });
    }
    return button;
}

void classic_background(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(CLASSIC_BG));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

QString qt_text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string std_text(const QString& text)
{
    return text.toStdString();
}

// fromUtf8 turns undecodable bytes into U+FFFD, which is then removed; a U+FFFD already present in
// the input goes too.
std::string decodable_text(const std::string& bytes)
{
    return std_text(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).remove(QChar::ReplacementCharacter));
}

} // namespace zedo::internet_tools
