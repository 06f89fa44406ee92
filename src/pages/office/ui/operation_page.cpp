// The office document page: its questions, sessions, prompt and side panel with the step rows.
#include "base/paths.h"
#include "services/learning/desktop_learning.h"

#include "pages/office/ui/operation_page.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/record_text.h"
#include "base/text.h"
#include "pages/exam_sessions.h"
#include "pages/operation/ui/page_style.h"
#include "shell/subject_isolation.h"
#include "ui_kit/prompt_segments.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/wrap_label.h"
#include "ui_kit/ui_tokens.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::pages {

namespace fs = std::filesystem;

namespace {

// U+2060 WORD JOINER: no line break between a step's points and their unit.
constexpr const char* STEP_UNIT_JOINER = "\u2060";

} // namespace

using base::Value;
using wps_spreadsheet_scoring::OperationQuestionSession;

// The base class is built first, so section_code is read before constants is moved into
// m_constants. The member order matters after that: m_session_root reads m_settings from the
// finished base and m_constants from the member above it. The session map is held by reference, so
// it must outlive the page, and its sessions survive when the page is deleted.
WpsOfficeOperationQuestionPage::WpsOfficeOperationQuestionPage(OfficePageArgs args, OfficePageConstants constants,
                                                               OfficeSessionMap& sessions)
    : PythonBasicOperationPage(args.home_window, args.home, std::move(args.subject), constants.section_code,
                               std::move(args.settings)),
      m_constants(std::move(constants)), m_question_indices(std::move(args.question_indices)),
      m_session_root(m_settings.app_dir / "workspace" / base::utf8_path(m_constants.workspace_name)),
      m_office_sessions(sessions)
{
}

WpsOfficeOperationQuestionPage::~WpsOfficeOperationQuestionPage() = default;

// Reached from whole_bank() when the home has no runtime, so a page that can open without one has
// to override this.
Value WpsOfficeOperationQuestionPage::load_bank() const
{
    throw base::Error("WPS Office operation page must load a question bank");
}

// The session kind is optional in the constants. A page that names none has to override this,
// because the first lookup of a record's session would throw here.
std::shared_ptr<OperationQuestionSession> WpsOfficeOperationQuestionPage::create_session(const Value& record) const
{
    if (!m_constants.session_kind)
        throw base::Error("WPS Office operation page must create a session");
    return make_office_session(*m_constants.session_kind, m_session_root, record, page_content_root());
}

fs::path WpsOfficeOperationQuestionPage::page_content_root() const
{
    return shell::content_root_for_page(this);
}

// The question kind is ignored: the page has one configuration. A subset of positions {3, 7, 9}
// gives a total of 3, while no subset passes nullopt and leaves the total to office_kind_config.
Value WpsOfficeOperationQuestionPage::_question_kind_config(const std::string&) const
{
    return office_kind_config(m_constants, m_question_indices
                                               ? std::optional<std::size_t>(m_question_indices->size())
                                               : std::nullopt);
}

// Takes the bank from the home's runtime when there is one, and calls load_bank() only otherwise.
// The subset is not applied here, so callers get the full bank.
Value WpsOfficeOperationQuestionPage::whole_bank() const
{
    const bool has_runtime = m_home != nullptr && m_home->subject_runtime() != nullptr;
    return has_runtime ? shell::operation_bank_for_home(m_home, office_runtime_bank(m_constants.section_code))
                       : load_bank();
}

// Positions in m_question_indices count from the start of the whole bank, not within an earlier
// subset, so the full bank is passed each time.
Value WpsOfficeOperationQuestionPage::_configured_choice_questions() const
{
    return WpsOfficeKnowledgePointFilterMixin::_configured_choice_questions(whole_bank(), m_question_indices);
}

WpsOfficeKnowledgePointFilterMixin& WpsOfficeOperationQuestionPage::knowledge_point_filter()
{
    // Made on first use rather than in the constructor, because knowledge_point_texts() is virtual
    // and a call from there would not reach the derived page's override.
    if (!m_knowledge_filter) {
        // The host base is inherited privately, so the conversion has to happen inside this class;
        // make_unique could not do it from the page itself.
        KnowledgePointFilterHost& host = *this;
        m_knowledge_filter = std::make_unique<WpsOfficeKnowledgePointFilterMixin>(
            host, knowledge_point_texts().value_or(WPS_OFFICE_KNOWLEDGE_POINT_TEXTS));
    }
    return *m_knowledge_filter;
}

void WpsOfficeOperationQuestionPage::_open_question_bank_filter()
{
    // A family without its own texts keeps the bank-version filter, and no knowledge-point filter
    // object is made for it.
    if (!knowledge_point_texts()) {
        PythonBasicOperationPage::_open_question_bank_filter();
        return;
    }
    m_filter_window = knowledge_point_filter()._open_question_bank_filter();
}

void WpsOfficeOperationQuestionPage::show_question_subset(std::optional<std::vector<std::size_t>> subset,
                                                          std::size_t total)
{
    // The subset and the total are stored before the questions are rebuilt, because
    // _configured_choice_questions() reads the first and _question_from_record() hands on the
    // configuration that holds the second.
    m_question_indices = std::move(subset);
    m_kind_config.as_map()["total"] = static_cast<std::int64_t>(total);
    replace_question_bank(_build_questions_for_current_point());
}

Value WpsOfficeOperationQuestionPage::_question_from_record(std::size_t index, const Value& record) const
{
    // Asking for the folder creates the record's session if needed, but installs nothing.
    // Materials are extracted later, when _load_question() shows the question.
    const std::string folder = base::path_utf8(_session_for_record(record).candidate_folder());
    Value question = office_question_from_record(index, record, m_constants, m_kind_config, folder);
    question.as_map()["question_image"] = _project_question_image(record);
    return question;
}

std::string WpsOfficeOperationQuestionPage::_project_question_image(const Value& record) const
{
    return base::member_text(record, "question_image");
}

// Records with the same id share one session, made from whichever record came first. The method
// can be const although it may add an entry, since the map is a reference to an object outside the
// page.
OperationQuestionSession& WpsOfficeOperationQuestionPage::_session_for_record(const Value& record) const
{
    const std::string id = base::member_text(record, "id");
    // The lookup inserts an empty pointer for a new id. If create_session() throws, that empty
    // entry stays, and the test below makes the next call try again.
    auto& session = m_office_sessions[id];
    if (!session)
        session = create_session(record);
    return *session;
}

// Returns a copy, so changing it does not change the question. The record is found under the
// family's record_key, and a question without that key gives the empty map.
Value WpsOfficeOperationQuestionPage::current_record() const
{
    const Value question = _current_question();
    const Value* record = question.is_map() ? question.get(m_constants.record_key) : nullptr;
    return record ? *record : Value::map();
}

OperationQuestionSession& WpsOfficeOperationQuestionPage::_current_wps_session()
{
    const Value record = current_record();
    // Checked before the lookup, so that an empty record does not add a session to the shared map.
    if (!record.is_map() || record.size() == 0)
        throw base::ValueError("the office page has no question record");
    return _session_for_record(record);
}

// The title is not searched for a hint: all of it, trimmed, is the prompt, and the hint is the
// same for each question.
std::pair<std::string, std::string> WpsOfficeOperationQuestionPage::_split_prompt_hint(const std::string& title) const
{
    return {base::strip(title), OFFICE_PROMPT_HINT};
}

void WpsOfficeOperationQuestionPage::_load_question(std::size_t index)
{
    // The base loads the question first; everything below works on m_index rather than on the
    // argument.
    PythonBasicOperationPage::_load_question(index);
    if (m_questions.empty())
        return;
    _render_prompt_visual(m_questions[m_index]);
    // A question keeps its candidate folder between pages; only a missing one is installed, and an error here
    // reaches whoever loads the question (the opener while the page is being built).
    OperationQuestionSession& session = _current_wps_session();
    if (!fs::exists(session.candidate_folder()))
        session.extract_resources();
    // The folder is written into the stored question as well, so code that reads the question map
    // sees the path of the session in use.
    m_questions[m_index].as_map()["candidate_folder"] = base::path_utf8(session.candidate_folder());
    m_hint_label->setText(QString::fromStdString(m_constants.ready_hint));
    // Subject 14's latest session is newer than the choice pages' table of dates.
    if (m_subject.code == "14" && m_source_label != nullptr)
        m_source_label->setText(QString::fromStdString(choice_source_text(m_questions[m_index], {{78, "2026年9月"}})));
    // Comes after the base has loaded the question, because the panel takes its steps from
    // current_record().
    _refresh_step_panel();
}

// A prompt is shown in one of two ways: segments drawn with their pictures inside the prompt's
// document, or plain text with one picture in the label below. Each way hides or resets what the
// other left behind from the previous question.
void WpsOfficeOperationQuestionPage::_render_prompt_visual(const Value& question)
{
    const Value* segments = question.get("prompt_segments");
    if (segments && segments->is_sequence() && segments->size() > 0 && m_prompt) {
        const int reported = m_prompt->width();
        // Leaves 20 pixels beside the text but never goes under 360: a prompt 800 wide gives 780,
        // one 300 wide gives 360, and one that reports no width yet counts as 760 and gives 740.
        const int width = std::max(360, (reported > 0 ? reported : 760) - 20);
        const bool read_only = m_prompt->isReadOnly();
        m_prompt->setReadOnly(false);
        m_prompt_photos = ui_kit::render_prompt_segments(*m_prompt->document(),
                                                         ui_kit::prompt_segments_from_value(*segments), width);
        m_prompt->setReadOnly(read_only);
        // Each picture adds its height plus 16, so pictures 200 and 100 high give 332. The sum is
        // complete before fit_prompt_height() is called.
        m_prompt_embedded_height = 0;
        for (const QPixmap& photo : m_prompt_photos)
            m_prompt_embedded_height += photo.height() + 16;
        m_image_label->hide();
        fit_prompt_height();
        return;
    }
    m_prompt_photos.clear();
    m_prompt_embedded_height = 0;
    const std::string image = base::member_text(question, "question_image");
    if (image.empty()) {
        m_image_label->hide();
        return;
    }
    // Here the full prompt width is used, without the 20 pixels taken off above: 800 stays 800,
    // and a missing prompt or width gives 760.
    const int reported = m_prompt ? m_prompt->width() : 0;
    const int width = std::max(360, reported > 0 ? reported : 760);
    const std::optional<QPixmap> photo = ui_kit::load_preview_photo(Value(image), width, 480);
    // A picture that cannot be loaded hides the label; otherwise the previous question's picture
    // would stay on screen.
    if (!photo) {
        m_image_label->hide();
        return;
    }
    m_image_label->setPixmap(*photo);
    m_image_label->show();
}

void WpsOfficeOperationQuestionPage::_build_side_panel()
{
    m_side_panel = bordered_frame(m_root_grid->parentWidget(), "sidebar", "line", "left",
                                  ui_kit::layout_int(m_layout, "separator_width"));
    m_side_panel->setFixedWidth(277);
    m_root_grid->addWidget(m_side_panel, 1, 1);
    auto* column = new QVBoxLayout(m_side_panel);
    column->setContentsMargins(8, 10, 10, 10);
    column->setSpacing(12);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    // The keys must match the labels in SIDE_ACTIONS(): a label missing here makes commands.at()
    // throw while the panel is being built. The commands capture the page, which owns the buttons
    // through the panel.
    const std::map<std::string, std::function<void()>> commands = {
        {"考生文件夹", [this] { _open_candidate_folder(); }},
        {"工具箱", [this] { _open_toolbox(); }},
        {"抽取资源", [this] { _extract_materials(); }},
        {"查看原始素材", [this] { _open_original_materials_window(); }},
        {"满分答案", [this] { _apply_full_score_answer(); }},
        {"总评分", [this] { open_score(std::nullopt); }}};
    const std::vector<std::string>& actions = SIDE_ACTIONS();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        QWidget* button = soft_button(m_side_panel, actions[i], commands.at(actions[i]), actions[i] == "总评分", 114);
        // Fills two columns row by row: the button at index 3 goes to row 1, column 1.
        grid->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
        m_toolbar_buttons["side:" + actions[i]] = button;
    }
    column->addLayout(grid);
    m_source_label = add_source_card(m_side_panel, column, 255);
    m_source_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(styled_label(m_side_panel, "分步骤练习", "section_title", "ink"));
    QWidget* steps_panel = bordered_frame(m_side_panel, "panel", "border_default");
    auto* steps_column = new QVBoxLayout(steps_panel);
    steps_column->setContentsMargins(1, 1, 1, 1);
    m_step_canvas = new QScrollArea(steps_panel);
    // The rows widget follows the width of the scroll area, so long captions wrap. This matters
    // because the horizontal scroll bar is off and text beyond the edge could not be reached.
    m_step_canvas->setWidgetResizable(true);
    m_step_canvas->setFrameShape(QFrame::NoFrame);
    m_step_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_step_canvas->setStyleSheet("QScrollBar:vertical { width: 10px; }");
    m_step_rows = new QWidget(m_step_canvas);
    m_step_layout = new QVBoxLayout(m_step_rows);
    m_step_layout->setContentsMargins(6, 6, 6, 6);
    m_step_layout->setSpacing(6);
    m_step_canvas->setWidget(m_step_rows);
    steps_column->addWidget(m_step_canvas);
    column->addWidget(steps_panel, 1);
    _refresh_step_panel();
}

// Throws away all rows and builds them again from the current record. It returns early when the
// panel is not built yet or there are no questions, so both _build_side_panel() and
// _load_question() can call it in either order.
void WpsOfficeOperationQuestionPage::_refresh_step_panel()
{
    if (m_step_layout == nullptr || m_questions.empty())
        return;
    // takeAt() hands the layout item over, so the item and its widget are both deleted here. For
    // the stretch at the end widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = m_step_layout->takeAt(0)) {
        // Rows go at once: no row's own button rebuilds the panel, so none is deleted under its own click.
        delete item->widget();
        delete item;
    }
    const Value record = current_record();
    const Value* steps = record.is_map() ? record.get("practice_steps") : nullptr;
    if (!steps || !steps->is_sequence() || steps->size() == 0) {
        QLabel* empty = styled_label(m_step_rows, OFFICE_EMPTY_STEPS_TEXT, "body", "muted");
        // The text carries the same object name as real captions, so step_row_captions() finds it
        // too.
        empty->setObjectName("step_caption");
        m_step_layout->addWidget(empty);
        m_step_layout->addStretch(1);
        return;
    }
    for (const Value& step : steps->items()) {
        if (!step.is_map())
            continue;
        // The id is copied into each button's command, since the record and its steps are local
        // and gone once this method returns.
        const std::string id = base::member_text(step, "id");
        // One row per step: its caption across the panel's width, wrapped wherever it must (a formula has no
        // spaces), then the row's buttons at its right. The points stay with their unit ("[15分]").
        auto* row = new QWidget(m_step_rows);
        auto* rows = new QVBoxLayout(row);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        const std::string caption =
            base::member_text(step, "label") + " [" +
            office_step_score_text(step.get("score_units"), m_constants.score_unit_divisor) + STEP_UNIT_JOINER + "分]";
        QLabel* label = style_label(new ui_kit::WrapLabel(QString::fromStdString(caption), row), "body", "ink");
        label->setObjectName("step_caption");
        rows->addWidget(label);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        line->addStretch(1);
        rows->addLayout(line);
        const std::vector<std::pair<std::string, std::function<void()>>> buttons = {
            {"资", [this, id] { _extract_step_resources(id); }},
            {"答", [this, id] { _apply_step_answer(id); }},
            {"评", [this, id] { open_score(id); }}};
        for (const auto& [text, command] : buttons) {
            QWidget* button = soft_button(row, text, command, false, 38);
            button->setFixedSize(38, 38); // the row is as high as its buttons need, also when the panel is full
            button->setObjectName(QString::fromStdString("step:" + id + ":" + text));
            line->addWidget(button);
        }
        m_step_layout->addWidget(row);
    }
    // The stretch takes up spare height, so a few rows stay together at the top instead of
    // spreading out.
    m_step_layout->addStretch(1);
}

std::vector<std::string> WpsOfficeOperationQuestionPage::step_row_captions() const
{
    std::vector<std::string> captions;
    if (m_step_rows == nullptr)
        return captions;
    // The invisible joiner is removed, so callers can compare the captions with ordinary text such
    // as "[15分]".
    for (QLabel* label : m_step_rows->findChildren<QLabel*>("step_caption"))
        captions.push_back(label->text().remove(QString::fromUtf8(STEP_UNIT_JOINER)).toStdString());
    return captions;
}

void WpsOfficeOperationQuestionPage::closeEvent(QCloseEvent* event)
{
    // The close is refused and _return_home() takes over, so closing the window follows the same
    // path as going home.
    event->ignore();
    _return_home();
}

} // namespace zedo::pages
