/*
 * Builds the window that narrows a page's question list to chosen exam sessions and applies the
 * choice through ChoiceDialogHost. The constructor copies the host's session list, and the radio
 * captions and tick boxes are both made from that copy, so a position in m_ticks is also a
 * position in m_sessions. apply() turns the checked radio button into an optional set of sessions
 * and passes it to the host. A refusal leaves the window open with a status text; success loads
 * the first question and closes it.
 */
#include "pages/choice/ui/question_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pages/choice/ui/dialogs.h"
#include "ui_kit/ui/canvas_control.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace {

// Joins at most count sessions in list order: 78, 77, 76 with count 2 gives "78、77". A shorter
// list gives what it has, and an empty one gives "-" so the caption still reads well.
std::string first_sessions(const std::vector<long long>& sessions, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count && i < sessions.size(); ++i) {
        text += (text.empty() ? "" : "、") + std::to_string(sessions[i]);
    }
    return text.empty() ? "-" : text;
}

} // namespace

// The host is kept by reference and used again when a button is pressed, so it has to outlive the
// window.
ChoiceBankFilter::ChoiceBankFilter(ChoiceDialogHost& host)
    : QWidget(host.dialog_owner(), Qt::Window), m_host(host), m_sessions(host.dialog_sessions())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("设置题库版本"));
    ui_kit::center_window(this, 760, 560);
    setMinimumSize(700, 500);
    fill_background(this, "panel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    fill_background(body, "panel");
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(28, 20, 28, 12);
    // The group is exclusive, so checking one mode unchecks the previous one.
    auto* group = new QButtonGroup(this);
    // A label's index is its meaning in apply(): 1 to 3 are how many sessions to take, and 4 reads
    // the tick boxes. Reordering the labels means changing apply() too.
    const std::string labels[] = {"全部题库", "最近一次考试(当前为" + first_sessions(m_sessions, 1) + ")",
                                  "最近两次考试(当前为" + first_sessions(m_sessions, 2) + ")",
                                  "最近三次考试(当前为" + first_sessions(m_sessions, 3) + ")", "选择以下题库："};
    const QFont strong = ui_kit::to_qfont(ui_kit::font_for("body_large_strong"));
    for (const std::string& label : labels) {
        auto* radio = new QRadioButton(QString::fromStdString(label), body);
        radio->setFont(strong);
        group->addButton(radio);
        rows->addWidget(radio);
        m_modes.push_back(radio);
    }
    m_modes.front()->setChecked(true);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(24, 4, 0, 0);
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        const long long session = m_sessions[i];
        auto* tick = new QCheckBox(QString::fromStdString("第" + std::to_string(session) + "次（" +
                                                          m_host.dialog_session_date(session) + "）"),
                                   body);
        tick->setFont(ui_kit::to_qfont(ui_kit::font_for("body_strong")));
        // Ticking or unticking any box switches to the custom choice.
        connect(tick, &QCheckBox::toggled, this, [this] { m_modes.back()->setChecked(true); });
        // Three boxes to a row: i = 4 lands in row 1, column 1.
        grid->addWidget(tick, static_cast<int>(i / 3), static_cast<int>(i % 3));
        m_ticks.push_back(tick);
    }
    rows->addLayout(grid);
    rows->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(72);
    auto* buttons = new QHBoxLayout(strip);
    buttons->addStretch(1);
    auto* ok = choice_soft_button(
        strip, "确定选择", [this] { apply(); }, true, 120, m_host.dialog_crisp_controls());
    auto* cancel = choice_soft_button(
        strip, "取消", [this] { close(); }, false, 110, m_host.dialog_crisp_controls());
    ok->setFixedSize(120, 38);
    cancel->setFixedSize(110, 38);
    buttons->addWidget(ok);
    buttons->addSpacing(28);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    column->addWidget(strip);
}

void ChoiceBankFilter::apply()
{
    // Staying without a value means no restriction, which is what mode 0 sends.
    std::optional<std::set<long long>> chosen;
    for (std::size_t mode = 1; mode <= 3; ++mode) {
        if (m_modes[mode]->isChecked()) {
            // The sessions come largest first, so the front ones are the latest. The clamp keeps
            // the range inside the list: mode 3 with two sessions takes both.
            chosen = std::set<long long>(m_sessions.begin(),
                                         m_sessions.begin() + static_cast<long>(std::min(mode, m_sessions.size())));
        }
    }
    if (m_modes[4]->isChecked()) {
        // Starts as an empty set, not as no value, so that a custom choice with nothing ticked is
        // not taken for all questions.
        chosen = std::set<long long>();
        for (std::size_t i = 0; i < m_ticks.size(); ++i) {
            if (m_ticks[i]->isChecked()) {
                chosen->insert(m_sessions[i]);
            }
        }
    }
    switch (m_host.dialog_apply_filter(chosen)) {
    case ChoiceFilterResult::NothingChosen:
        m_host.dialog_status("请至少选择一个题库版本。");
        return;
    case ChoiceFilterResult::NoQuestions:
        m_host.dialog_status("当前题库版本下暂无题目。");
        return;
    case ChoiceFilterResult::Applied:
        break;
    }
    // Loading a question may write its own status text, so the result message has to come after
    // it.
    m_host.dialog_load(0);
    m_host.dialog_status("已应用题库版本筛选，共 " + std::to_string(m_host.dialog_question_count()) + " 题。");
    close();
}

} // namespace zedo::pages
