/*
 * Builds a window for choosing a question by number from a model whose items are grouped by topic.
 * The constructor flattens the groups into lists ordered by question position, lays out one row of
 * buttons per topic and selects the model's current position. Clicking a button goes through
 * select, which redraws the preview, the selection line and the highlights together. Confirming
 * passes the selected position to the page's callback, whose answer decides whether the window
 * closes. Button order follows the groups while questions are stored by position, so a parallel
 * index list links the two.
 */
#include "pages/operation/ui/chapter_picker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/paths.h"
#include "base/record_text.h"
#include "pages/operation/ui/page_style.h"
#include "pages/operation/ui/picker_parts.h"
#include "subjects/office_chapters/picker.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;
using ui_kit::color;

namespace {

// The records and states of the model's items by category position.
std::pair<Value::Items, std::vector<std::string>> positions_of(const Value& model) {
    // Slots are sized first and then filled by index, so the order of the groups doesn't matter.
    // With total 3 and items at 2 and 0, slot 1 keeps an empty record and the state "unanswered".
    const auto total = static_cast<std::size_t>(base::integer_member(model, "total").value_or(0));
    Value::Items records(total);
    std::vector<std::string> states(total, "unanswered");
    for (const auto& group : model.get("groups")->items()) {
        for (const auto& item : group.get("items")->items()) {
            const auto index = static_cast<std::size_t>(base::integer_member(item, "index").value_or(0));
            // The cast turns a negative index into a huge unsigned number, so this one test
            // rejects both ends of the range.
            if (index < total) {
                records[index] = *item.get("record");
                states[index] = base::member_text(item, "state");
            }
        }
    }
    return {std::move(records), std::move(states)};
}

// Reads a count for the summary line; a missing member counts as 0.
long model_count(const Value& model, const char* key) {
    return static_cast<long>(base::integer_member(model, key).value_or(0));
}

} // namespace

// The model must hold "groups", and each group "items", because they are dereferenced without a
// check; a missing "selected_index" starts at position 0.
ChapterQuestionPicker::ChapterQuestionPicker(QWidget* page, const Value& model, PromptHintSplit split,
                                             std::function<bool(std::size_t)> confirm, fs::path image_root)
    : OperationPickerBase(page, positions_of(model).first, positions_of(model).second,
                          static_cast<std::size_t>(base::integer_member(model, "selected_index").value_or(0)), {}),
      m_split(std::move(split)), m_confirm_move(std::move(confirm)), m_image_root(std::move(image_root)) {
    const int action_height = place_picker_window(this, "ChapterQuestionPicker");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(4);
    column->addWidget(picker_summary_strip(
        this,
        picker_summary_text(m_questions.size(), model_count(model, "correct"), model_count(model, "wrong"),
                            model_count(model, "marked")),
        &m_summary, PickerLegend::plain_circles));
    auto* body = new QHBoxLayout;
    body->addWidget(build_numbers(*model.get("groups")));
    body->addWidget(picker_preview_panel(this, &m_preview), 1);
    column->addLayout(body, 1);
    // The parameter named confirm hides the method and has already been moved from, so the lambda
    // needs this-> to reach the method.
    column->addWidget(picker_action_strip(this, action_height, &m_selected_label,
                                          [this] { this->confirm(); }, [this] { close(); }));
    // Runs last because select writes to the preview, the selection label and the buttons, which
    // must all exist by now.
    select(m_selected);
    setFocus();
}

// Adds a heading and a row of circles for each topic, in model order, and fills the lists that
// select and the accessors read.
QWidget* ChapterQuestionPicker::build_numbers(const Value& groups) {
    QScrollArea* scroll = nullptr;
    QWidget* panel = picker_number_panel(this, 5, 1, 1, 1, &scroll);
    QWidget* canvas = ui_kit::make_filled_frame(nullptr, color("panel"));
    auto* stack = new QVBoxLayout(canvas);
    stack->setContentsMargins(0, 0, 4, 0);
    stack->setSpacing(17);
    stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (const auto& group : groups.items()) {
        QWidget* frame = ui_kit::make_filled_frame(canvas, color("panel"));
        auto* rows = new QVBoxLayout(frame);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        QWidget* header = ui_kit::make_filled_frame(frame, color("panel"));
        header->setFixedHeight(41);
        auto* heading = new QHBoxLayout(header);
        heading->setContentsMargins(9, 0, 0, 0);
        heading->setSpacing(5);
        QLabel* topic = styled_label(header, base::member_text(group, "topic"), "body", "ink");
        heading->addWidget(topic);
        QWidget* rule = ui_kit::make_filled_frame(header, color("line"));
        rule->setFixedHeight(1);
        // The stretch of 1 lets the thin line take the width left beside the topic name; the next
        // call replaces its top alignment with vertical centring.
        heading->addWidget(rule, 1, Qt::AlignTop);
        heading->setAlignment(rule, Qt::AlignVCenter);
        rows->addWidget(header);
        QWidget* buttons = ui_kit::make_filled_frame(frame, color("panel"));
        auto* line = new QHBoxLayout(buttons);
        line->setContentsMargins(0, 0, 0, 1);
        line->setSpacing(4);
        line->setAlignment(Qt::AlignLeft);
        for (const auto& item : group.get("items")->items()) {
            const auto index = static_cast<std::size_t>(base::integer_member(item, "index").value_or(0));
            // The click handler copies index, since the loop variable is gone by the time a button
            // is pressed.
            auto* button = new ui_kit::QuestionPickerButton(
                buttons, base::member_text(item, "number"), base::member_text(item, "display_state"),
                [this, index] { select(index); }, ui_kit::PickerOptions{true, false, true, true});
            line->addWidget(button);
            // These two lists must grow together: entry i of one describes entry i of the other.
            // Topics holding positions 0, 3 and then 1 give the indices 0, 3, 1, so position 3
            // belongs to the second button.
            m_buttons.push_back(button);
            m_button_indices.push_back(index);
        }
        rows->addWidget(buttons);
        stack->addWidget(frame);
        m_topic_labels.push_back(topic);
        m_topic_frames.push_back(buttons);
    }
    // The canvas was created without a parent; the scroll area takes ownership here, once its
    // layout is complete.
    scroll->setWidget(canvas);
    return panel;
}

// Shows the record's text, preferring a textual "title" over "prompt". Without an image the whole
// title appears undivided; with one, the picture goes between the prompt and the hint.
void ChapterQuestionPicker::show_preview(const Value& record) {
    m_preview->clear();
    const Value* title_value = record.get("title");
    const std::string title = title_value != nullptr && title_value->is_text() ? title_value->as_text()
                                                                              : base::member_text(record, "prompt");
    const std::string image = base::member_text(record, "question_image");
    m_photo = QPixmap();
    QTextCursor cursor(m_preview->document());
    if (image.empty()) {
        cursor.insertText(QString::fromStdString(title));
    } else {
        const auto [prompt, hint] = m_split ? m_split(title) : std::pair<std::string, std::string>(title, "");
        cursor.insertText(QString::fromStdString(prompt) + "\n");
        // Joining keeps an absolute image path as it is, because the right-hand side then replaces
        // the root.
        const fs::path path = m_image_root.empty() ? base::utf8_path(image) : m_image_root / base::utf8_path(image);
        // If the picture can't be loaded, the prompt and hint still appear and m_photo stays null.
        if (const std::optional<QPixmap> photo = ui_kit::load_preview_photo(Value(base::path_utf8(path)), 420, 320)) {
            m_photo = *photo;
            // The picture must be registered under this name before insertImage refers to it. The
            // name can be reused because each preview shows one picture at a time.
            m_preview->document()->addResource(QTextDocument::ImageResource, QUrl("picker://preview"), photo->toImage());
            cursor.insertImage("picker://preview");
            cursor.insertText("\n\n");
        }
        if (!hint.empty()) {
            insert_picker_hint(m_preview, hint);
        }
    }
    ui_kit::register_question_colors(m_preview);
}

// A position past the end changes nothing, so an empty category opens with a blank preview and no
// selection text.
void ChapterQuestionPicker::select(std::size_t index) {
    if (index >= m_questions.size()) {
        return;
    }
    m_selected = index;
    show_preview(m_questions[index]);
    m_selected_label->setText(picker_selection_text(index, base::member_text(m_questions[index], "internal_id")));
    // Visits every button, so the previous highlight is cleared in the same pass that sets the new
    // one.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->set_selected(m_button_indices[i] == index);
    }
}

// Closes at once when there are no questions or no callback. Otherwise the callback is asked, and
// false keeps the window open with its selection.
void ChapterQuestionPicker::confirm() {
    if (m_questions.empty() || !m_confirm_move || m_confirm_move(m_selected)) {
        close();
    }
}

void ChapterQuestionPicker::closeEvent(QCloseEvent* event) {
    // The base handler runs first so that the test below sees its final decision; a refused close
    // leaves the focus alone.
    OperationPickerBase::closeEvent(event);
    // However the picker ends (confirm, cancel, Escape or its window), the page comes back to the front.
    if (event->isAccepted() && parentWidget() != nullptr) {
        parentWidget()->raise();
        parentWidget()->activateWindow();
        parentWidget()->setFocus();
    }
}

ChapterQuestionPicker* open_chapter_question_picker(QWidget* page, const std::string& section_code,
                                                    const std::string& category, const Value& records,
                                                    const Value& states, std::size_t current, PromptHintSplit split,
                                                    std::function<bool(std::size_t)> confirm, fs::path image_root) {
    Value model;
    // Only building the model is guarded; an exception from the picker's constructor reaches the
    // caller.
    try {
        model = subjects::build_chapter_picker_model(section_code, category, records, states, Value(),
                                                     static_cast<std::int64_t>(current));
    } catch (const std::exception&) {
        // A model that cannot be built opens no picker; the page keeps its question.
        return nullptr;
    }
    auto* picker = new ChapterQuestionPicker(page, model, std::move(split), std::move(confirm), std::move(image_root));
    picker->show();
    picker->raise();
    picker->activateWindow();
    picker->setFocus();
    return picker;
}

} // namespace zedo::pages
