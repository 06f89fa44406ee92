#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "base/value.h"

class QListWidget;
class QLabel;

namespace zedo::pages {

/// One line of the chapter search: "[{internal id}] {category} 第{position}题  {prompt}", the prompt's white space
/// collapsed to single blanks and cut to its first 80 characters.
std::string chapter_search_line(const base::Value& record);

/// "查找题目 - 共{}题" of the chapter office pages: every record a search found, one line each, the first selected.
/// A double click, Return or "进入题目" hands the selected record's id to the page, closes the window and brings
/// the page to the front.
class ChapterSearchWindow : public QWidget {
    Q_OBJECT

public:
    ChapterSearchWindow(QWidget* page, const base::Value& matches, std::function<void(const std::string&)> jump);

    QLabel* heading() const { return m_heading; }
    QListWidget* result_list() const { return m_list; }
    QWidget* enter_button() const { return m_enter; }
    /// Goes to the selected record (nothing when none is selected).
    void enter_selected();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::string> m_ids;
    std::function<void(const std::string&)> m_jump;
    QLabel* m_heading = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_enter = nullptr;
};

} // namespace zedo::pages
