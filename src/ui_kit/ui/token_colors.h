#pragma once

#include <QColor>
#include <QString>
#include <string>

#include "ui_kit/ui_tokens.h"

// Design-token colours in the two forms the windows use.
namespace zedo::ui_kit {

/// A design token's colour as style-sheet text ("#rrggbb").
inline QString token_css(const std::string& token)
{
    return QString::fromStdString(color(token));
}

/// A design token's colour for painting and palettes.
inline QColor token_qcolor(const std::string& token)
{
    return QColor(token_css(token));
}

} // namespace zedo::ui_kit
