/*
 * Builds the scrolling question column and loads questions into it. From top to bottom the column
 * holds the question row, the options frame, the explanation panel, which starts hidden, and,
 * outside the reference layout, a footer with status text and a mark button. The widgets are
 * created once and kept in members, so moving to another question changes their content and not
 * the layout. The reader style is a final pass over labels that already exist, so it has to run
 * after the rows are built.
 */
#include "pages/choice/ui/question_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "services/sync/learning_events.h"
#include "ui_kit/question_reader.h"
#include "ui_kit/ui/choice_option_card.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/question_reader_style.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace {

// Makes labels for text of unknown length: unlike choice_label() they wrap, and they start empty
// until a question is shown.
QLabel* question_label(QWidget* parent, const std::string& role)
{
    auto* label = new QLabel(parent);
    label->setFont(ui_kit::to_qfont(ui_kit::question_font_for(role)));
    set_label_colour(label, "ink");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void ChoiceQuestionPage::_build_question_area()
{
    m_question_host = new QWidget(this);
    fill_background(m_question_host, "panel");
    m_grid->addWidget(m_question_host, 1, 1);
    auto* host_layout = new QVBoxLayout(m_question_host);
    host_layout->setContentsMargins(0, 0, 0, 0);
    m_question_scroll = new QScrollArea(m_question_host);
    m_question_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport width, so long text wraps and the column needs no
    // horizontal scroll bar.
    m_question_scroll->setWidgetResizable(true);
    m_question_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_question_scroll->verticalScrollBar()->setFixedWidth(12);
    host_layout->addWidget(m_question_scroll);
    auto* content = new QWidget(m_question_scroll);
    fill_background(content, "panel");
    auto* column = new QVBoxLayout(content);
    m_content_column = column;
    column->setContentsMargins(20, m_reference ? 9 : 14, 20, 24);
    column->setSpacing(0);
    build_question_row(content, column);
    m_options_frame = new QWidget(content);
    m_options_layout = new QVBoxLayout(m_options_frame);
    m_options_layout->setContentsMargins(m_reference ? 0 : 10, 0, 0, 0);
    m_options_layout->setSpacing(0);
    column->addWidget(m_options_frame);
    build_explanation(content, column);
    if (!m_reference) {
        build_footer(content, column);
    }
    // Takes up the spare height, so a short question stays at the top and its rows are not spread
    // out.
    column->addStretch(1);
    // Called once the content has its layout, because QScrollArea does not show a widget whose
    // layout is added later. The scroll area owns the content from here on.
    m_question_scroll->setWidget(content);
    if (uses_reader_style()) {
        apply_reader_style();
    }
}

void ChoiceQuestionPage::apply_reader_style()
{
    // The reading style of the Python subject: reader font, left-justified labels, reader colours, and side
    // padding that follows the width of the question host.
    const QFont font = ui_kit::to_qfont(ui_kit::reader_font());
    for (QWidget* area : {m_question_row, m_explanation_panel}) {
        // findChildren() searches recursively, so headings without a member of their own, such as
        // the standard answer one, are restyled too. The topic label is skipped because
        // set_label_colour() would replace its padded, coloured style sheet.
        for (QLabel* label : area->findChildren<QLabel*>()) {
            if (label == m_topic_label || label == m_question_image || label == m_explanation_image) {
                continue;
            }
            label->setFont(font);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            set_label_colour(label, label == m_score_label ? "reader_secondary" : "reader_text");
            // The score label keeps its secondary colour and stays out of the question colour
            // registration.
            if (label != m_score_label) {
                ui_kit::register_question_colors(label);
            }
        }
    }
    // As an event filter the page sees the host's events, resizes included, before the host does.
    // The call below sets the padding for the current width without waiting for such an event.
    m_question_host->installEventFilter(this);
    follow_reader_padding();
}

void ChoiceQuestionPage::follow_reader_padding()
{
    const auto [left, right] = ui_kit::reader_padding(m_question_host->width());
    const QMargins margins = m_content_column->contentsMargins();
    // Setting margins invalidates the layout, so this is skipped when the side padding already
    // matches the host width.
    if (margins.left() != left || margins.right() != right) {
        m_content_column->setContentsMargins(left, 24, right, 24);
    }
}

void ChoiceQuestionPage::build_question_row(QWidget* content, QVBoxLayout* column)
{
    m_question_row = new QWidget(content);
    auto* row = new QHBoxLayout(m_question_row);
    row->setContentsMargins(0, m_reference ? 2 : 0, 0, m_reference ? 12 : 16);
    m_badge = new ui_kit::QuestionNumberBadge(m_question_row, "1", 38, !m_reference, true);
    services::bind_question_badge(*this, m_badge);
    // Aligned to the top so that the badge stays beside the first line when the question text
    // wraps over several lines.
    row->addWidget(m_badge, 0, Qt::AlignTop);
    row->addSpacing(m_reference ? 21 : 12);
    auto* text_column = new QVBoxLayout();
    text_column->setSpacing(0);
    if (!m_reference) {
        m_topic_label = choice_label(m_question_row, "", "caption_strong", "mint_dark");
        // setStyleSheet() replaces the whole sheet that choice_label() set, so the text colour has
        // to be given again next to the background and padding.
        m_topic_label->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 5px 10px;")
                                         .arg(qtext(ui_kit::color("mint_dark")), qtext(ui_kit::color("mint"))));
        text_column->addWidget(m_topic_label, 0, Qt::AlignLeft);
        text_column->addSpacing(8);
    }
    m_question_text = question_label(m_question_row, m_reference ? "body_large" : "body_large_strong");
    text_column->addWidget(m_question_text);
    m_question_image = new QLabel(m_question_row);
    m_question_image->setContentsMargins(0, 12, 0, 0);
    // Hidden until render_image() has a picture to show, so a question without one leaves no gap.
    m_question_image->hide();
    text_column->addWidget(m_question_image, 0, Qt::AlignLeft);
    row->addLayout(text_column, 1);
    column->addWidget(m_question_row);
}

void ChoiceQuestionPage::build_explanation(QWidget* content, QVBoxLayout* column)
{
    m_explanation_panel = new QWidget(content);
    auto* panel = new QVBoxLayout(m_explanation_panel);
    panel->setContentsMargins(m_reference ? 0 : 10, m_reference ? 48 : 8, 0, 0);
    panel->setSpacing(0);
    const std::string text_role = m_reference ? "body_large" : "section_title";
    const std::string heading_role = m_reference ? "body_large_strong" : "section_title";
    if (m_reference) {
        auto* dashed = new QFrame(m_explanation_panel);
        // Two pixels of height leave room for the one-pixel dashed top border, which is all this
        // frame draws.
        dashed->setFixedHeight(2);
        dashed->setStyleSheet(QStringLiteral("border-top: 1px dashed %1;").arg(qtext(ui_kit::color("line"))));
        panel->addWidget(dashed);
        panel->addSpacing(10);
    }
    m_score_label = choice_label(m_explanation_panel, "考生得0分", text_role, "muted");
    panel->addWidget(m_score_label);
    panel->addSpacing(14);
    panel->addWidget(choice_label(m_explanation_panel, "标准答案：", heading_role, "ink"));
    panel->addSpacing(6);
    m_answer_label = question_label(m_explanation_panel, text_role);
    panel->addWidget(m_answer_label);
    panel->addSpacing(16);
    // Kept in a member, unlike the standard answer heading above, so that it can be reached after
    // the panel is built.
    m_explanation_heading = choice_label(m_explanation_panel, "答案讲解：", heading_role, "ink");
    panel->addWidget(m_explanation_heading);
    panel->addSpacing(6);
    m_explanation_text = question_label(m_explanation_panel, text_role);
    panel->addWidget(m_explanation_text);
    m_explanation_image = new QLabel(m_explanation_panel);
    m_explanation_image->setContentsMargins(0, 6, 0, 0);
    m_explanation_image->hide();
    panel->addWidget(m_explanation_image, 0, Qt::AlignLeft);
    // The answer must not be visible while the question is still open, so the panel starts hidden.
    m_explanation_panel->hide();
    column->addWidget(m_explanation_panel);
}

void ChoiceQuestionPage::build_footer(QWidget* content, QVBoxLayout* column)
{
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(10, 12, 0, 0);
    m_status_label = choice_label(content, "选择答案后可继续下一题。", "body", "muted");
    // The stretch gives the status text the spare width and pushes the mark button to the right
    // edge.
    footer->addWidget(m_status_label, 1);
    m_mark_button = choice_soft_button(content, "标记本题", guarded([this] { _toggle_question_mark(); }), false, 96);
    m_mark_button->setFixedSize(96, 38);
    footer->addWidget(m_mark_button);
    column->addLayout(footer);
}

void ChoiceQuestionPage::render_image(QLabel* label, const std::string& path, int max_height)
{
    // Both images are bounded by the width of the question text. Qt gives a child widget a width
    // of 100 until it is laid out, so values up to 100 count as unknown and become 760. A width of
    // 640 stays 640, while 250 is raised to 360.
    const int bound = std::max(360, m_question_text->width() > 100 ? m_question_text->width() : 760);
    const std::optional<QPixmap> photo =
        path.empty() ? std::nullopt : ui_kit::load_preview_photo(Value(path), bound, max_height);
    if (photo) {
        label->setPixmap(*photo);
        label->show();
    } else {
        // A question without an image, or one whose file does not load, hides the image row.
        label->clear();
        label->hide();
    }
}

void ChoiceQuestionPage::_load_question(int index)
{
    // The load and the list of labels are both handed over as callables, so the label pointers are
    // read when the helper asks for them and not at the time of this call.
    ui_kit::question_colors_after(
        [this, index] {
            // The practice has to move to the new index first, because the rendering shows the
            // question it currently holds.
            m_practice->load(index);
            render_question();
        },
        [this] {
            return std::vector<QWidget*>{m_question_text, m_answer_label, m_explanation_text};
        });
}

} // namespace zedo::pages
