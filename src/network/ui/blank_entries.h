#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// The numbered blanks of a network question. Blank i (from 1) is the i-th blank made since the last clear: the
// blank order of every question builder is the rule order of its scoring.
namespace zedo::network {

/// The round number badge in front of a blank: 36 × 34 px, a mint circle with a dark mint outline, the number in
/// body_strong.
QWidget* blank_number_badge(QWidget* parent, int number, const std::string& background);

class BlankEntries {
public:
    /// Called after every edit of a blank's text (the page stores the answers), not while texts are restored.
    std::function<void()> on_change;
    /// Called when Enter is pressed in a blank (the plain submit).
    std::function<void()> on_enter;

    /// Forgets every blank, so that the next one is number 1.
    void clear() { m_entries.clear(); }
    /// Makes the next blank at the end of the row's layout, as one unit that a wrapping row never splits: badge,
    /// entry of 24 characters on the row's background (`panel` unless given) and a 190 px orange underline.
    QLineEdit* make_inline_blank(QWidget* row, const std::string& background = "panel");
    /// The row a blank stands in (the row given to make_inline_blank or the row make_embedded_blank made).
    static QWidget* row_of(const QLineEdit* entry);
    /// Makes a row of its own in `parent` (whose layout must be a box) with the next blank, an entry of `width`
    /// characters on `background`, a 210 px underline and, when given, the suffix label.
    QLineEdit* make_embedded_blank(QWidget* parent, const std::string& background, int width = 22,
                                   const std::string& suffix = {});

    std::size_t size() const { return m_entries.size(); }
    QLineEdit* entry(std::size_t index) const { return m_entries.at(index); }
    /// The texts of the blanks in order (empty for a blank whose widget is gone).
    std::vector<std::string> texts() const;
    /// Writes the texts back (blank i gets text i, or empty) without calling on_change.
    void restore(const std::vector<std::string>& texts);

private:
    QLineEdit* make_blank(QWidget* row, const std::string& background, int width_chars, int underline_width);

    std::vector<QPointer<QLineEdit>> m_entries;
    bool m_restoring = false;
};

} // namespace zedo::network
