#pragma once

#include <QFrame>
#include <QLabel>
#include <cstddef>
#include <functional>

#include "base/value.h"

class QGridLayout;

// One scoring point of the Python score report's list: a wrapped title button, the score and status, and the
// target file.
namespace zedo::subjects {

/// What a card asks of its report.
struct PointCardActions {
    std::function<void(std::size_t index)> select;
    /// Moves the selection by a step among the visible cards (−1, +1), or to the first (−2) or last (+2) one.
    std::function<void(int step)> move;
};

/// The focusable, word-wrapped title of a card; Return, the arrows, Home and End act on the selection.
class PointCardButton : public QLabel {
    Q_OBJECT

public:
    PointCardButton(const QString& text, QWidget* parent);

signals:
    void activated();
    void moved(int step);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class PointCard : public QFrame {
    Q_OBJECT

public:
    PointCard(std::size_t index, const base::Value& row, PointCardActions actions, QWidget* parent = nullptr);

    std::size_t index() const { return m_index; }
    PointCardButton* button() const { return m_button; }
    /// Paints the selected, hovered or resting state.
    void repaint_state(bool selected);
    bool hovered() const { return m_hovered; }
    /// True while the score and the status take a line each because the card is too narrow for both.
    bool stacked() const { return m_stacked; }
    QString status_text() const { return m_status->text(); }
    QString file_text() const { return m_file->text(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_score_line(bool stacked);

    std::size_t m_index;
    PointCardActions m_actions;
    PointCardButton* m_button;
    QLabel* m_score;
    QLabel* m_status;
    QLabel* m_file;
    QGridLayout* m_grid;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_stacked = false;
};

} // namespace zedo::subjects
