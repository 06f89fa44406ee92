/*
 * Puts the network question panel and its own category rail into the choice page's frame and keeps
 * two pictures of the practice in step. The frame's practice object holds the current list,
 * category and index, while the shared model holds the states and answers that the panel works on.
 * A load first brings the model up to the frame's list, then lets the panel show the question,
 * then copies states and answers back for the picker. A submit or a score comes back from the
 * panel as a record to save and as an outcome that triggers the same copy. The shared state has to
 * exist before the base constructor runs, because the hooks passed to it read the model.
 */
#include "network/ui/fill_blank_question_page.h"

#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/record_text.h"
#include "network/catalog.h"
#include "network/ui/category_rail.h"
#include "network/ui/fill_blank_question_panel.h"
#include "shell/subject_runtime.h"
#include "shell/ui/subject_home.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::network {

/// What the page and the hooks of its base share: the base builds its rail and lists from the model before the
/// page itself exists.
struct FillBlankQuestionPage::Shared {
    // The one model of the page: the panel changes it through a reference, and the list hooks read
    // it through their own shared pointer.
    FillBlankPageModel model;
    std::shared_ptr<const NetworkRuleContent> content;
    std::shared_ptr<const NetworkQuestionTexts> texts;
    std::filesystem::path content_root;
};

namespace {

std::shared_ptr<FillBlankQuestionPage::Shared> shared_state(shell::SubjectHomeShell& home,
                                                            const shell::SubjectIdentity& subject,
                                                            std::string page_title,
                                                            const pages::ChoicePageOptions& options,
                                                            const std::string& bank_key)
{
    const base::Value bank = shell::question_bank_for_subject_code(subject.code, std::nullopt, home.subject_runtime());
    // Points into `bank`, so `bank` has to live until the records are copied into the model below.
    // A bank that is no map, or one without this key, leaves the pointer null and the model starts
    // from a default value.
    const base::Value* records = bank.is_map() ? bank.as_map().find(bank_key) : nullptr;
    std::filesystem::path root = shell::content_root_for_home(&home);
    CatalogPage page{std::move(page_title), subject.code, options.chapter.value_or("")};
    return std::make_shared<FillBlankQuestionPage::Shared>(
        FillBlankQuestionPage::Shared{FillBlankPageModel(std::move(page), records != nullptr ? *records : base::Value()),
                                      std::make_shared<const NetworkRuleContent>(
                                          NetworkRuleContent::load_from_content_root(root)),
                                      std::make_shared<const NetworkQuestionTexts>(
                                          NetworkQuestionTexts::load_from_content_root(root)),
                                      root});
}

// Both list hooks capture the shared pointer by value, so the model stays alive as long as either
// hook does, and both see later changes to it.
pages::ChoicePageHooks page_hooks(const std::shared_ptr<FillBlankQuestionPage::Shared>& shared)
{
    pages::ChoicePageHooks hooks;
    hooks.class_name = "FillBlankQuestionPage";
    hooks.kind_label = shared->model.page().page_title;
    hooks.crisp_choice_controls = false;
    hooks.memorization_button = false;
    hooks.dock_buttons = false;
    hooks.topmost_caption = "小窗置顶";
    hooks.topmost_width = 92;
    hooks.toolbar_height = 64;
    hooks.toolbar_button_width = 76;
    hooks.toolbar_side_margin = 12;
    // The rail and the lists are the network catalogue's (or the bank records under the page's key).
    hooks.list_source.rail = [shared] {
        pages::KnowledgeRail rail;
        for (const KnowledgePoint& point : shared->model.knowledge_points()) {
            rail.push_back({point.name, point.count});
        }
        return rail;
    };
    // The list is worked out from the page, the point's name and the model's records at each call;
    // the second argument plays no part.
    hooks.list_source.questions = [shared](const pages::KnowledgePoint& point, int) {
        return questions_for_category(shared->model.page(), point.name, shared->model.records());
    };
    return hooks;
}

} // namespace

// `subject` and `options` are copied and not moved here: shared_state reads them in the same
// argument list, and the order in which arguments are evaluated is not fixed.
FillBlankQuestionPage::FillBlankQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                             std::string page_title, pages::ChoicePageOptions options,
                                             std::string bank_key)
    : FillBlankQuestionPage(home, subject, options, shared_state(home, subject, std::move(page_title), options, bank_key),
                            bank_key)
{
}

// The base is initialised before the members, so page_hooks still finds `shared` filled; the move
// into m_shared comes after it.
FillBlankQuestionPage::FillBlankQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                             pages::ChoicePageOptions options, std::shared_ptr<Shared> shared,
                                             std::string bank_key)
    : pages::ChoiceQuestionPage(home, std::move(subject), std::move(options), page_hooks(shared)),
      m_shared(std::move(shared)), m_bank_key(std::move(bank_key))
{
    // Taken before the first load, so follow_model_list treats the list the base has just built as
    // known and leaves the model's own starting list in place.
    m_list_generation = practice().list_generation();
    build_network_area();
    build_category_rail();
    // Comes after build_network_area, since without m_panel the load would return at once and show
    // nothing.
    _load_question(0);
}

const std::string& FillBlankQuestionPage::page_title() const
{
    return m_shared->model.page().page_title;
}

bool FillBlankQuestionPage::_is_network_application_mode() const
{
    return page_title() == "应用题" && subject().code == "35";
}

FillBlankPageModel& FillBlankQuestionPage::model()
{
    return m_shared->model;
}

void FillBlankQuestionPage::build_network_area()
{
    auto* host = new ui_kit::RoundedContainer(this, {ui_kit::color("panel"), ui_kit::color("line"), 24, 26, 24});
    host->setObjectName("network_question_area");
    auto* host_layout = new QVBoxLayout(host->body());
    host_layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = m_scroll = new QScrollArea(host->body());
    scroll->setObjectName("network_question_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    host_layout->addWidget(scroll);
    // Wheel events over the content arrive at the viewport and not at the scroll area itself, so
    // the filter has to sit there.
    scroll->viewport()->installEventFilter(this);
    // The panel is made under the scroll area, but its side cards get the page as parent, so they
    // do not scroll with the question and can be handed to the frame separately below.
    m_panel = new FillBlankQuestionPanel(
        scroll, m_shared->model, m_shared->content, m_shared->content_root,
        [this](const services::PracticeRecord& r) { record(r); }, this);
    pages::fill_background(m_panel, "panel");
    scroll->setWidget(m_panel);
    // The panel's constructor has already loaded a question, without these texts and callbacks.
    // The page constructor's own _load_question(0) repeats that load once they are set.
    m_panel->question_texts = m_shared->texts;
    m_panel->source_text = [this](const base::Value& question) { return practice().source_text(question); };
    m_panel->on_outcome = [this] { copy_states_to_frame(); };
    pages::fill_background(m_panel->side(), "sidebar");
    replace_question_area(host, m_panel->side(), m_panel->status_label());
}

void FillBlankQuestionPage::build_category_rail()
{
    std::vector<std::pair<std::string, int>> categories;
    for (const pages::KnowledgePoint& point : practice().knowledge_points) {
        categories.emplace_back(point.name, static_cast<int>(point.count));
    }
    m_rail = new CategoryRail(this, categories, [this](int index) {
        guarded([this, index] {
            // Selecting comes first, then the mark is read back from the frame, so the rail shows
            // the category the frame ended on even if that is not the card clicked.
            _select_category(index);
            m_rail->set_selected(practice().category_index);
        })();
    });
    replace_category_rail(m_rail);
}

void FillBlankQuestionPage::follow_model_list()
{
    // The frame replaced its list (category switch or bank filter): the model takes the same list, with every
    // state and answer reset as the frame reset them.
    pages::ChoicePractice& frame = practice();
    // Moving within an unchanged list ends here, which keeps the model's states and answers; going
    // on would reset them at every question.
    if (frame.list_generation() == m_list_generation) {
        return;
    }
    m_list_generation = frame.list_generation();
    FillBlankPageModel& model = m_shared->model;
    // A bank filter can change the list while the category stays the same, so the category is
    // switched only when it differs. The frame's list goes in last and is therefore the one the
    // model keeps.
    if (static_cast<std::size_t>(frame.category_index) != model.category_index()) {
        model.select_category(static_cast<std::size_t>(frame.category_index));
    }
    model.replace_questions(frame.question_bank);
}

void FillBlankQuestionPage::copy_states_to_frame()
{
    // The picker and its summary read the frame's states and answers.
    pages::ChoicePractice& frame = practice();
    const FillBlankPageModel& model = m_shared->model;
    // Stops at the shorter of the two lists. selected_answers is indexed by the same i and must be
    // at least as long as question_states.
    for (std::size_t i = 0; i < frame.question_states.size() && i < model.questions().size(); ++i) {
        frame.question_states[i] = model.state(i);
        frame.selected_answers[i] = model.stored_answer(i);
    }
}

void FillBlankQuestionPage::_load_question(int index)
{
    if (m_panel == nullptr) {
        // The base constructor's first load: the network area does not exist yet.
        return;
    }
    follow_model_list();
    pages::ChoicePractice& frame = practice();
    // Indexes count from 0: in a list of 10 questions, 12 becomes 9 and -1 becomes 0.
    frame.current_question_index = std::clamp(index, 0, static_cast<int>(frame.question_bank.size()) - 1);
    ui_kit::question_colors_after(
        [this, &frame] { m_panel->load_question(static_cast<std::size_t>(frame.current_question_index)); },
        [this] { return std::vector<QWidget*>{m_panel->title_label(), m_panel->content_host()}; });
    update_toolbar_info();
    // Needed after a load too: follow_model_list may have reset the model, and the picker would
    // otherwise keep showing the old states.
    copy_states_to_frame();
    _status(m_panel->status_label()->text().toStdString());
}

bool FillBlankQuestionPage::eventFilter(QObject* watched, QEvent* event)
{
    // The null check covers events that arrive before build_network_area has set m_scroll.
    if (m_scroll != nullptr && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // One unit per notch (delta / 120, truncated toward zero) in both directions; Shift scrolls sideways. A
        // direction in which the content fits the view goes back to its start.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const bool sideways = wheel->modifiers().testFlag(Qt::ShiftModifier);
        // Some platforms already turn a shifted wheel into a sideways one.
        const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        QScrollBar* bar = sideways ? m_scroll->horizontalScrollBar() : m_scroll->verticalScrollBar();
        // The division comes first, on whole numbers: with a single step of 20, a delta of -240
        // gives -2 and moves the bar 40 forward, while a delta of 60 gives 0 and moves nothing.
        bar->setValue(bar->maximum() == 0 ? 0 : bar->value() - delta / 120 * bar->singleStep());
        // Even a wheel event that moved nothing is consumed, so the scroll area does not add its
        // own scrolling.
        return true;
    }
    return pages::ChoiceQuestionPage::eventFilter(watched, event);
}

void FillBlankQuestionPage::_toggle_topmost()
{
    _status("小窗置顶功能待接入。");
}

// Receives plain submits and scores alike. The bank size is refreshed first, so the record is
// saved against the size of the list now in use, which a category switch or a filter may have
// changed.
void FillBlankQuestionPage::record(const services::PracticeRecord& record)
{
    learning_page().question_bank_size = practice().question_bank.size();
    services::record_practice_answer(learning_page(), record);
    if (record.event_type != "answer") {
        return;
    }
    // A plain submit also writes a device learning event; scoring writes none.
    const base::Value& question = record.question ? *record.question : _current_question();
    std::string topic = base::member_text(question, "internal_id");
    if (topic.empty()) {
        topic = base::member_text(question, "number");
    }
    pages::ChoiceAnswerEvent event;
    event.topic_source_id = topic;
    // The code is read as a decimal number, so "35" becomes 35; a code that does not start with a
    // number becomes 0.
    event.subject_id = std::strtoll(subject().code.c_str(), nullptr, 10);
    event.user_result = record.answer;
    // A submit that was not checked has no verdict and is reported to the device as not correct.
    event.is_correct = record.correct.value_or(false);
    record_device_answer(event);
}

} // namespace zedo::network
