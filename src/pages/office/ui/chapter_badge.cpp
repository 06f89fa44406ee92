/*
 * Draws the badge afresh on each redraw: the old items are removed, then the circle and the number
 * are created in the current palette.
 */
#include "pages/office/ui/chapter_badge.h"

#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

WpsChapterQuestionNumberBadge::WpsChapterQuestionNumberBadge(QWidget* parent, std::string number, int size)
    : ui_kit::QuestionNumberBadge(parent, std::move(number), size, false, false), m_side(size)
{
    // The first drawing is made here because a virtual call in the base constructor would not
    // reach this class's redraw.
    redraw();
}

void WpsChapterQuestionNumberBadge::redraw()
{
    delete_items("all");
    const ui_kit::BadgePalette& palette = current_palette();
    ui_kit::ItemOptions circle;
    circle.fill = palette.fill;
    circle.outline = palette.outline;
    circle.width = 2;
    circle.tags = {"badge_circle"};
    create_oval(3, 3, m_side - 3, m_side - 3, circle);
    create_text(m_side / 2.0, m_side / 2.0,
                ui_kit::text_options(number(), ui_kit::font_for("body_strong"), palette.text, "center",
                                     {"badge_number"}));
    update();
}

} // namespace zedo::pages
