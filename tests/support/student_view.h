#pragma once

// Looking at windows as a student does: every visible button labelled and inside its window (and, inside a
// scrolled area, reachable without sideways scrolling), no visible text wider than the place it is shown in
// unless it ends in "…" with the whole text in its tooltip, no English word in what the Chinese interface shows,
// and the window on its screen. The checks read the real widgets and canvas items of the windows under test.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class QWidget;

namespace zedo::testing {

/// One thing a student would find wrong: the window's title, the widget (its class and text) and what is wrong.
struct LookFault {
    std::string window;
    std::string widget;
    std::string what;
};

/// The faults of one window and its visible descendants. `allowed` adds words the window may show (a question's
/// own file names, say) to the English-word check's list.
std::vector<LookFault> look_at_window(QWidget* window, const std::vector<std::string>& allowed = {});

/// A walk through the windows a student passes: each step looks at every visible top-level window (or at one
/// window, such as a message box about to be answered) and keeps the faults under the step's name.
class StudentWalk {
public:
    explicit StudentWalk(std::vector<std::string> allowed = {}) : m_allowed(std::move(allowed)) {}

    /// Looks at every visible top-level window.
    void look(const std::string& step);
    /// Looks at one window.
    void look_at(const std::string& step, QWidget* window);
    /// How many windows were looked at.
    int windows_seen() const { return m_windows; }
    /// Success when no step found a fault; else every fault, one a line.
    ::testing::AssertionResult clean() const;

private:
    std::vector<std::string> m_allowed;
    std::vector<std::string> m_faults;
    int m_windows = 0;
};

/// The contrast ratio of two colours (WCAG 2: relative luminances, 1 to 21).
double contrast(const QColor& first, const QColor& second);

/// The share of the pixels in `area` whose contrast with the area's most frequent colour (its background) is at
/// least 4.5:1: how much of a row's text can be read.
double legible_share(const QImage& picture, const QRect& area);

} // namespace zedo::testing
