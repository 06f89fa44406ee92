#pragma once

#include <functional>
#include <string>

#include <QFont>
#include <QPushButton>

class QWidget;

namespace zedo::internet_tools {

/// The classic Windows palette of the simulated tools.
inline constexpr const char* CLASSIC_BG = "#f0f0f0";
inline constexpr const char* CLASSIC_BLUE = "#0a246a";
inline constexpr const char* CLASSIC_PRESSED = "#dcdcdc";
inline constexpr const char* CLASSIC_SEPARATOR = "#808080";

/// The "宋体" font of the classic windows at `points`, bold when asked.
QFont classic_font(int points, bool bold = false);

/// A raised push button with a one-pixel border in the classic colours, `width` characters wide; clicking runs
/// `command` (when given).
QPushButton* classic_button(QWidget* parent, const std::string& text, std::function<void()> command = {},
                            int width = 10);

/// Gives a top-level classic window its background colour.
void classic_background(QWidget* window);

/// UTF-8 text to and from Qt.
QString qt_text(const std::string& text);
std::string std_text(const QString& text);
/// Bytes read as UTF-8 with undecodable bytes dropped.
std::string decodable_text(const std::string& bytes);

} // namespace zedo::internet_tools
