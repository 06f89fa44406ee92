#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui_kit/ui/containers.h"

class QScrollArea;

namespace zedo::ui_kit {
class ChoiceCategoryCard;
}

namespace zedo::network {

/// The category rail of the fill-in page: a rounded sidebar 248 px wide with the heading "章节知识点", the hint
/// "点击切换题库范围" and a scrolling list of category cards (name and count). The first card starts selected; a
/// click on card i calls `on_select(i)`. The wheel over the list or a card scrolls it one unit per event.
class CategoryRail : public ui_kit::RoundedContainer {
public:
    CategoryRail(QWidget* parent, const std::vector<std::pair<std::string, int>>& categories,
                 std::function<void(int)> on_select);

    /// Marks card `index` selected and every other one unselected.
    void set_selected(int index);
    const std::vector<ui_kit::ChoiceCategoryCard*>& cards() const { return m_cards; }
    QScrollArea* scroll() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* m_scroll = nullptr;
    std::vector<ui_kit::ChoiceCategoryCard*> m_cards;
};

} // namespace zedo::network
