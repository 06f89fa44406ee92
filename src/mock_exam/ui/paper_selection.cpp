/*
 * Builds and runs the modal window in which a candidate picks a set number for each question kind.
 * The constructor turns the selection rows into headings and drop-downs and keeps each drop-down
 * with its row key in m_combos, which the lookup and the selections read afterwards. Confirming
 * converts the drop-down texts back to numbers and passes them to the derived class's build; an
 * exception from either step becomes a message box and leaves the window open. Cancelling marks
 * the dialog as done, after which confirm and cancel return at once.
 */
#include "mock_exam/ui/paper_selection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::mock_exam {

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

std::int64_t selection_sets(const base::Value& counts, const std::string& key)
{
    // Counts that are not a map, or that lack the key, arrive here as NaN and give 0. The check
    // must come before the cast, since converting NaN to an integer is undefined. A fraction is
    // cut off, so 3.7 gives 3.
    const double number = member_number(counts.is_map() ? counts.get(key) : nullptr);
    return std::isnan(number) ? 0 : static_cast<std::int64_t>(number);
}

std::int64_t set_number_of(const std::string& text)
{
    std::string digits = text;
    // Removes the first occurrence of each mark with its full UTF-8 byte length, so "第12套" leaves
    // "12". Plain digits without the marks pass as well.
    for (const char* mark : {"第", "套"}) {
        const std::size_t at = digits.find(mark);
        if (at != std::string::npos)
            digits.erase(at, std::string(mark).size());
    }
    // The empty rest needs its own test, because all_of is true for an empty range and stoll would
    // then fail with a different exception.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw base::ValueError("“" + text + "”不是有效的套号");
    return std::stoll(digits);
}

PaperSelectionDialog::PaperSelectionDialog(QWidget* parent, int width, int height,
                                           const std::vector<SelectionRow>& rows, const char* confirm_label,
                                           bool with_back)
    : QDialog(parent)
{
    setWindowTitle("指定考试题目");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(width, height);
    setStyleSheet(q("QDialog { background: " + ui_kit::color("card_background") + "; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 16);
    if (with_back) {
        auto* title = new QLabel("指定考试题目", this);
        title->setFont(ui_kit::to_qfont(ui_kit::scaled_font("section_title")));
        title->setFixedHeight(52);
        layout->addWidget(title);
    } else {
        // The Office dialog is borderless: its own title bar carries the title and the close button, and
        // dragging the bar or its title moves the dialog.
        setWindowFlag(Qt::FramelessWindowHint, true);
        layout->setContentsMargins(1, 1, 1, 16);
        m_title_bar = new QWidget(this);
        m_title_bar->setFixedHeight(30);
        m_title_bar->setStyleSheet(q("background: " + ui_kit::color("secondary_background") + ";"));
        auto* bar = new QHBoxLayout(m_title_bar);
        bar->setContentsMargins(10, 0, 0, 0);
        m_title_label = new QLabel("指定考试题目", m_title_bar);
        m_title_label->setFont(ui_kit::to_qfont(ui_kit::scaled_font("body_strong")));
        bar->addWidget(m_title_label, 1);
        auto* close_button = new QPushButton("×", m_title_bar);
        close_button->setFlat(true);
        close_button->setFixedWidth(40);
        close_button->setStyleSheet(q("QPushButton:pressed { background: " + ui_kit::color("wrong") + "; color: " +
                                      ui_kit::color("on_primary") + "; }"));
        connect(close_button, &QPushButton::clicked, this, &PaperSelectionDialog::cancel);
        bar->addWidget(close_button);
        layout->addWidget(m_title_bar);
        install_window_drag(m_title_bar, this);
        install_window_drag(m_title_label, this);
    }
    auto* body = new QVBoxLayout;
    for (const SelectionRow& row : rows) {
        if (row.heading) {
            auto* heading = new QLabel(q(row.label), this);
            heading->setFont(ui_kit::to_qfont(ui_kit::scaled_font("section_regular")));
            heading->setContentsMargins(0, 7, 0, 4);
            body->addWidget(heading);
            continue;
        }
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(q(row.label), this);
        label->setFont(ui_kit::to_qfont(ui_kit::scaled_font("question_regular")));
        // Both tests belong to the condition before the question mark: rows whose key starts with
        // "choice:" and all rows of the dialog with a back button are indented by 34, the others
        // by 12.
        label->setContentsMargins(row.key.rfind("choice:", 0) == 0 || with_back ? 34 : 12, 0, 10, 0);
        auto* combo = new QComboBox(this);
        combo->setEditable(false);
        combo->setFont(ui_kit::to_qfont(ui_kit::scaled_font("body_large")));
        // A row without sets stays visible but disabled. Its placeholder still goes through
        // set_number_of on confirming, where it is refused, so one such row keeps the paper from
        // being built.
        if (row.sets <= 0) {
            combo->addItem("无可用试题");
            combo->setEnabled(false);
        } else {
            for (std::int64_t set = 1; set <= row.sets; ++set)
                combo->addItem(q("第" + std::to_string(set) + "套"));
        }
        line->addWidget(label, 1);
        line->addWidget(combo);
        body->addLayout(line);
        // Only rows with a drop-down are recorded; headings have left the loop by now, so combo
        // gives null for their keys and selections leaves them out.
        m_combos.emplace_back(row.key, combo);
    }
    body->addStretch(1);
    layout->addLayout(body, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    if (with_back) {
        auto* back = new QPushButton("返回", this);
        connect(back, &QPushButton::clicked, this, &PaperSelectionDialog::cancel);
        actions->addWidget(back);
    }
    auto* ok = new QPushButton(confirm_label, this);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(q("QPushButton { background: " + ui_kit::color("primary") + "; color: " +
                        ui_kit::color("on_primary") + "; border: none; padding: 6px 18px; } QPushButton:pressed { background: " +
                        ui_kit::color("primary_pressed") + "; }"));
    connect(ok, &QPushButton::clicked, this, &PaperSelectionDialog::confirm);
    actions->addWidget(ok);
    layout->addLayout(actions);
}

void PaperSelectionDialog::open_modal()
{
    // Centres the dialog in global coordinates: a home 1000 wide and a dialog 600 wide give an
    // offset of 200. A home smaller than the dialog gives 0, so their top left corners line up.
    if (QWidget* home = parentWidget()) {
        const QPoint origin = home->mapToGlobal(QPoint(0, 0));
        move(origin.x() + std::max(0, (home->width() - width()) / 2),
             origin.y() + std::max(0, (home->height() - height()) / 2));
    }
    // Modality has to be set before show, as Qt does not apply a change to a window that is
    // already visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    ui_kit::animate_window_opacity(this, 0, 1, "page", "enter");
    raise();
    activateWindow();
}

QComboBox* PaperSelectionDialog::combo(const std::string& key) const
{
    for (const auto& [row, box] : m_combos)
        if (row == key)
            return box;
    return nullptr;
}

base::Value PaperSelectionDialog::selections() const
{
    base::Map chosen;
    for (const auto& [key, box] : m_combos)
        chosen.set(key, set_number_of(box->currentText().toStdString()));
    return base::Value(std::move(chosen));
}

void PaperSelectionDialog::confirm()
{
    if (m_done)
        return;
    try {
        const base::Value chosen = selections();
        // Nothing here sets m_done or closes the window after a successful build, so that is left
        // to the derived class.
        build(chosen);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, "指定考试题目", q(error.what()));
        return;
    }
}

void PaperSelectionDialog::cancel()
{
    if (m_done)
        return;
    // Set before done, whose signals could otherwise lead back into confirm or cancel.
    m_done = true;
    QDialog::done(QDialog::Rejected); // hides (and with delete-on-close deletes) without a close request
}

} // namespace zedo::mock_exam
