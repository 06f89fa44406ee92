#pragma once

#include <QLayout>
#include <QList>

namespace zedo::ui_kit {

/// A row that wraps: its items stand left to right in the order they were added, and an item that does not fit
/// the rest of the line begins the next one, so the row never asks for more width than its widest item. Each
/// line is as high as its tallest item, the others are centred in it; an item wider than the row gets the row's
/// width (and, when it has one, the height it needs at that width).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    /// Places the items in `rect` (only measures with `apply` false); returns the height used.
    int arrange(const QRect& rect, bool apply) const;
    int gap() const;

    QList<QLayoutItem*> m_items;
};

} // namespace zedo::ui_kit
