/*
 * Sets up and tears down the practice window of one subject. The constructor picks the layout and
 * question bank, creates the practice object, builds the widgets, loads the first question and
 * then starts the learning tracking, so each stage finds what it needs already in place. Button
 * actions are wrapped so that failures end in a message box. Leaving shows the home window first
 * and deletes the page a moment later, and the destructor then stops the timer and finishes the
 * tracking.
 */
#include "pages/choice/ui/question_page.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "base/paths.h"
#include "base/version.h"
#include "shell/asset_references.h"
#include "shell/subject_content.h"
#include "shell/subject_isolation.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "ui_kit/ui/window_helpers.h"

namespace zedo::pages {

namespace {

/// Image paths of subjects 65 and 66 must stay inside the runtime's content root; a refusal is an isolation
/// error with the same message.
AssetResolver asset_resolver(const shell::SubjectIdentity& subject, const shell::SubjectHomeShell& home)
{
    // Other subjects get an empty resolver, so no path check is made here for them.
    if (subject.code != "65" && subject.code != "66") {
        return {};
    }
    const shell::SubjectRuntimeHolder* holder = &home;
    // The code is captured by value because the resolver outlives this call. The holder is a plain
    // pointer, so the home has to outlive the resolver.
    return [code = subject.code, holder](const std::string& path) -> std::string {
        try {
            // Checked again for each path, since the runtime is read from the home at that moment
            // and not when the resolver was made.
            shell::validate_subject_runtime(holder->subject_runtime(), code);
            return base::path_utf8(shell::_root_path(shell::content_root_for_home(holder), path));
        } catch (const shell::SubjectIsolationError&) {
            // Rethrown unchanged, while the handler below turns other standard exceptions into
            // this type, so callers have one error type to deal with.
            throw;
        } catch (const std::exception& error) {
            throw shell::SubjectIsolationError(error.what());
        }
    };
}

} // namespace

ChoiceQuestionPage::ChoiceQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                       ChoicePageOptions options)
    : ChoiceQuestionPage(home, std::move(subject), std::move(options), ChoicePageHooks{})
{
}

// The home is the Qt parent and owns the page, while Qt::Window still makes it a separate
// top-level window. Without a source chapter, the chapter itself is used as the source.
ChoiceQuestionPage::ChoiceQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                                       ChoicePageOptions options, ChoicePageHooks hooks)
    : QWidget(&home, Qt::Window), m_home(&home), m_subject(std::move(subject)), m_chapter(options.chapter),
      m_source_chapter(options.source_chapter ? options.source_chapter : options.chapter)
{
    // Closing must not delete the page, because _return_home() schedules the deletion itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_user_phone = home.user() ? home.user()->phone : std::string();
    if (options.app_dir) {
        m_app_dir = *options.app_dir;
    } else if (home.selector() != nullptr) {
        m_app_dir = home.selector()->setup().app_dir;
    }
    m_layout = m_chapter ? ui_kit::chapter_layout("choice") : ui_kit::practice_layout("choice");
    // The reference layout is for whole-bank practice in subjects 18 and 66. Subject 66 without a
    // chapter gets it, but the same subject with a chapter does not.
    m_reference = !m_chapter && (m_subject.code == "18" || m_subject.code == "66");
    m_rail_width = ui_kit::layout_int(m_layout, "rail_width");
    m_category_height = ui_kit::layout_int(m_layout, m_subject.code == "18" && !m_chapter ? "ai_category_button_height"
                                                                                         : "category_button_height");

    ChoiceBankContext context;
    context.subject_code = m_subject.code;
    context.chapter = m_chapter;
    context.source_chapter = m_source_chapter;
    if (hooks.bank) {
        context.bank = hooks.bank(home, context);
    } else {
        // Kept in a local variable because the string_view passed below points into it and must
        // stay valid during the call.
        const std::optional<std::string> bank_chapter = context.effective_chapter();
        context.bank = shell::question_bank_for_subject_code(
            m_subject.code, bank_chapter ? std::optional<std::string_view>(*bank_chapter) : std::nullopt,
            home.subject_runtime());
    }
    // The context and three of the hooks are moved away here, so the code below may read only the
    // other hooks. m_subject is used because the subject parameter was already moved from.
    m_practice = std::make_unique<ChoicePractice>(std::move(context), asset_resolver(m_subject, home),
                                                  std::move(hooks.extra_dates), options.random,
                                                  std::move(hooks.extend_question), std::move(hooks.list_source));
    m_crisp = hooks.crisp_choice_controls;
    m_memorization_shown = hooks.memorization_button;
    m_dock_shown = hooks.dock_buttons;
    m_topmost_caption = hooks.topmost_caption;
    m_topmost_width = hooks.topmost_width;
    m_toolbar_height = hooks.toolbar_height;
    m_toolbar_button_width = hooks.toolbar_button_width;
    m_toolbar_side_margin = hooks.toolbar_side_margin;

    setWindowTitle(QString::fromStdString(_window_title()));
    // The layout entry needs at least two numbers, width and height; at() throws if one is
    // missing.
    const std::vector<int> size = ui_kit::layout_tuple(m_layout, "window");
    ui_kit::center_window(this, size.at(0), size.at(1));
    setMinimumSize(960, 600);
    fill_background(this, "page");
    // Has to run before _build(), which sizes the first grid column from m_rail_width.
    if (m_subject.code == "66") {
        widen_python_rail();
    }
    m_learning.user_phone = m_user_phone;
    m_learning.home_user_phone = m_user_phone;
    m_learning.subject_code = m_subject.code;
    m_learning.chapter = m_chapter.value_or("");
    m_learning.class_name = hooks.class_name;
    // A label from the hooks wins; otherwise subject 18 has its own wording and the rest share the
    // general one.
    m_kind_text = !hooks.kind_label.empty() ? hooks.kind_label : m_subject.code == "18" ? "单项选择题" : "选择题";
    m_learning.current_question = [this] { return m_practice->current_question(); };
    _build();
    _start_timer();
    m_learning.question_bank_size = m_practice->question_bank.size();
    services::start_practice_tracking(m_learning);
}

ChoiceQuestionPage::~ChoiceQuestionPage()
{
    // The practice object still exists while the destructor body runs, so
    // m_learning.current_question can still be called during the final tracking step.
    _cancel_timer();
    services::finish_practice_tracking(m_learning);
}

const shell::SubjectRuntimeHolder* ChoiceQuestionPage::runtime_home() const
{
    return m_home;
}

std::string ChoiceQuestionPage::_window_title() const
{
    return std::string(base::APP_TITLE) + (m_chapter ? " - 章节练习" : " - 全真题库");
}

// The returned callable keeps a copy of the action but only a pointer to the page, so it must not
// be called after the page is gone.
std::function<void()> ChoiceQuestionPage::guarded(std::function<void()> action)
{
    // No exception may leave a widget callback: the failure is shown in the page's error box.
    return [this, action = std::move(action)]() {
        try {
            action();
        } catch (const std::exception& error) {
            show_error(error.what());
        }
    };
}

void ChoiceQuestionPage::show_error(const std::string& text)
{
    QMessageBox::critical(this, QStringLiteral("错误"), QString::fromStdString(text));
}

void ChoiceQuestionPage::_build()
{
    fill_background(this, "line");
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    // One-pixel gaps in the line colour read as separators.
    m_grid->setSpacing(1);
    m_grid->setRowMinimumHeight(0, ui_kit::layout_int(m_layout, "toolbar_height"));
    // The middle row and column take the extra space, so resizing the window widens the question
    // area and leaves the side columns at their set widths.
    m_grid->setRowStretch(1, 1);
    m_grid->setColumnMinimumWidth(0, m_rail_width);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnMinimumWidth(2, ui_kit::layout_int(m_layout, "side_width"));
    _build_toolbar();
    _build_categories();
    _build_question_area();
    _build_side_info();
    if (m_reference) {
        _build_compact_toolbar();
    }
    // Comes last because showing a question writes into the widgets created above.
    _load_question(0);
}

void ChoiceQuestionPage::_status(const std::string& text)
{
    // build_footer() creates this label only outside the reference layout, so the check lets other
    // methods report status in either layout.
    if (m_status_label != nullptr) {
        m_status_label->setText(QString::fromStdString(text));
    }
}

void ChoiceQuestionPage::_return_home()
{
    // Leaving happens once: a second click or close during the short wait before deletion does
    // nothing.
    if (m_returning) {
        return;
    }
    m_returning = true;
    _cancel_timer();
    // The home appears before this page hides, so there is no moment without a window on screen.
    ui_kit::show_window_without_fullscreen_flash(m_home);
    hide();
    // Deletion is delayed because this may be running inside the handler of one of the page's own
    // buttons. With the page as timer context, the callback is dropped if the page is destroyed
    // earlier.
    QTimer::singleShot(20, this, [this] { deleteLater(); });
}

void ChoiceQuestionPage::closeEvent(QCloseEvent* event)
{
    // Closing with the title-bar button returns to the home exactly like "返回".
    event->ignore();
    _return_home();
}

} // namespace zedo::pages
