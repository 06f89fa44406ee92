/*
 * Lets the user restrict a page's questions to certain exam sessions. Radio buttons select the
 * mode and check boxes the sessions, and both feed `m_mode`, which confirm() reads. confirm()
 * works out the chosen sessions, filters the list supplied by the `rebuild` callback and hands the
 * result to `apply`. The window closes only when something is left to show; otherwise it stays
 * open and the page's list is untouched.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "pages/operation/ui/dialogs.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

OperationBankFilter::OperationBankFilter(QWidget* page, std::vector<long long> offered,
                                         std::function<std::string(long long)> date,
                                         std::function<Value::Items()> rebuild, std::function<void(Value::Items)> apply,
                                         bool ms_office_variant)
    : QWidget(page, Qt::Window), m_offered(std::move(offered)), m_rebuild(std::move(rebuild)), m_apply(std::move(apply))
{
    // Closing the window also destroys it, so it must be created with new and not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    const ui_kit::LayoutContract layout = ui_kit::dialog_layout("python_operation_bank_filter");
    setWindowTitle("设置题库版本");
    ui_kit::center_window(this, ui_kit::layout_int(layout, "window_width"),
                          ui_kit::layout_int(layout, "window_height"));
    setFixedSize(ui_kit::layout_int(layout, "window_width"), ui_kit::layout_int(layout, "window_height"));
    setStyleSheet(QString("OperationBankFilter { background: %1; }").arg(QString::fromStdString(color("panel"))));
    auto* scroll = new QScrollArea(this);
    // The variant with a visible scroll bar is 12 wider, exactly the bar's width, which leaves the
    // full 670 for the content.
    scroll->setGeometry(18, 10, 670 + (ms_office_variant ? 0 : 12), 364);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(ms_office_variant ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scroll->verticalScrollBar()->setFixedWidth(12);
    QWidget* inner = ui_kit::make_filled_frame(nullptr, color("panel"));
    // Three boxes per row, rounded up: 7 sessions need (7 + 2) / 3 = 3 rows.
    const int rows = static_cast<int>((m_offered.size() + 2) / 3);
    // 7 sessions need 165 + 96 = 261 and get the viewport's 364, while 19 need 7 rows, 165 + 224 =
    // 389, and overflow it.
    inner->setFixedSize(670, std::max(364, 165 + 32 * rows));
    auto* group = new QButtonGroup(inner);
    // In the enum's own order, because set_mode uses the enum value as an index into `m_radios`.
    const BankFilterMode modes[] = {BankFilterMode::all, BankFilterMode::recent1, BankFilterMode::recent2,
                                    BankFilterMode::recent3, BankFilterMode::custom};
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(QString::fromStdString(bank_filter_caption(modes[i], m_offered)), inner);
        radio->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
        radio->setGeometry(ms_office_variant ? 7 : 0, (ms_office_variant ? 1 : 5) + 32 * i, 500, 26);
        group->addButton(radio, i);
        // The signal also fires for the button that is switched off; only the one switched on may
        // set the mode.
        connect(radio, &QRadioButton::toggled, this, [this, mode = modes[i]](bool on) {
            if (on)
                m_mode = mode;
        });
        m_radios.push_back(radio);
    }
    // Done after the connections, so the handler runs and sets `m_mode` to `all`.
    m_radios.front()->setChecked(true);
    for (std::size_t i = 0; i < m_offered.size(); ++i) {
        const long long session = m_offered[i];
        auto* box = new QCheckBox(
            QString::fromStdString("第" + std::to_string(session) + "次（" + date(session) + "）"), inner);
        box->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
        // The box at index 4 lands in column 1 of row 1: x = 31 + 208 = 239, y = 165 + 32 = 197.
        box->setGeometry(31 + 208 * static_cast<int>(i % 3), 165 + 32 * static_cast<int>(i / 3), 190, 25);
        // Unticking a box selects the custom mode as well, since either change means the user is
        // picking sessions by hand.
        connect(box, &QCheckBox::toggled, this, [this] { set_mode(BankFilterMode::custom); });
        m_boxes.push_back(box);
    }
    scroll->setWidget(inner);
    QWidget* actions = bordered_frame(this, "panel", "line");
    actions->setGeometry(0, 374, 703, 88);
    QWidget* ok = make_page_button(
        actions, "确定选择", [this] { confirm(); }, primary_colours(102, 31), 102, 31, true);
    ok->move(232, 33);
    QWidget* cancel = make_page_button(
        actions, "取消", [this] { close(); }, toolbar_colours(102, 31), 102, 31, true);
    cancel->move(371, 33);
}

void OperationBankFilter::set_mode(BankFilterMode mode)
{
    m_radios.at(static_cast<std::size_t>(mode))->setChecked(true);
    m_mode = mode;
}

void OperationBankFilter::tick(long long session, bool ticked)
{
    for (std::size_t i = 0; i < m_offered.size(); ++i) {
        // `m_boxes` runs parallel to `m_offered`. A session that isn't offered changes nothing,
        // and a real change of a box switches to the custom mode through its signal.
        if (m_offered[i] == session)
            m_boxes[i]->setChecked(ticked);
    }
}

bool OperationBankFilter::confirm()
{
    std::vector<long long> ticked;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i]->isChecked())
            ticked.push_back(m_offered[i]);
    }
    const std::vector<long long> chosen = chosen_sessions(m_mode, m_offered, ticked);
    // Checked before `m_rebuild` is called, so an empty custom choice costs no rebuilding.
    if (m_mode == BankFilterMode::custom && chosen.empty())
        return false;
    std::optional<Value::Items> kept = filter_questions_by_sessions(m_rebuild(), m_mode, chosen);
    if (!kept)
        return false;
    // The list is moved out and applied before close(), which ends the window's life.
    m_apply(std::move(*kept));
    close();
    return true;
}

} // namespace zedo::pages
