/*
 * Runs rule scoring for a page of blanks and shows its outcome as a window with a summary header
 * and one card per score entry. open() gathers the answers through the page's hooks, resolves the
 * rules and then either falls back to the plain submit or hands a worker to the ScoringRun member.
 * Two callbacks take over from there: one turns the outcome into a learning record, the other
 * writes it back to the page and fills the window. The rescore button in that window closes it and
 * enters open() again, so each round reads the page afresh.
 */
#include "network/ui/fill_blank_scoring_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "network/result_texts.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/score_widgets.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::network {
namespace {

// Font role and colours are token names, resolved here through ui_kit. An empty background gives
// plain coloured text; a named one also adds padding, which makes the label look like a tag.
QLabel* label(QWidget* parent, const std::string& text, const std::string& font_role, const std::string& colour,
              const std::string& background = {})
{
    auto* item = new QLabel(QString::fromStdString(text), parent);
    item->setFont(ui_kit::to_qfont(ui_kit::font_for(font_role)));
    QString style = "color: " + QString::fromStdString(ui_kit::color(colour)) + ";";
    if (!background.empty()) {
        style += " background: " + QString::fromStdString(ui_kit::color(background)) + "; padding: 6px 12px;";
    }
    item->setStyleSheet(style);
    return item;
}

// The soft pill button of the practice pages (38 px high, soft primary colours, default outline).
QWidget* soft_button(QWidget* parent, const std::string& text, std::function<void()> command, int width)
{
    ui_kit::PillButtonOptions options;
    options.width = width;
    options.height = 38;
    options.fill = ui_kit::color("primary_soft");
    options.hover_fill = ui_kit::color("primary_soft_hover");
    options.active_fill = ui_kit::color("primary_soft_hover");
    options.text_color = ui_kit::color("primary_text");
    options.outline = ui_kit::color("border_default");
    return new ui_kit::PillButton(parent, text, std::move(command), options);
}

// The score group is a single widget holding the maximum label and the earned badge, so
// pack_scoring_summary receives both as one unit beside the title. The badge colour follows
// header_badge_right, so the right/wrong decision stays with the result texts and is not repeated
// here.
QWidget* header(QWidget* root, const NetworkScoringResult& result, const std::function<void()>& rescore)
{
    auto* panel = new ui_kit::RoundedContainer(root, {ui_kit::color("panel"), ui_kit::color("line"), 20, 16, 12});
    panel->setFixedHeight(78);
    auto* row = new QHBoxLayout(panel->body());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(soft_button(panel->body(), "重新评分", rescore, 104));
    auto* score_group = new QWidget(panel->body());
    auto* group_row = new QHBoxLayout(score_group);
    group_row->setContentsMargins(0, 0, 0, 0);
    group_row->addWidget(label(score_group, maximum_label_text(result), "body_strong", "orange_dark", "orange_soft"));
    const std::string colour = header_badge_right(result) ? "correct_text" : "wrong_text";
    group_row->addWidget(
        ui_kit::create_score_result_badge(score_group, result.earned.to_double(), ui_kit::color(colour)));
    ui_kit::pack_scoring_summary(row, label(panel->body(), "评分结束", "question_body", "ink"), score_group);
    return panel;
}

// One flag, texts.right, picks the background, accent and border together, so a card cannot mix
// the two colour sets. The six parts sit in one grid row: badge, four captioned values, verdict.
QWidget* card(QWidget* parent, const ScoreCardTexts& texts)
{
    const std::string background = texts.right ? "correct_background" : "wrong_background";
    const std::string accent = texts.right ? "correct_text" : "wrong_text";
    const std::string border = texts.right ? "correct_border" : "wrong_border";
    auto* frame = new QFrame(parent);
    frame->setObjectName("network_score_card");
    // The selector names the frame, so the border is drawn around the card alone and not around
    // each label inside it.
    frame->setStyleSheet(
        QString("#network_score_card { background: %1; border: 1px solid %2; }")
            .arg(QString::fromStdString(ui_kit::color(background)), QString::fromStdString(ui_kit::color(border))));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    // A wrap of 0 leaves the value on one line with no width limit; a positive wrap turns on word
    // wrapping and caps the width at that many pixels, as with 300 for the standard answer.
    const auto cell = [&](int column, const char* caption, const std::string& content, const std::string& colour,
                          int wrap) {
        auto* box = new QVBoxLayout();
        if (caption != nullptr) {
            box->addWidget(label(frame, caption, "caption_strong", accent));
        }
        QLabel* value = label(frame, content, "caption_strong", colour);
        value->setWordWrap(wrap > 0);
        if (wrap > 0) {
            value->setMaximumWidth(wrap);
        }
        box->addWidget(value);
        grid->addLayout(box, 0, column);
    };
    grid->addWidget(label(frame, texts.badge, "body_strong", accent, background), 0, 0);
    cell(1, "评分点", texts.point, "ink", 0);
    cell(2, "得分", texts.score, accent, 0);
    cell(3, "标准答案描述", texts.standard, "ink", 300);
    cell(4, "考生答案", texts.candidate, "ink", 180);
    grid->addWidget(label(frame, texts.verdict, "body_strong", accent, background), 0, 5);
    // Column 0 has weight 0 and stays near its natural width. The others share the spare width by
    // weight: of a total of 9, the standard answer in column 3 holds 3, about a third.
    const int weights[] = {0, 2, 1, 3, 2, 1};
    for (int column = 0; column < 6; ++column) {
        grid->setColumnStretch(column, weights[column]);
    }
    return frame;
}

// The information row keeps its height at the top while the scroll area, added with stretch 1,
// takes the rest, so many cards scroll without moving the row.
QWidget* body(QWidget* root, const base::Value& question, const std::string& page_title,
              const NetworkScoringResult& result)
{
    auto* panel = new ui_kit::RoundedContainer(root, {ui_kit::color("panel"), ui_kit::color("line"), 22, 16, 16});
    auto* column = new QVBoxLayout(panel->body());
    column->setContentsMargins(0, 0, 0, 0);
    auto* info = new QHBoxLayout();
    info->addWidget(label(panel->body(), "评分模块：", "body_strong", "ink"));
    info->addWidget(label(panel->body(), page_title, "body_strong", "category_text", "category_background"));
    info->addWidget(label(panel->body(), question_info_text(question, page_title), "body", "muted"));
    info->addStretch(1);
    column->addLayout(info);
    auto* scroll = new QScrollArea(panel->body());
    scroll->setObjectName("network_score_cards");
    // The list follows the viewport's width, which is what lets the horizontal scroll bar be
    // switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setFixedWidth(12);
    auto* list = new QWidget(scroll);
    auto* cards = new QVBoxLayout(list);
    cards->setSpacing(8);
    for (const ScoreCardTexts& texts : score_cards(result)) {
        cards->addWidget(card(list, texts));
    }
    // Takes up the height left over when there are few cards; without it the cards would be
    // stretched to fill the viewport.
    cards->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    return panel;
}

} // namespace

void build_fill_blank_scoring_window(QWidget* window, const base::Value& question, const std::string& page_title,
                                     const NetworkScoringResult& result, const std::function<void()>& rescore)
{
    window->setWindowTitle("评分");
    const ui_kit::LayoutContract layout = ui_kit::dialog_layout("score_result");
    window->setMinimumSize(ui_kit::layout_int(layout, "min_width"), ui_kit::layout_int(layout, "min_height"));
    ui_kit::center_window(window, ui_kit::layout_int(layout, "window_width"),
                          ui_kit::layout_int(layout, "window_height"));
    // A palette rather than a style sheet: a sheet on the window would paint every child in the page colour.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(ui_kit::color("page"))));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    auto* root = new QWidget(window);
    root->setObjectName("network_score_root");
    auto* rows = new QVBoxLayout(root);
    rows->setContentsMargins(18, 18, 18, 18);
    rows->setSpacing(12);
    rows->addWidget(header(root, result, rescore));
    rows->addWidget(body(root, question, page_title, result), 1);
    // A widget can have only one layout, so one that the window already has is reused and the root
    // is appended to it.
    if (window->layout() == nullptr) {
        new QVBoxLayout(window);
    }
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->layout()->addWidget(root);
    // A child created under a window that is already visible starts hidden, so it is shown
    // explicitly.
    root->show();
}

FillBlankScoring::FillBlankScoring(QWidget* page, std::shared_ptr<const NetworkRuleContent> content,
                                   FillBlankScoringHooks hooks)
    : m_page(page), m_content(std::move(content)), m_hooks(std::move(hooks)), m_run(page)
{
}

// The answers are stored before current_start is called, so that a start built from the question
// sees what is in the blanks now. The rule list is dereferenced without a null test, so
// resolve_scoring_rules has to return a list even when there is nothing to score.
void FillBlankScoring::open()
{
    m_hooks.store_answers();
    const ScoringStart start = m_hooks.current_start();
    // The rules are resolved here, on the user-interface thread; the worker only reads the finished list.
    const auto rules = resolve_scoring_rules(*m_content, start);
    if (!uses_threaded_scoring(start.context.page_title, *rules)) {
        m_hooks.plain_submit();
        return;
    }
    ui_kit::ScoringRunCallbacks callbacks;
    // The callbacks run after open() has returned, so they hold their own copy of the start; the
    // record therefore describes the question that was scored. The any_cast requires the worker to
    // deliver a NetworkScoringResult and throws on another type.
    callbacks.record = [this, start](const std::any& outcome) {
        m_hooks.record(score_learning_record(start, std::any_cast<const NetworkScoringResult&>(outcome)));
    };
    callbacks.build_result = [this, start](QWidget* window, const std::any& outcome) {
        const NetworkScoringResult& result = std::any_cast<const NetworkScoringResult&>(outcome);
        // Stored again because time has passed since open(): apply_result then works on a question
        // that holds the page's present values.
        m_hooks.store_answers();
        m_hooks.apply_result(result);
        // The button's command outlives this call, so it holds a QPointer, which turns null once
        // the window is destroyed, instead of a raw pointer.
        QPointer<QWidget> guard(window);
        build_fill_blank_scoring_window(window, start.context.question, start.context.page_title, result,
                                        [this, guard]() {
                                            if (guard) {
                                                guard->close();
                                            }
                                            // Starts from the page's current question and answers,
                                            // not from the captured start, so edits made after the
                                            // last scoring count.
                                            open();
                                        });
    };
    m_run.start(scoring_worker(rules, start.snapshot), std::move(callbacks));
}

} // namespace zedo::network
