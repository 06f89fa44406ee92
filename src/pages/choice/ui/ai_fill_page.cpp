/*
 * Shows fill-in questions as a prompt with numbered blanks drawn inside the text and one input row
 * for each blank below it. The constructor lets the base page set itself up, swaps in this page's
 * own question area and then loads the first question. Each load rewrites the prompt, rebuilds the
 * input rows and refills m_entries, whose order the scoring window relies on. The prompt has no
 * scroll bar of its own: its height is fitted to the wrapped text after each load and each resize,
 * and the surrounding scroll area does the scrolling.
 */
#include "pages/choice/ui/ai_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/choice/ai_fill.h"
#include "pages/choice/ai_multiple.h"
#include "shell/ui/subject_home.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace {

// These hooks go to the base constructor and turn the general choice page into this one. The bank
// is derived from the subject's question bank, looked up through the home window's runtime
// whenever the hook is called.
ChoicePageHooks fill_hooks()
{
    ChoicePageHooks hooks;
    hooks.class_name = "AiComprehensiveFillPage";
    hooks.kind_label = "综合填空题";
    hooks.bank = [](const shell::SubjectHomeShell& home, const ChoiceBankContext& context) {
        return ai_fill_choice_bank(
            shell::question_bank_for_subject_code(context.subject_code, std::nullopt, home.subject_runtime()));
    };
    // The fill projection replaces the choice projection whole.
    hooks.extend_question = [](const Value& record, base::Map& question) {
        // The number has to be read first, because the next line overwrites the map that holds it.
        // It must be present as an integer, since the result is dereferenced without a check.
        const int number = static_cast<int>(*question.at("number").small_int());
        question = ai_fill_question_from_record(number, record).as_map();
    };
    return hooks;
}

/// An inline blank of the prompt: the circled number and a line to write on, 38 high.
QImage inline_blank_image(const std::string& number)
{
    // The badge takes the left 42 pixels and the writing line the other 190, so the image is 232
    // wide. The line lies at y = 31, 7 pixels above the bottom edge.
    QImage image(42 + 190, 38, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, ai_fill_number_badge(number));
    painter.setPen(ui_kit::token_qcolor("line"));
    painter.drawLine(42, 38 - 7, 42 + 190, 38 - 7);
    return image;
}

} // namespace

// Draws the circled number used both in the prompt and beside the input fields, so that a blank
// and its field look alike. The pen is 2 wide and centred on the outline, so the circle covers x
// from 2 to 40 and y from 0 to 38, which just fits the 42 by 38 pixmap.
QPixmap ai_fill_number_badge(const std::string& number)
{
    QPixmap pixmap(42, 38);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ui_kit::token_qcolor("panel_soft"));
    painter.setPen(QPen(ui_kit::token_qcolor("border_hover"), 2));
    painter.drawEllipse(QRectF(3, 1, 36, 36));
    painter.setPen(ui_kit::token_qcolor("ink"));
    painter.setFont(ui_kit::to_qfont(ui_kit::font_for("body_large")));
    painter.drawText(QRectF(3, 1, 36, 36), Qt::AlignCenter, QString::fromStdString(number));
    return pixmap;
}

// Virtual calls made while the base constructor runs do not reach this class, so the page loads
// its first question itself. The area must be built before that, because loading writes to its
// labels and to the prompt.
AiComprehensiveFillPage::AiComprehensiveFillPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                                 ChoicePageOptions options)
    : ChoiceQuestionPage(home, std::move(subject), std::move(options), fill_hooks())
{
    build_fill_area();
    _load_question(0);
}

// Builds the scrolling question column and the side column, then hands both to the base page in
// place of its own area. The widgets kept in members start out empty and are filled by
// _load_question.
void AiComprehensiveFillPage::build_fill_area()
{
    auto* host = new QWidget(this);
    fill_background(host, "panel");
    auto* host_layout = new QVBoxLayout(host);
    host_layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(host);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    host_layout->addWidget(scroll);
    auto* content = new QWidget(scroll);
    fill_background(content, "panel");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 9, 20, 12);
    auto* row = new QHBoxLayout();
    m_number = choice_label(content, "", "body_large", "ink");
    m_number->setMinimumWidth(38);
    m_number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_number, 0, Qt::AlignTop);
    row->addSpacing(21);
    m_prompt = new QTextEdit(content);
    m_prompt->setReadOnly(true);
    m_prompt->setFrameShape(QFrame::NoFrame);
    m_prompt->setFocusPolicy(Qt::NoFocus);
    m_prompt->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The prompt is always made as tall as its text, so a bar here would only compete with the
    // outer scroll area.
    m_prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_prompt->viewport()->setCursor(Qt::ArrowCursor);
    m_prompt->setFont(ui_kit::to_qfont(ui_kit::question_font_for("body_large")));
    m_prompt->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(ui_kit::token_qcolor("ink").name()));
    // A new width changes the line wrapping, and the filter is how the page learns of it.
    m_prompt->installEventFilter(this);
    row->addWidget(m_prompt, 1);
    column->addLayout(row);
    column->addSpacing(25);
    m_answers = new QWidget(content);
    // The layout installs itself on m_answers. _load_question casts it back to QVBoxLayout without
    // a check, so its type must not change here alone.
    new QVBoxLayout(m_answers);
    m_answers->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_answers);
    column->addSpacing(18);
    m_status = choice_label(content, "", "body", "muted");
    column->addWidget(m_status);
    column->addStretch(1);
    scroll->setWidget(content);

    auto* side = new QWidget(this);
    fill_background(side, "sidebar");
    side->setFixedWidth(ui_kit::layout_int(ui_kit::practice_layout("choice"), "side_width"));
    auto* side_column = new QVBoxLayout(side);
    side_column->setContentsMargins(8, 13, 8, 8);
    auto* padded = new QHBoxLayout();
    // The column already has a margin of 8, so 26 more puts the button 34 pixels from the edges of
    // the side area.
    padded->setContentsMargins(34 - 8, 0, 34 - 8, 14);
    padded->addWidget(ai_grade_button(side, guarded([this] { _open_ai_scoring_window(); })));
    side_column->addLayout(padded);
    m_source = choice_label(side, "", "body", "ink");
    m_source->setWordWrap(true);
    side_column->addWidget(m_source);
    side_column->addStretch(1);
    replace_question_area(host, side, m_status);
}

// Rebuilds the prompt piece by piece: text is inserted as it stands, and each blank becomes an
// image registered in the document under its own name.
void AiComprehensiveFillPage::render_prompt(const std::string& title)
{
    m_prompt->clear();
    m_inline_blanks = 0;
    QTextCursor cursor(m_prompt->document());
    for (const AiFillSegment& piece : split_ai_fill_prompt_segments(title)) {
        if (!piece.blank) {
            cursor.insertText(QString::fromStdString(piece.text));
            continue;
        }
        // The name comes from a running count and not from the blank's printed number, so two
        // blanks with the same number still get separate images. The count also feeds the height
        // calculation.
        const QString name = QStringLiteral("blank-%1").arg(++m_inline_blanks);
        m_prompt->document()->addResource(QTextDocument::ImageResource, QUrl(name),
                                          inline_blank_image(std::to_string(piece.number)));
        QTextImageFormat image;
        image.setName(name);
        image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.insertImage(image);
    }
    adjust_prompt_height();
}

// Fits the prompt's height to its wrapped text. The work waits for the event loop, so several
// requests in a row, such as a load followed by a resize, lead to one measurement.
void AiComprehensiveFillPage::adjust_prompt_height()
{
    // At most one adjustment waits for the next idle moment.
    if (m_height_pending) {
        return;
    }
    m_height_pending = true;
    // Passing the page as context drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_height_pending = false;
        QTextDocument* document = m_prompt->document();
        // Lines are counted for the width now visible, so the document must be wrapped to it
        // before the loop below.
        document->setTextWidth(m_prompt->viewport()->width());
        int lines = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // A block that has not been laid out, or reports no lines, still counts as one line.
            lines += block.layout() != nullptr ? std::max(1, block.layout()->lineCount()) : 1;
        }
        const int height_lines = ai_fill_prompt_height_lines(lines, m_inline_blanks);
        const int line = QFontMetrics(m_prompt->font()).lineSpacing();
        // With 3 height lines, a line spacing of 20 and a document margin of 4, the height is 3 *
        // 20 + 2 * 4 = 68.
        const int wanted = height_lines * line + 2 * static_cast<int>(document->documentMargin());
        // Setting a height causes a resize, which the event filter answers with another
        // adjustment. Once the height fits, nothing is set and the cycle ends.
        if (m_prompt->height() != wanted) {
            m_prompt->setFixedHeight(wanted);
        }
    });
}

// The resize is only observed: the event still goes on to the base class and the prompt.
bool AiComprehensiveFillPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_prompt && event->type() == QEvent::Resize) {
        adjust_prompt_height();
    }
    return ChoiceQuestionPage::eventFilter(watched, event);
}

void AiComprehensiveFillPage::_load_question(int index)
{
    ChoicePractice& model = practice();
    // An index outside the list goes to the nearest end: with 10 questions, 12 becomes 9 and -1
    // becomes 0. The bank must hold at least one question.
    model.current_question_index = std::clamp(index, 0, static_cast<int>(model.question_bank.size()) - 1);
    const Value& question = model.current_question();
    m_number->setText(
        QString::fromStdString(ai_fill_question_number_text(*question.as_map().at("number").small_int())));
    render_prompt(question_text(question, "title"));
    for (QLineEdit* entry : m_entries) {
        // Deleting the row takes its badge and field along. The deletion waits for the event loop,
        // so the list is cleared at once to keep no pointers to fields about to vanish.
        entry->parentWidget()->deleteLater();
    }
    m_entries.clear();
    auto* rows = static_cast<QVBoxLayout*>(m_answers->layout());
    for (const AiFillBlankResult& blank : ai_fill_blanks(question)) {
        auto* row = new QWidget(m_answers);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 9, 0, 9);
        auto* badge = new QLabel(row);
        badge->setPixmap(ai_fill_number_badge(blank.number));
        line->addWidget(badge);
        line->addSpacing(7);
        auto* entry = new QLineEdit(row);
        entry->setFrame(false);
        entry->setFont(ui_kit::to_qfont(ui_kit::font_for("body_large")));
        entry->setFixedWidth(260);
        entry->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border-bottom: 1px solid %3; "
                                            "padding: 3px 0; }")
                                 .arg(ui_kit::token_qcolor("panel").name(), ui_kit::token_qcolor("ink").name(),
                                      ui_kit::token_qcolor("line").name()));
        line->addWidget(entry);
        line->addStretch(1);
        rows->addWidget(row);
        // Fields are stored in the order of the blanks, because scoring passes the typed texts on
        // by position. They start empty on every load, even for a question answered before.
        m_entries.push_back(entry);
    }
    m_source->setText(QString::fromStdString(question_text(question, "source_text")));
    update_toolbar_info();
    _status("当前第 " + std::to_string(model.current_question_index + 1) + " 题，共 " +
            std::to_string(model.question_bank.size()) + " 题。");
    restart_timer();
    ui_kit::register_question_colors(m_prompt);
    ui_kit::register_question_colors(m_answers);
}

} // namespace zedo::pages
