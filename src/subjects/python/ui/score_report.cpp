/*
 * Assembles the practice score report page and exposes its texts for reading. The constructor
 * takes over the input, builds header, overview, body and footer from top to bottom, places the
 * page in the window's layout and finally applies the first filter. The build functions create
 * their widgets and also store in members those that are needed later, so they must all have run
 * before filtering or any text getter. Widgets are deleted by their Qt parents.
 */
#include "subjects/python/ui/score_report.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "subjects/python/score_report.h"
#include "subjects/python/ui/score_report_widgets.h"
#include "ui_kit/ui/token_colors.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::subjects {

namespace {

// A panel on `card_background`, with a 1-pixel border when asked; the selector keeps the colours off its children.
QFrame* panel(QWidget* parent, const char* name, bool bordered) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3; }")
                             .arg(QString::fromLatin1(name), ui_kit::token_css("card_background"),
                                  bordered ? QStringLiteral("1px solid ") + ui_kit::token_css("border_default")
                                           : QStringLiteral("none")));
    return frame;
}

// A frame with a fixed height of one pixel whose background serves as the line.
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ui_kit::token_css("border_default")));
    return line;
}

QLabel* label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour = "text_primary") {
    auto* result = new QLabel(QString::fromStdString(text), parent);
    style_label(result, role, colour);
    return result;
}

// The logo shrunk to fit 48 × 48 pixels; nothing when the file is missing or cannot be decoded.
std::optional<QPixmap> logo_pixmap(const QString& path) {
    // An empty path means no logo was given, so no load is attempted.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    QImage image(path);
    if (image.isNull()) {
        return std::nullopt;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Only shrinks: 200 × 100 becomes 48 × 24 with its proportions kept, while a smaller image
    // keeps its size and is centred by the label that shows it.
    if (image.width() > 48 || image.height() > 48) {
        image = image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(image);
}

} // namespace

PythonScoreReport::PythonScoreReport(QWidget* window, PythonScoreReportInput input)
    : QFrame(window), m_input(std::move(input)) {
    // Rows that are not a sequence are replaced by an empty list, so the code below can rely on
    // having a list.
    if (!m_input.rows.is_sequence()) {
        m_input.rows = base::Value::list();
    }
    setObjectName(QStringLiteral("pythonScoreReport"));
    setStyleSheet(
        QStringLiteral("QFrame#pythonScoreReport { background: %1; }").arg(ui_kit::token_css("app_background")));
    // A single-shot timer of interval 0 fires once control is back in the event loop, so the
    // constructor finishes before reveal_selected can run.
    m_reveal.setSingleShot(true);
    m_reveal.setInterval(0);
    connect(&m_reveal, &QTimer::timeout, this, &PythonScoreReport::reveal_selected);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_header());
    layout->addWidget(separator(this));
    layout->addWidget(build_overview());
    // Only the body has a stretch factor, so it takes the extra height when the window grows while
    // the other sections keep theirs.
    layout->addWidget(build_body(), 1);
    layout->addWidget(separator(this));
    layout->addWidget(build_footer());
    // Without a window the report stays unplaced. A window with no layout gets a vertical one
    // without margins, and an existing vertical layout receives the report as its last item. With
    // any other kind of layout the report is only a child of the window, and placing it is left to
    // the caller.
    if (window != nullptr) {
        auto* window_layout = qobject_cast<QVBoxLayout*>(window->layout());
        if (window_layout == nullptr && window->layout() == nullptr) {
            window_layout = new QVBoxLayout(window);
            window_layout->setContentsMargins(0, 0, 0, 0);
        }
        if (window_layout != nullptr) {
            window_layout->addWidget(this, 1);
        }
    }
    // Has to come last, because filtering works on the cards and labels that the build functions
    // have just created.
    filter_points("all");
}

QWidget* PythonScoreReport::build_header() {
    QFrame* header = panel(this, "reportHeader", false);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 14, 24, 12);
    row->setSpacing(0);
    // Without a readable logo neither the image nor its gap is added, so the titles start at the
    // left margin and m_has_logo stays false.
    if (std::optional<QPixmap> logo = logo_pixmap(m_input.logo_path)) {
        auto* image = new QLabel(header);
        image->setFixedSize(48, 48);
        image->setAlignment(Qt::AlignCenter);
        image->setPixmap(*logo);
        image->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        row->addWidget(image);
        row->addSpacing(14);
        m_has_logo = true;
    }
    // Created without a parent; addLayout below hands it to the row, which then owns it.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(label(header, "练习评分报告", "page_title"));
    titles->addWidget(label(header, report_subtitle(m_input.context), "page_description", "text_secondary"));
    // The stretch gives the titles the free width and so keeps both buttons at the right edge.
    row->addLayout(titles, 1);
    row->addSpacing(20);
    m_folder_button = new ReportButton(QStringLiteral("考生文件夹"), m_input.on_folder, PLAIN_PALETTE, header);
    m_rescore_button = new ReportButton(QStringLiteral("重新评分"), m_input.on_rescore, PRIMARY_PALETTE, header);
    row->addWidget(m_folder_button);
    row->addSpacing(10);
    row->addWidget(m_rescore_button);
    return header;
}

// Puts the score on the left and the summary with the progress strip on the right. The outer
// widget exists to hold the margins around the bordered card. Score, summary and progress are
// computed here from m_input, once, and the wide right column takes the spare width.
QWidget* PythonScoreReport::build_overview() {
    auto* wrapper = new QWidget(this);
    auto* outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(24, 12, 24, 12);
    QFrame* card = panel(wrapper, "reportOverview", true);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(30);
    auto* score_column = new QVBoxLayout;
    score_column->setContentsMargins(0, 10, 0, 10);
    score_column->addWidget(label(card, "本题得分", "tag", "text_secondary"));
    auto* score_line = new QHBoxLayout;
    score_line->setSpacing(8);
    score_line->addWidget(label(card, format_score(&m_input.earned), "report_score", "primary"));
    QLabel* total = label(card, "/ " + format_score(&m_input.total) + " 分", "body_large", "text_secondary");
    // The top margin lowers the smaller total text, which is aligned to the top beside the larger
    // earned score.
    total->setContentsMargins(0, 14, 0, 0);
    score_line->addWidget(total, 0, Qt::AlignTop);
    score_line->addStretch(1);
    score_column->addLayout(score_line);
    row->addLayout(score_column);
    auto* summary_column = new QVBoxLayout;
    summary_column->setContentsMargins(0, 18, 0, 18);
    summary_column->setSpacing(0);
    m_summary = label(card, report_summary(m_input.rows), "body_strong");
    summary_column->addWidget(m_summary);
    summary_column->addSpacing(11);
    m_progress = new ProgressStrip(report_progress(&m_input.earned, &m_input.total), card);
    summary_column->addWidget(m_progress);
    summary_column->addSpacing(8);
    summary_column->addStretch(1);
    row->addLayout(summary_column, 1);
    return wrapper;
}

QWidget* PythonScoreReport::build_footer() {
    QFrame* footer = panel(this, "reportFooter", false);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 10, 24, 10);
    // The stretch in front of the button pushes it to the right edge.
    row->addStretch(1);
    m_close_button = new ReportButton(QStringLiteral("关闭"), m_input.on_close, PLAIN_PALETTE, footer);
    row->addWidget(m_close_button);
    return footer;
}

QWidget* PythonScoreReport::build_body() {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(24, 0, 24, 14);
    grid->setHorizontalSpacing(16);
    QWidget* list = build_point_list();
    // The list keeps a fixed width, so the inspector in column 1, which has the stretch, gains or
    // loses all the width when the window is resized.
    list->setFixedWidth(296);
    grid->addWidget(list, 0, 0);
    grid->addWidget(build_inspector(), 0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    return body;
}

// Builds the detail side with no point shown yet: a general title, an empty status and three text
// boxes. The requirement box has a fixed height, and the expected and actual answers share the
// remaining height and split the width equally, which eases comparing them line by line.
QWidget* PythonScoreReport::build_inspector() {
    QFrame* inspector = panel(this, "reportInspector", true);
    auto* column = new QVBoxLayout(inspector);
    column->setContentsMargins(18, 12, 18, 14);
    column->setSpacing(0);
    auto* heading = new QHBoxLayout;
    m_inspector_title = label(inspector, "评分点详情", "body_large_strong");
    m_inspector_status = label(inspector, "", "tag");
    heading->addWidget(m_inspector_title);
    heading->addStretch(1);
    heading->addWidget(m_inspector_status);
    column->addLayout(heading);
    column->addSpacing(8);
    column->addWidget(label(inspector, "评分要求", "caption_strong", "text_secondary"));
    column->addSpacing(6);
    m_requirement = new ReportTextBox("body", true, inspector);
    // Two lines of text, each with its 3 pixels of spacing, inside the inner padding, document margin and border.
    QPlainTextEdit* editor = m_requirement->editor();
    // Measured from the editor's own font, so the box follows the text size. With a line spacing
    // of 20 and a document margin of 4, a line is 23 and the height 2 * 23 + 16 + 8 + 4 = 74.
    const int line = editor->fontMetrics().lineSpacing() + 3;
    m_requirement->setFixedHeight(2 * line + 2 * 8 + 2 * static_cast<int>(editor->document()->documentMargin()) + 4);
    column->addWidget(m_requirement);
    column->addSpacing(14);
    auto* answers = new QGridLayout;
    answers->setHorizontalSpacing(12);
    answers->setVerticalSpacing(8);
    answers->addWidget(label(inspector, "标准答案", "body_strong"), 0, 0);
    answers->addWidget(label(inspector, "考生输出", "body_strong"), 0, 1);
    m_standard = new ReportTextBox("code", false, inspector);
    m_candidate = new ReportTextBox("code", false, inspector);
    answers->addWidget(m_standard, 1, 0);
    answers->addWidget(m_candidate, 1, 1);
    answers->setColumnStretch(0, 1);
    answers->setColumnStretch(1, 1);
    answers->setRowStretch(1, 1);
    column->addLayout(answers, 1);
    return inspector;
}

// The getters read the widgets themselves, not m_input, so they return what is currently
// displayed. They use the pointers without a check, which holds once the constructor has built the
// page.
QString PythonScoreReport::summary_text() const { return m_summary->text(); }
QString PythonScoreReport::count_text() const { return m_count->text(); }
QString PythonScoreReport::inspector_title() const { return m_inspector_title->text(); }
QString PythonScoreReport::inspector_status() const { return m_inspector_status->text(); }
QString PythonScoreReport::empty_state_text() const { return m_empty_state->text(); }
// Uses isHidden rather than isVisible, because isVisible is also false while the window around the
// label has not been shown. This tells whether the label itself was hidden, even before the page
// is on screen.
bool PythonScoreReport::empty_state_visible() const { return !m_empty_state->isHidden(); }
std::string PythonScoreReport::requirement_text() const { return m_requirement->text(); }
std::string PythonScoreReport::standard_text() const { return m_standard->text(); }
std::string PythonScoreReport::candidate_text() const { return m_candidate->text(); }

} // namespace zedo::subjects
