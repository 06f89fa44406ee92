#pragma once

#include <QWidget>
#include <string>

#include "ui_kit/ui/canvas.h"

namespace zedo::ui_kit {

/// The options of a RoundedContainer; colours are "#RRGGBB" texts.
struct RoundedContainerOptions {
    std::string fill;    ///< Required: the card fill and the body's background.
    std::string outline; ///< Default `line`.
    double radius = 22;
    int padding_x = 18;
    int padding_y = 18;
};

/// A rounded card drawn behind ordinary widgets: callers build inside body(), which is kept inside the padding.
class RoundedContainer : public Canvas {
    Q_OBJECT

public:
    RoundedContainer(QWidget* parent, RoundedContainerOptions options);

    QWidget* body() const { return m_body; }
    const RoundedContainerOptions& options() const { return m_options; }
    /// Changes the outline of the card (the error view of the scoring window uses it).
    void set_outline(const std::string& outline);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layout_card();

    RoundedContainerOptions m_options;
    QWidget* m_body = nullptr;
};

/// The options of a RoundedPanel.
struct RoundedPanelOptions {
    std::string fill;    ///< Default `panel`.
    std::string outline; ///< Default `line`.
    double radius = 24;
    int padding_x = 18;
    int padding_y = 14;
};

/// The fixed-height card of the account dialogs; callers build inside window_frame().
class RoundedPanel : public Canvas {
    Q_OBJECT

public:
    RoundedPanel(QWidget* parent, int height, RoundedPanelOptions options = {});

    QWidget* window_frame() const { return m_frame; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RoundedPanelOptions m_options;
    QWidget* m_frame = nullptr;
};

/// A plain widget painted in one colour (the inner frames of the cards).
QWidget* make_filled_frame(QWidget* parent, const std::string& colour);

} // namespace zedo::ui_kit
