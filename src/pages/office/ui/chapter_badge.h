#pragma once

#include <string>

#include "ui_kit/ui/question_badges.h"

namespace zedo::pages {

/// The question number of the chapter office pages: a circle 3 pixels inside a square canvas with a 2-pixel
/// outline and the number centred in the strong body font, in the palette of the question's result ("correct",
/// "wrong", otherwise the neutral card palette). Number and result change at once, without animation.
class WpsChapterQuestionNumberBadge : public ui_kit::QuestionNumberBadge {
    Q_OBJECT

public:
    explicit WpsChapterQuestionNumberBadge(QWidget* parent, std::string number = "1", int size = 36);

    void redraw() override;

private:
    int m_side;
};

} // namespace zedo::pages
