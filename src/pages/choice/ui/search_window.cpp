/*
 * Searches the host's questions by keyword and lists the hits as clickable rows with the keywords
 * coloured. The window knows its page only through ChoiceDialogHost, which supplies the matches,
 * loads the chosen question and names the owner widget. Each search empties the list first, then
 * shows either a message or one row per result. A click on a row loads its position in the host,
 * closes this window and brings the owner to the front.
 */
#include "pages/choice/ui/question_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

#include "base/text.h"
#include "pages/choice/ui/dialogs.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace {

constexpr const char* SEARCH_HINT = "请输入关键词进行查找，各关键词之间用空格隔开";

/// A result row: releasing the mouse button on it or its text runs the command.
class SearchResultRow : public QLabel {
public:
    SearchResultRow(QWidget* parent, std::function<void()> command) : QLabel(parent), m_command(std::move(command))
    {
        // Rows carry span markup for the colours, so the format is fixed rather than detected. In
        // return, question text must be escaped before it reaches setText().
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // The command comes last because it closes the window that owns this row. Other mouse
        // buttons do nothing.
        if (event->button() == Qt::LeftButton && m_command) {
            m_command();
        }
    }

private:
    std::function<void()> m_command;
};

// Escapes text for a rich-text label, so that a "<" in a question is shown as a character and not
// read as a tag.
QString html(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

/// The text with every case-insensitive occurrence of a token wrapped in the highlight colour.
QString highlighted(const std::string& text, const std::vector<std::string>& tokens)
{
    const QString source = QString::fromStdString(text);
    // One flag per UTF-16 unit of the unescaped text. Flags let overlapping hits merge: in "abcd"
    // the tokens "ab" and "bc" mark the first three characters, giving a single span "abc"
    // followed by plain "d".
    std::vector<bool> marked(static_cast<std::size_t>(source.size()), false);
    for (const std::string& token : tokens) {
        const QString needle = QString::fromStdString(token);
        // The search resumes behind each hit, so hits of one token do not overlap: "aa" in "aaa"
        // marks the first two characters only. The empty test is essential, since an empty needle
        // is found everywhere and would never advance.
        for (qsizetype at = source.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0 && !needle.isEmpty();
             at = source.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
            std::fill(marked.begin() + at, marked.begin() + at + needle.size(), true);
        }
    }
    const QString colour = QString::fromStdString(ui_kit::color("orange_dark"));
    QString out;
    for (qsizetype i = 0; i < source.size();) {
        qsizetype end = i;
        // Extends the run while the flag stays the same, so each piece is wholly marked or wholly
        // plain. It takes in at least the character at i, which guarantees that the outer loop
        // advances.
        while (end < source.size() && marked[static_cast<std::size_t>(end)] == marked[static_cast<std::size_t>(i)]) {
            ++end;
        }
        // Escaping happens after matching and cutting. Done earlier, a search for "lt" would hit
        // inside the entity that stands for "<" and break it apart.
        const QString piece = source.mid(i, end - i).toHtmlEscaped();
        // Both values go into one arg() call, which replaces them in a single pass. With chained
        // calls, a "%1" or "%2" in the question text could be taken for a place marker.
        out += marked[static_cast<std::size_t>(i)]
                   ? QStringLiteral("<span style=\"color:%1; font-weight:700;\">%2</span>").arg(colour, piece)
                   : piece;
        i = end;
    }
    return out;
}

} // namespace

ChoiceSearchWindow::ChoiceSearchWindow(ChoiceDialogHost& host)
    : QWidget(host.dialog_owner(), Qt::Window), m_host(host), m_reference(host.dialog_reference_variant())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("查找"));
    ui_kit::center_window(this, m_reference ? 1084 : 1040, m_reference ? 682 : 680);
    setMinimumSize(840, 560);
    fill_background(this, "page");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(m_reference ? 16 : 22, m_reference ? 4 : 16, m_reference ? 16 : 22, 18);
    auto* bar = new QFrame(this);
    bar->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: 1px solid %2; }")
            .arg(QString::fromStdString(ui_kit::color("panel")), QString::fromStdString(ui_kit::color("line"))));
    auto* bar_row = new QHBoxLayout(bar);
    bar_row->setContentsMargins(m_reference ? 12 : 14, 0, 0, 0);
    m_entry = new QLineEdit(bar);
    m_entry->setFrame(false);
    m_entry->setFont(ui_kit::to_qfont(m_reference ? ui_kit::font_for("body_large") : ui_kit::question_font_for()));
    bar_row->addWidget(m_entry, 1);
    auto* button = new QPushButton(QStringLiteral("查找"), bar);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ui_kit::to_qfont(ui_kit::font_for("body_large_strong")));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 4px 18px; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(QString::fromStdString(ui_kit::color("dark")), QString::fromStdString(ui_kit::color("on_primary")),
                 QString::fromStdString(ui_kit::color(m_host.dialog_crisp_controls() ? "choice_outline" : "border_default")),
                 QString::fromStdString(ui_kit::color("dark_hover"))));
    bar_row->addWidget(button);
    if (m_reference) {
        bar->setFixedSize(488, 31);
        column->addWidget(bar, 0, Qt::AlignHCenter);
    } else {
        auto* padded = new QHBoxLayout();
        // The column already has a side margin of 22, so only the rest is added: 22 + 238 puts the
        // bar 260 from each window edge, leaving it 520 wide in a window of 1040.
        padded->setContentsMargins(260 - 22, 0, 260 - 22, 0);
        padded->addWidget(bar);
        column->addLayout(padded);
    }
    m_hint = choice_label(this, m_reference ? SEARCH_HINT : "", m_reference ? "body" : "body_strong", "muted");
    column->addWidget(m_hint, 0, m_reference ? Qt::AlignHCenter : Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->verticalScrollBar()->setFixedWidth(12);
    m_list = new QWidget(scroll);
    fill_background(m_list, "page");
    m_list_layout = new QVBoxLayout(m_list);
    m_list_layout->setContentsMargins(0, 4, 0, 0);
    m_list_layout->setSpacing(m_reference ? 0 : 10);
    // This stretch has to stay the last item, as it pushes a short list to the top. Rows and
    // messages are therefore inserted by index and not appended.
    m_list_layout->addStretch(1);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    connect(button, &QPushButton::clicked, this, [this] { run_search(); });
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { run_search(); });
    m_entry->setFocus();
    // The entry is still empty here, so this first run only puts up the initial prompt of the
    // layout in use.
    run_search();
}

QString ChoiceSearchWindow::placeholder_text() const
{
    // Empty while results are listed, and also in the reference layout before a search, where the
    // prompt stands in the hint line instead.
    return m_placeholder != nullptr ? m_placeholder->text() : QString();
}

void ChoiceSearchWindow::run_search()
{
    // Stripping first makes an entry of blanks count as empty, so the host is not asked to search
    // for it.
    const std::string keywords = base::strip(m_entry->text().toStdString());
    for (QWidget* row : m_rows) {
        // Deletion waits for the event loop, so old rows are still in the layout while new ones
        // are added. Clearing m_rows restarts the insert index at 0, which puts the new rows ahead
        // of them.
        row->deleteLater();
    }
    m_rows.clear();
    if (m_placeholder != nullptr) {
        m_placeholder->deleteLater();
        // Reset at once, so that neither placeholder_text() nor the next search reaches a label
        // already due for deletion.
        m_placeholder = nullptr;
    }
    if (keywords.empty()) {
        m_hint->setText(m_reference ? QString::fromUtf8(SEARCH_HINT) : QString());
        if (!m_reference) {
            m_placeholder = choice_label(m_list, "请输入关键词后点击查找", "section_title", "muted");
            m_placeholder->setContentsMargins(0, 90, 0, 90);
            m_list_layout->insertWidget(0, m_placeholder, 0, Qt::AlignHCenter);
        }
        return;
    }
    const auto results = m_host.dialog_search(keywords);
    m_hint->setText(QStringLiteral("一共查询到%1个题目").arg(results.size()));
    if (results.empty()) {
        m_placeholder = choice_label(m_list, "没有找到相关题目", "section_title", "muted");
        m_placeholder->setContentsMargins(0, 80, 0, 80);
        m_list_layout->insertWidget(0, m_placeholder, 0, Qt::AlignHCenter);
        return;
    }
    // These tokens serve the colouring only; which questions match was decided by the host from
    // the whole keyword text.
    const std::vector<std::string> tokens = base::split_whitespace(keywords);
    for (const auto& [position, question] : results) {
        add_row(position, question, tokens);
    }
}

// Adds one result below those already listed. `position` is handed back to the host unchanged on a
// click, so it must be the one dialog_search() returned and not the row's place in this list.
void ChoiceSearchWindow::add_row(int position, const base::Value& question, const std::vector<std::string>& tokens)
{
    std::string options;
    if (const base::Value* raw = question.as_map().find("options"); raw && raw->is_sequence()) {
        for (const base::Value& option : raw->items()) {
            options += ' ';
        options += choice_option_parts(option).text;
        }
    }
    // The number prefix is escaped but not passed through highlighted(), so a keyword that equals
    // the number is not coloured there.
    const QString prefix = QStringLiteral("<span style=\"color:%1; font-weight:700;\">%2</span>")
                               .arg(QString::fromStdString(ui_kit::color("mint_dark")),
                                    html("【内部题号：" + question_text(question, "internal_id") + "】 "));
    // Title and options are joined with blanks. Tokens come from splitting at whitespace, so a hit
    // cannot run from the title into an option or from one option into the next.
    const std::string body = question_text(question, "title") + " " + options;
    auto* row = new SearchResultRow(m_list, [this, position] {
        m_host.dialog_load(position);
        // Qt puts off the deletion that close() triggers until control is back in the event loop,
        // so m_host can still be used in the two calls below.
        close();
        m_host.dialog_owner()->raise();
        m_host.dialog_owner()->activateWindow();
    });
    row->setText(prefix + highlighted(body, tokens));
    row->setFont(ui_kit::to_qfont(ui_kit::font_for(m_reference ? "body" : "body_large_strong")));
    const QString fill = QString::fromStdString(ui_kit::color(m_reference ? "panel" : "panel_soft"));
    const QString line = QString::fromStdString(ui_kit::color("line"));
    row->setStyleSheet(
        m_reference
            ? QStringLiteral("QLabel { background: %1; border-bottom: 1px solid %2; padding: 6px; }").arg(fill, line)
            : QStringLiteral("QLabel { background: %1; border: 1px solid %2; padding: 8px; }"
                             "QLabel:hover { border-color: %3; }")
                  .arg(fill, line, QString::fromStdString(ui_kit::color("orange_line"))));
    // Reads the font set on the row above, so setFont() must come first. Even a one-line result is
    // then at least three text lines high.
    row->setMinimumHeight(3 * QFontMetrics(row->font()).lineSpacing());
    ui_kit::register_question_colors(row);
    // m_rows.size() is the index just behind the last new row and ahead of the stretch, so rows
    // keep the order of the results. The push_back below must follow for the next index to be
    // right.
    m_list_layout->insertWidget(static_cast<int>(m_rows.size()), row);
    m_rows.push_back(row);
}

} // namespace zedo::pages
