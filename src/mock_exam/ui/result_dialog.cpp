/*
 * Turns a scored exam into a result window and, on a click, into detail windows for single
 * questions. The result is first converted to a view, which build() stores before laying out the
 * header line and then the sections in order, choice sections as wide grids and the others as
 * compact ones. Number buttons carry their section and item to open_detail(), which creates the
 * detail window with the same palette. The palette has to be set before any table is made, because
 * the cell helpers read their colours from it. Closing goes through close_once(), so the owner's
 * callback runs a single time.
 */
#include "mock_exam/ui/result_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "mock_exam/result_view.h"
#include "ui_kit/reference_exam_tokens.h"

namespace zedo::mock_exam {

using base::Value;

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A missing key gives an empty string, which callers test with isEmpty() to choose a fallback; a
// key that is present goes through the shared display formatting.
QString text_of(const Value& map, const char* key)
{
    const Value* value = map.get(key);
    return value ? q(result_display_value(value)) : QString();
}

// Prefers the screen the widget is on and falls back to the primary one. The result can still be
// null when there is no screen, so callers substitute 1920 x 1080.
QScreen* screen_for(QWidget* widget)
{
    QScreen* screen = widget && widget->screen() ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

QFont reference_font(int size, bool bold = false, const char* family = ui_kit::REFERENCE_RANDOM_FONT)
{
    QFont font(family);
    font.setPointSize(size);
    font.setBold(bold);
    return font;
}

// A one-line label that acts as a button: hand cursor, the active colour under the pointer, a click action.
class NumberButton : public QLabel {
public:
    NumberButton(const QString& text, std::string colour, std::string active, std::function<void()> action)
        : QLabel(text), m_colour(std::move(colour)), m_active(std::move(active)), m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        paint(false);
    }

protected:
    void enterEvent(QEnterEvent*) override { paint(true); }
    void leaveEvent(QEvent*) override { paint(false); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click counts on release, and just when the pointer is still inside the label, so
        // dragging off before letting go cancels it. An empty action is skipped, since calling an
        // empty std::function would throw.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    // Sets the colour alone; the border and padding of a table cell still come from the style
    // sheet of the table around it.
    void paint(bool active) { setStyleSheet(QString("color: %1;").arg(q(active ? m_active : m_colour))); }
    std::string m_colour;
    std::string m_active;
    std::function<void()> m_action;
};

} // namespace

// ---- the detail window ----

WpsScoreDetailWindow::WpsScoreDetailWindow(QWidget* parent, const Value& section, const Value& item,
                                           std::map<std::string, std::string> palette)
    : QWidget(parent, Qt::Window), m_palette(palette.empty() ? result_render_palette(nullptr, false) : palette)
{
    setWindowTitle("详细评分信息");
    setStyleSheet("background: white;");
    setMinimumSize(900, 620);
    const QScreen* screen = screen_for(parent);
    const ScreenRect place =
        detail_window_geometry(screen ? screen->geometry().width() : 1920, screen ? screen->geometry().height() : 1080);
    setGeometry(place.x, place.y, place.width, place.height);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    auto add_title = [this](const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(reference_font(10));
        label->setStyleSheet(QString("color: %1; margin-left: 8px; margin-right: 8px;")
                                 .arg(q(ui_kit::REFERENCE_RANDOM_COLORS().at("content_text"))));
        m_layout->addWidget(label);
    };
    auto add_text = [this](const QString& text, int lines, bool stretch) {
        auto* edit = new QTextEdit;
        edit->setReadOnly(true);
        edit->setFont(reference_font(12, false, ui_kit::REFERENCE_DETAIL_FONT));
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setStyleSheet("QTextEdit { border: 1px solid #D0D0D0; padding: 14px 18px; }");
        edit->setPlainText(text);
        // The 30 pixels cover the vertical padding (14 + 14) and the two 1-pixel borders of the
        // style above, so the given number of lines fits. The font must be set before this,
        // because the height is measured from it: at a line spacing of 20, 12 lines give 270
        // pixels.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 30);
        m_layout->addWidget(edit, stretch ? 1 : 0);
        return edit;
    };
    const std::string code = base::member_text(section, "code");
    const QString number = text_of(item, "number");
    add_title("题目");
    // A choice item gets text fields and no table. The early return at the end of this branch
    // leaves m_points null, which points() reports and resizeEvent() checks.
    if (code == "choice") {
        QString question = number + "、" + text_of(item, "title") + "\n";
        const Value* options = item.get("options");
        if (options && options->is_sequence())
            for (const Value& option : options->items()) {
                // Options come in two shapes: a map with its letter under "key", or under "label"
                // when "key" is absent, printed as "A. text"; or a plain value, printed as it is.
                if (option.is_map()) {
                    const Value* key = option.get("key") ? option.get("key") : option.get("label");
                    question += "\n" + q(result_display_value(key)) + ". " + text_of(option, "text");
                } else {
                    question += "\n" + q(result_display_value(&option));
                }
            }
        m_question = add_text(question, 12, true);
        add_title("评分描述");
        QString answer = text_of(item, "candidate_answer");
        QStringList correct;
        // The list is joined with "、", so answers A and C read "A、C". An absent or empty list
        // shows "--", and an empty candidate answer is spelled out as not answered.
        if (const Value* list = item.get("correct_answers"); list && list->is_sequence())
            for (const Value& entry : list->items())
                correct << q(result_display_value(&entry));
        add_text("考生答案：" + (answer.isEmpty() ? QString("未作答") : answer) + "\n标准答案：" +
                     (correct.isEmpty() ? QString("--") : correct.join("、")) + "\n\n" + text_of(item, "explanation"),
                 9, false);
        return;
    }
    QString title = text_of(item, "title");
    // An operation item may lack a title of its own; the section label then stands in, so the
    // heading line is not left with a bare number.
    if (title.isEmpty())
        title = text_of(section, "label");
    m_question = add_text(number + "、  " + title + "\n\n" + text_of(item, "prompt"), 18, false);
    add_title("评分描述");
    struct Column {
        const char* key;
        const char* heading;
        int width;
        bool centred;
    };
    // One entry drives a whole column: the key looked up in a scoring row, the heading, the base
    // width and the alignment. The widths add up to 926, and resizeEvent() repeats both the widths
    // and that total, so a change here must be made there too, along with the column count of 9.
    static const Column columns[] = {
        {"number", "序号", 56, true},
        {"max_score", "满分", 64, true},
        {"score", "得分", 64, true},
        {"logic", "逻辑", 78, false},
        {"knowledge_point", "知识要点", 132, false},
        {"requirement", "评分要求", 200, false},
        {"standard_answer", "标准答案", 132, false},
        {"candidate_answer", "考生答案", 132, false},
        {"result", "结果", 68, true},
    };
    auto* table_box = new QWidget;
    auto* table_layout = new QVBoxLayout(table_box);
    table_layout->setContentsMargins(29, 0, 29, 0);
    table_layout->setSpacing(0);
    auto* spacer = new QWidget;
    spacer->setFixedHeight(36);
    table_layout->addWidget(spacer);
    auto* band = new QWidget;
    band->setFixedHeight(36);
    band->setStyleSheet(QString("background: %1;").arg(q(m_palette.at("detail_header"))));
    auto* band_layout = new QHBoxLayout(band);
    band_layout->setContentsMargins(0, 0, 0, 0);
    band_layout->setSpacing(0);
    for (const Column& column : columns) {
        auto* heading = new QLabel(column.heading);
        heading->setFont(reference_font(9, true));
        heading->setStyleSheet(QString("color: %1; padding-left: 8px;").arg(q(m_palette.at("detail_header_text"))));
        // The width serves as a stretch factor, not as pixels, so the headings share the band in
        // the same proportions as the columns below. The tree's own header is hidden and this band
        // replaces it.
        band_layout->addWidget(heading, column.width);
    }
    table_layout->addWidget(band);
    m_points = new QTreeWidget;
    m_points->setObjectName("ReferenceResult.Treeview");
    m_points->setHeaderHidden(true);
    m_points->setRootIsDecorated(false);
    m_points->setColumnCount(9);
    m_points->setFont(reference_font(9));
    m_points->setStyleSheet("QTreeView::item { height: 38px; } QTreeView { background: white; }");
    // The same floor of 45 pixels is used in resizeEvent(); a larger value here would override the
    // widths computed there.
    m_points->header()->setMinimumSectionSize(45);
    for (int i = 0; i < 9; ++i)
        m_points->setColumnWidth(i, columns[i].width);
    m_points->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Adds one row with the same text and background colour in its nine cells. A list that is too
    // short is tolerated for tooltips, because value(i) returns an empty string past the end.
    auto add_row = [&](const QStringList& values, const std::string& fore, const std::string& back) {
        auto* row = new QTreeWidgetItem(values);
        for (int i = 0; i < 9; ++i) {
            row->setToolTip(i, values.value(i)); // a cut cell is read whole in its tooltip
            row->setTextAlignment(i, (columns[i].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
            row->setForeground(i, QColor(q(fore)));
            row->setBackground(i, QColor(q(back)));
        }
        m_points->addTopLevelItem(row);
        return row;
    };
    const std::string dialog_text = ui_kit::REFERENCE_RANDOM_COLORS().at("dialog_text");
    const std::string error_text = ui_kit::REFERENCE_RANDOM_COLORS().at("error_text");
    const std::string error_background = ui_kit::REFERENCE_RANDOM_COLORS().at("error_background");
    const std::string muted = ui_kit::REFERENCE_RANDOM_COLORS().at("muted_dark");
    add_row({"作答文件：", "", "", "", "", "", "", "", ""}, dialog_text, "#FFFFFF");
    const Value* rows = item.get("detail_rows");
    // An empty list counts as no rows, so an item that failed before producing any scoring points
    // still reaches the error branch below.
    const bool has_rows = rows && rows->is_sequence() && rows->size() > 0;
    if (has_rows) {
        for (const Value& row : rows->items()) {
            QStringList values;
            for (const Column& column : columns)
                values << text_of(row, column.key);
            const Value* ignored = row.get("ignored");
            const Value* correct = row.get("correct");
            // The order matters: an ignored row is muted even if it is also marked correct. A row
            // whose "correct" is missing or not a boolean falls through to the error colours.
            if (ignored && ignored->is_bool() && ignored->as_bool())
                add_row(values, muted, "#FFFFFF");
            else if (correct && correct->is_bool() && correct->as_bool())
                add_row(values, dialog_text, "#FFFFFF");
            else
                add_row(values, error_text, error_background);
        }
    } else if (base::member_text(item, "status") == "error") {
        // A failed item without scoring rows gets one made-up row carrying the error text in the
        // requirement column and "--" as its score. An item with neither rows nor an error status
        // keeps just the file line.
        add_row({"1", text_of(item, "max_score"), "--", "单一", text_of(section, "label"), text_of(item, "error"), "",
                 "", "评分失败"},
                error_text, error_background);
    }
    table_layout->addWidget(m_points, 1);
    m_layout->addWidget(table_box, 1);
}

void WpsScoreDetailWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_points)
        return;
    static const int widths[] = {56, 64, 64, 78, 132, 200, 132, 132, 68};
    const int total = 926;
    // Below 926 pixels the base widths are kept, so a narrow table scrolls sideways instead of
    // squeezing its columns.
    const int available = std::max(total, m_points->viewport()->width());
    // Multiplying first keeps the proportion in integers: at 1389 pixels, 1.5 times the base, 56
    // becomes 84 and 200 becomes 300. Rounding down can leave a few pixels over.
    for (int i = 0; i < 9; ++i)
        m_points->setColumnWidth(i, std::max(45, widths[i] * available / total));
}

// ---- the result window ----

WpsScoreResultWindow::WpsScoreResultWindow(QWidget* parent, std::function<void()> on_close)
    : QWidget(parent, Qt::Window), m_on_close(std::move(on_close))
{
}

// Delegates to the constructor that stores just the callback, then builds. build() calls virtual
// table methods, and during construction these resolve to the class whose constructor is running;
// a derived class that overrides them must therefore use the other constructor and call build()
// itself.
WpsScoreResultWindow::WpsScoreResultWindow(QWidget* parent, const Value& result, bool auto_submitted,
                                           std::function<void()> on_close, const ReferenceRandomTheme* theme)
    : WpsScoreResultWindow(parent, std::move(on_close))
{
    build(build_result_view(result), auto_submitted, theme);
}

// Needs a view that holds "max_score", "total_score" and "sections", since these are dereferenced
// without a test. It also shows the window, so it should be the last step of construction.
void WpsScoreResultWindow::build(const Value& view, bool auto_submitted, const ReferenceRandomTheme* theme)
{
    m_view = view;
    const Value* errors = m_view.get("has_errors");
    m_palette = result_render_palette(theme, errors && errors->as_bool());
    setWindowTitle("模拟考试评分结果");
    setMinimumSize(880, 560);
    setStyleSheet(QString("WpsScoreResultWindow, #resultBody { background: %1; }").arg(q(m_palette.at("background"))));
    const QScreen* screen = screen_for(parentWidget());
    const ScreenRect place =
        result_window_geometry(screen ? screen->geometry().width() : 1920, screen ? screen->geometry().height() : 1080);
    setGeometry(place.x, place.y, place.width, place.height);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(80);
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(9, 18, 9, 0);
    header_layout->setSpacing(0);
    m_header = new QTextEdit;
    m_header->setReadOnly(true);
    m_header->setFrameShape(QFrame::NoFrame);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setFont(reference_font(12));
    m_header->setFixedHeight(m_header->fontMetrics().lineSpacing() + 18);
    m_header->setStyleSheet("QTextEdit { background: white; padding: 0px; }");
    const QString maximum = q(result_number_text(*m_view.get("max_score")));
    const QString total = q(result_number_text(*m_view.get("total_score")));
    // This arg() call fills in the colour and leaves %2 open, so the template can be used twice
    // below, once for the maximum and once for the earned score. The numbers are escaped because
    // the line is set as HTML.
    const QString score_style =
        QString("<span style=\"color:%1; font-weight:bold;\">%2</span>").arg(q(m_palette.at("summary_score")));
    m_header->setHtml((auto_submitted ? QString("考试时间已结束，") : QString()) + "试卷满分 " +
                      score_style.arg(maximum.toHtmlEscaped()) + " 分，考生得 " +
                      score_style.arg(total.toHtmlEscaped()) + " 分，详细得分情况如下：");
    header_layout->addWidget(m_header);
    auto* hint = new QLabel("(单击题号可以查看题目和评分情况)");
    hint->setFont(reference_font(10));
    hint->setStyleSheet(QString("color: %1;").arg(q(m_palette.at("muted"))));
    header_layout->addWidget(hint);
    outer->addWidget(header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body_widget = new QWidget;
    // The window's style sheet selects this widget by its object name, so renaming one without the
    // other loses the background.
    body_widget->setObjectName("resultBody");
    auto* body = new QVBoxLayout(body_widget);
    body->setContentsMargins(9, 0, 28, 0);
    body->setSpacing(0);
    int ordinal = 0;
    for (const Value& section : m_view.get("sections")->items()) {
        ++ordinal;
        body->addSpacing(ordinal == 1 ? 4 : 8);
        auto* heading = new QLabel(
            QString("%1、%2 (满分%3分，考生得%4分)")
                .arg(ordinal)
                .arg(text_of(section, "label"), text_of(section, "max_score_text"), text_of(section, "score_text")));
        heading->setFont(reference_font(10));
        heading->setStyleSheet(QString("color: %1;").arg(q(m_palette.at("text"))));
        body->addWidget(heading);
        body->addSpacing(7);
        if (base::member_text(section, "code") == "choice")
            add_choice_tables(body, section);
        else
            add_operation_tables(body, section);
    }
    // Takes up spare height, so a short result keeps its tables at the top and the footer strip at
    // the bottom.
    body->addStretch(1);
    auto* footer = new QWidget;
    footer->setFixedHeight(4);
    footer->setStyleSheet("background: white;");
    body->addWidget(footer);
    scroll->setWidget(body_widget);
    outer->addWidget(scroll, 1);
    show();
    raise();
    activateWindow();
}

QWidget* WpsScoreResultWindow::cell(QWidget* owner, const QString& text, const std::string& colour, int width_chars)
{
    auto* label = new QLabel(text, owner);
    label->setFont(reference_font(9));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString("color: %1;").arg(q(colour)));
    // Measured after the font is set, so the minimum follows the actual glyphs: 7 characters
    // averaging 6 pixels give 42. It is a minimum, and longer text still widens the column.
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * width_chars);
    return label;
}

QWidget* WpsScoreResultWindow::number_button(QWidget*, const Value& section, const Value& item)
{
    auto* button = new NumberButton(text_of(item, "number"), m_palette.at("text"),
                                    ui_kit::REFERENCE_RANDOM_COLORS().at("active_link"),
                                    [this, section, item] { open_detail(section, item); });
    button->setFont(reference_font(9));
    button->setAlignment(Qt::AlignCenter);
    // Sections and grids are built from top to bottom and items from left to right, so the order
    // of insertion is also the display order. The pointers do not own the buttons; the table takes
    // them over when they join its grid.
    m_buttons.push_back(button);
    return button;
}

// Hands back two linked objects: the frame through the reference parameter and its grid as the
// return value. The frame has no parent yet, so the caller must put it into a layout.
QGridLayout* WpsScoreResultWindow::table_frame(QFrame*& table, int horizontal_padding) const
{
    table = new QFrame;
    // QLabel derives from QFrame, so the background rule reaches the cells as well, while the
    // border and padding apply to labels alone.
    table->setStyleSheet(QString("QFrame { background: %1; } QLabel { border: 1px solid %2; padding: 6px %3px; }")
                             .arg(q(m_palette.at("table_background")), q(m_palette.at("table_border")))
                             .arg(horizontal_padding));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

void WpsScoreResultWindow::add_grid(QVBoxLayout* body, const Value& section, const std::vector<Value>& items, int width,
                                    bool stretch, bool error_colour_for_null)
{
    QFrame* table = nullptr;
    QGridLayout* grid = table_frame(table, 0);
    const char* headings[] = {"题号", "满分", "得分"};
    for (int row = 0; row < 3; ++row)
        grid->addWidget(cell(table, headings[row], m_palette.at("text"), 7), row, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Value& item = items[i];
        // Column 0 holds the row headings, so the first item goes into column 1.
        const int column = static_cast<int>(i) + 1;
        grid->addWidget(number_button(table, section, item), 0, column);
        grid->addWidget(cell(table,
                             text_of(item, "max_score_text").isEmpty() ? q(result_number_text(*item.get("max_score")))
                                                                       : text_of(item, "max_score_text"),
                             m_palette.at("score_number"), width),
                        1, column);
        // An absent score and an explicit null mean the same here: no score was produced. That
        // differs from a score of zero, which keeps the normal number colour.
        const bool null_score = item.get("score") == nullptr || item.get("score")->is_null();
        grid->addWidget(
            cell(table, text_of(item, "score_text"),
                 error_colour_for_null && null_score ? m_palette.at("error_text") : m_palette.at("score_number"),
                 width),
            2, column);
    }
    if (stretch)
        for (int column = 0; column <= 20; ++column)
            grid->setColumnStretch(column, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(table, stretch ? 1 : 0);
    // The trailing stretch absorbs the free width and keeps a compact table at the left edge.
    if (!stretch)
        row->addStretch(1);
    body->addLayout(row);
    body->addSpacing(4);
}

void WpsScoreResultWindow::add_grids(QVBoxLayout* body, const Value& section, std::size_t per_table, int width,
                                     bool stretch, bool error_colour_for_null)
{
    const auto& items = section.get("items")->items();
    // Cuts the items into consecutive runs, the last one shortened by min(): 45 items at 20 per
    // table give 0-19, 20-39 and 40-44. No items give no table. per_table must be above zero, or
    // the loop would not advance.
    for (std::size_t start = 0; start < items.size(); start += per_table)
        add_grid(
            body, section,
            std::vector<Value>(items.begin() + static_cast<std::ptrdiff_t>(start),
                               items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), start + per_table))),
            width, stretch, error_colour_for_null);
}

void WpsScoreResultWindow::add_choice_tables(QVBoxLayout* body, const Value& section)
{
    // Twenty per table matches the column stretch range in add_grid(). A missing score is not
    // given the error colour in choice sections.
    add_grids(body, section, 20, 4, true, false);
}

void WpsScoreResultWindow::add_operation_tables(QVBoxLayout* body, const Value& section)
{
    const auto& items = section.get("items")->items();
    // Several items, or none, use the shared grids of twelve. A single item gets its own
    // two-column table below, with wider padding and room for a status text in place of the score.
    if (items.size() != 1) {
        add_grids(body, section, 12, 6, false, true);
        return;
    }
    const Value& item = items[0];
    QFrame* table = nullptr;
    QGridLayout* grid = table_frame(table, 8);
    const bool null_score = item.get("score") == nullptr || item.get("score")->is_null();
    QString score = text_of(item, "score_text");
    // The failure text appears just when there is neither a prepared text nor a score, so text
    // supplied by the view takes precedence.
    if (score.isEmpty() && null_score)
        score = "评分失败";
    // Pending is tested first, because a pending item may have no score either and would otherwise
    // be coloured as an error.
    const std::string colour = base::member_text(item, "status") == "pending" ? m_palette.at("muted")
                               : null_score                                   ? m_palette.at("error_text")
                                                                              : m_palette.at("score_number");
    grid->addWidget(cell(table, "题号", m_palette.at("text"), 7), 0, 0);
    grid->addWidget(number_button(table, section, item), 0, 1);
    grid->addWidget(cell(table, "满分", m_palette.at("text"), 7), 1, 0);
    grid->addWidget(cell(table, q(result_number_text(*item.get("max_score"))), m_palette.at("score_number"), 6), 1, 1);
    grid->addWidget(cell(table, "得分", m_palette.at("text"), 7), 2, 0);
    grid->addWidget(cell(table, score, colour, 6), 2, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(table);
    row->addStretch(1);
    body->addLayout(row);
    body->addSpacing(4);
}

QWidget* WpsScoreResultWindow::make_detail(const Value& section, const Value& item)
{
    // Making this window the parent means that open detail windows are destroyed with it. Passing
    // the palette keeps both windows in the same colours.
    return new WpsScoreDetailWindow(this, section, item, m_palette);
}

void WpsScoreResultWindow::open_detail(const Value& section, const Value& item)
{
    QWidget* detail = make_detail(section, item);
    // Every call makes a new window and earlier ones stay open. Each deletes itself when closed,
    // and m_detail, being a QPointer, turns null once the latest one is gone instead of dangling.
    detail->setAttribute(Qt::WA_DeleteOnClose);
    m_detail = detail;
    detail->show();
    detail->raise();
    detail->activateWindow();
}

QString WpsScoreResultWindow::header_text() const
{
    return m_header ? m_header->toPlainText() : QString();
}

void WpsScoreResultWindow::close_once()
{
    if (m_closed)
        return;
    // Set before the callback runs, so a callback that closes this window again returns at the
    // check above.
    m_closed = true;
    hide();
    // Deletion waits for the event loop, so the object is still alive for the callback below and
    // for the close event that may have led here.
    deleteLater();
    if (m_on_close)
        m_on_close();
}

void WpsScoreResultWindow::closeEvent(QCloseEvent* event)
{
    // The event is refused because close_once() does the hiding and deleting itself. As a result,
    // QWidget::close() returns false even though the window disappears.
    event->ignore();
    close_once();
}

} // namespace zedo::mock_exam
