/*
 * Offers a button for the whole bank and one for each knowledge point, and reports the pressed one
 * through a callback. The constructor stores the choices before it builds the list, because the
 * list is made from those members. A button keeps its own copy of its selection; pressing it runs
 * the callback, closes the window and shows an error box if the callback threw. Cancel and Escape
 * close the window without calling back.
 */
#include "pages/office/ui/knowledge_point_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "pages/operation/ui/page_style.h"
#include "pages/operation/ui/picker_parts.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {

using ui_kit::color;

namespace {

constexpr int BUTTON_WIDTH = 210;

std::string count_text(const std::string& label, std::size_t count) {
    // The label "全部题目" with a count of 12 becomes "全部题目（12题）".
    return label + "（" + std::to_string(count) + "题）";
}

} // namespace

KnowledgePointWindow::KnowledgePointWindow(QWidget* owner, std::vector<KnowledgePointChoice> choices, std::size_t total,
                                           KnowledgePointSelection all_selection,
                                           std::function<void(KnowledgePointSelection)> select,
                                           const KnowledgePointTexts& texts)
    : QWidget(owner, Qt::Window), m_choices(std::move(choices)), m_total(total), m_all(std::move(all_selection)),
      m_select(std::move(select)) {
    // The window frees itself once closed, so the pointer the open function returns is valid only
    // until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(texts.window_title));
    setWindowModality(Qt::ApplicationModal);
    ui_kit::center_window(this, 720, 560);
    setMinimumSize(620, 440);
    setObjectName("KnowledgePointWindow");
    // The selector matches the object name set above, which keeps the background rule from
    // spreading to the child widgets.
    setStyleSheet(QString("#KnowledgePointWindow { background: %1; }").arg(QString::fromStdString(color("page"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 12);
    column->setSpacing(0);
    column->addWidget(styled_label(this, "章节知识点", "section_title", "ink"));
    column->addWidget(styled_label(this, texts.description, "body_strong", "muted"));
    column->addSpacing(10);
    // The stretch factor gives the list the spare height, while the labels and the footer keep
    // theirs.
    column->addWidget(build_list(texts), 1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 12, 0, 0);
    footer->addStretch(1);
    footer->addWidget(soft_button(this, "取消", [this] { close(); }));
    column->addLayout(footer);
}

QWidget* KnowledgePointWindow::build_list(const KnowledgePointTexts& texts) {
    QWidget* panel = bordered_frame(this, "panel", "line");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    QScrollArea* scroll = picker_scroll_area(panel);
    // The rows follow the canvas width: only the list scrolls, vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; the scroll area takes ownership in setWidget() further down.
    QWidget* rows = ui_kit::make_filled_frame(nullptr, color("panel"));
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(14, 14, 14, 8);
    list->setSpacing(0);
    list->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Added before the loop so that it is the first entry of choice_buttons(), ahead of the
    // knowledge points.
    add_choice(rows, count_text("全部题目", m_total), m_all, true);
    if (m_choices.empty()) {
        m_empty = styled_label(rows, texts.empty_message, "body_strong", "muted");
        list->addSpacing(8);
        list->addWidget(m_empty);
    }
    for (const auto& choice : m_choices) {
        list->addSpacing(5);
        add_choice(rows, count_text(choice.label, choice.indices.size()), choice.indices, false);
    }
    scroll->setWidget(rows);
    layout->addWidget(scroll);
    return panel;
}

void KnowledgePointWindow::add_choice(QWidget* rows, const std::string& text, KnowledgePointSelection selection,
                                      bool primary) {
    // The cast is not checked at run time: it relies on soft_button() creating a PillButton.
    auto* button = static_cast<ui_kit::PillButton*>(soft_button(
        rows, text,
        [this, selection] {
            // A failing callback must not cross the event loop: the owner's page reports it here.
            try {
                choose(selection);
            } catch (const std::exception& error) {
                // The box is parented to the owner because choose() has already closed this window
                // by the time the error arrives here.
                QMessageBox::critical(parentWidget(), "筛选失败", QString::fromUtf8(error.what()));
            }
        },
        primary, BUTTON_WIDTH));
    // Uses the layout build_list() has put on the rows, so that layout must exist before the first
    // choice is added.
    rows->layout()->addWidget(button);
    m_buttons.push_back(button);
}

void KnowledgePointWindow::choose(const KnowledgePointSelection& selection) {
    // The destructor closes the window when choose() is left, both on a normal return and while an
    // exception unwinds. The callback has therefore finished before the window closes.
    struct CloseAfter {
        KnowledgePointWindow* window;
        ~CloseAfter() { window->close(); }
    } close_after{this};
    // Calling an empty std::function would throw, so a window without a callback simply closes.
    if (m_select) {
        m_select(selection);
    }
}

void KnowledgePointWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

KnowledgePointWindow* open_wps_office_knowledge_point_window(QWidget* owner, std::vector<KnowledgePointChoice> choices,
                                                             std::size_t total, KnowledgePointSelection all_selection,
                                                             std::function<void(KnowledgePointSelection)> select,
                                                             const KnowledgePointTexts& texts) {
    // No smart pointer is needed: the window belongs to its owner and also deletes itself on
    // closing.
    auto* window = new KnowledgePointWindow(owner, std::move(choices), total, std::move(all_selection),
                                            std::move(select), texts);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace zedo::pages
