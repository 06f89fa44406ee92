#pragma once

#include <QLabel>
#include <QTextOption>

class QTextLayout;

namespace zedo::ui_kit {

/// A label whose plain text wraps inside its width wherever it must: at word boundaries first, and inside a run
/// without any (a formula, a path) when the run alone is wider than the label, which QLabel's word wrap cannot
/// do. Its height follows its width (height for width), so a layout gives it the lines it needs. Keep a unit
/// such as "15分" together with U+2060 WORD JOINER between its parts.
class WrapLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrapLabel(const QString& text, QWidget* parent = nullptr);

    /// The wrap mode the label lays its text out with.
    static constexpr QTextOption::WrapMode WRAP_MODE = QTextOption::WrapAtWordBoundaryOrAnywhere;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// Lays the text out in lines of `width` pixels; returns the height of the lines.
    qreal lay_out(QTextLayout& layout, qreal width) const;
};

} // namespace zedo::ui_kit
