// The Python page's scoring flow (rules lookup, the worker, the learning record and the score report) and its
// toolbox with IDLE.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "base/paths.h"
#include "base/record_text.h"
#include "pages/operation/ui/page.h"
#include "pages/operation/ui/page_style.h"
#include "pages/python/page_scoring.h"
#include "platform/process.h"
#include "subjects/python/practice_scoring.h"
#include "subjects/python/scoring_config.h"
#include "ui_kit/ui/scoring_run.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;

namespace {

constexpr const char* IDLE_TITLE = "无法启动 Python IDLE 3.5";

/// The pop-up of the toolbox: it closes on Escape and shortly after it loses the focus.
class ToolboxPopup : public QFrame {
public:
    explicit ToolboxPopup(QWidget* page) : QFrame(page, Qt::Tool | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        // The popup has to be able to take the focus itself; without it neither Escape nor the
        // loss of focus would reach it.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QFrame::focusOutEvent(event);
        // The check waits 80 ms so that the focus can settle on its new widget. Pressing the
        // popup's own button moves the focus to a child, and closing at once would lose that
        // click. The timer is bound to the popup and does nothing once the popup is deleted.
        QTimer::singleShot(80, this, [this] {
            if (!isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != this)
                close();
        });
    }
};

} // namespace

subjects::PythonPracticeScorer& PythonBasicOperationPage::scorer()
{
    // Made on first use and then kept for the page's life. It is held by a shared pointer so that
    // a scoring worker can own it too.
    if (!m_scorer)
        m_scorer = std::make_shared<subjects::PythonPracticeScorer>(m_settings.app_dir, m_settings.env);
    return *m_scorer;
}

void PythonBasicOperationPage::_open_python_toolbox_menu(QWidget* anchor)
{
    // Opening the menu again replaces the popup instead of adding a second one.
    if (m_toolbox)
        m_toolbox->close();
    auto* popup = new ToolboxPopup(this);
    popup->setFixedSize(164, 37);
    popup->setStyleSheet(QString("QFrame { background: %1; }").arg(QString::fromStdString(ui_kit::color("line"))));
    auto* entry = new QPushButton("Python IDLE 3.5", popup);
    entry->setGeometry(1, 1, 162, 35);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
    entry->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; }"
                                 "QPushButton:pressed { background: %3; }")
                             .arg(QString::fromStdString(ui_kit::color("panel")),
                                  QString::fromStdString(ui_kit::color("ink")),
                                  QString::fromStdString(ui_kit::color("selected_background"))));
    // The popup deletes itself on closing, so the handler holds a guarded pointer to it and not a
    // plain one.
    connect(entry, &QPushButton::clicked, this, [this, popup = QPointer<QWidget>(popup)] {
        if (popup)
            popup->close();
        _launch_python_idle();
    });
    // Lines up the right edges of popup and anchor: for an anchor 200 wide the popup starts at x =
    // 36 and ends at 200, one pixel below it. Without an anchor it stands 16 pixels in from the
    // page's right edge (180 - 164).
    const QPoint corner = anchor ? anchor->mapToGlobal(QPoint(anchor->width() - 164, anchor->height() + 1))
                                 : mapToGlobal(QPoint(width() - 180, 100));
    popup->move(corner);
    popup->show();
    // Closing on lost focus works only after the popup has had the focus, so it is given right
    // after show().
    popup->setFocus();
    m_toolbox = popup;
}

void PythonBasicOperationPage::_launch_python_idle()
{
    const std::optional<subjects::PythonCommand> command = scorer().student_command();
    if (!command) {
        show_notice({PageNotice::Kind::error, IDLE_TITLE, "未找到考试指定的 Python 3.5.3，请先安装或配置运行环境。"});
        return;
    }
    try {
        // Building the command is inside the try block too, so an exception from it is reported
        // like a failed start.
        const subjects::PythonCommand idle = idle_command(*command);
        if (m_settings.start_program) {
            m_settings.start_program(idle);
        } else {
            platform::ProcessOptions options;
            options.arguments = idle;
            platform::start_detached(options);
        }
    } catch (const std::exception& error) {
        show_notice({PageNotice::Kind::error, IDLE_TITLE, error.what()});
    }
}

void PythonBasicOperationPage::_open_scoring_result_window()
{
    if (!m_scoring)
        m_scoring = std::make_unique<ui_kit::ScoringRun>(this);
    // Only a run that is still working is brought forward. A dialog that is closed or already past
    // its progress view does not stop a new run.
    if (auto* dialog = m_scoring->dialog();
        dialog && dialog->is_open() && dialog->mode() == "progress" && m_scoring->controller()->active()) {
        dialog->window()->raise();
        return;
    }
    const Value question = _current_question();
    const fs::path file = subjects::practice_scoring_file_for_question(question, python_rules_root(config_root()));
    std::optional<Value> config;
    try {
        config = subjects::load_practice_scoring_config(file);
    } catch (const std::exception& error) {
        show_notice({PageNotice::Kind::error, "评分配置错误", error.what()});
    }
    if (!is_scoring_config_present(config)) {
        show_notice({PageNotice::Kind::information, "暂无评分配置",
                     "当前题目尚未配置评分规则，请先在【评分规则工坊】中配置。"});
        return;
    }
    // Called for its side effect: it makes sure m_scorer exists before the pointer is copied on
    // the next line.
    scorer();
    std::shared_ptr<subjects::PythonPracticeScorer> shared_scorer = m_scorer;
    const CandidateFolderRules rules = m_settings.candidate_rules;
    // Closing the scoring window ends the student's program that is still running instead of letting it run
    // on to its time-out.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The worker captures its own values and no pointer to the page. The shared scorer therefore
    // stays alive as long as the worker needs it, even if the page lets go of its own reference.
    ui_kit::ScoringWorker worker = [shared_scorer, question, config = *config, rules,
                                   cancel](const ui_kit::ScoringReport& report) {
        const auto progress = [&report](int done, int total, const std::string& text) {
            report(Value(done), Value(total), text);
        };
        // The result travels as std::any, and both callbacks below cast it back to
        // PythonPageScore. The type has to change in all these places together, since a cast to
        // another type throws.
        return std::any(score_python_question(*shared_scorer, question, config, rules, progress, cancel.get()));
    };
    ui_kit::ScoringRunCallbacks callbacks;
    // The record goes to the question stored in the result, not to the page's current one, which
    // may have changed while the scoring ran.
    callbacks.record = [this](const std::any& result) {
        const auto& score = std::any_cast<const PythonPageScore&>(result);
        record_score(score.question, score.total, score.earned);
    };
    callbacks.build_result = [this](QWidget* window, const std::any& result) { show_score_report(window, result); };
    if (m_scoring->start(std::move(worker), std::move(callbacks)) && m_scoring->dialog() != nullptr) {
        // The connection and the worker share ownership of the flag, so it stays valid whichever
        // of them ends first. Nothing is connected when the run did not start or has no dialog.
        connect(m_scoring->dialog()->window(), &QObject::destroyed, this, [cancel] { cancel->store(true); });
    }
}

void PythonBasicOperationPage::show_score_report(QWidget* window, const std::any& result)
{
    const auto& score = std::any_cast<const PythonPageScore&>(result);
    // The size follows the screen between fixed limits: 1366x768 gives 1180x668, and 1920x1080
    // gives the largest size, 1180x760. A window without a screen is treated as being on 1280x800.
    const QSize screen = window->screen() ? window->screen()->size() : QSize(1280, 800);
    window->setWindowTitle("评分报告");
    window->setMinimumSize(900, 600);
    // The window the scoring dialog stood in grows to the report's size and is centred again, so that none of it
    // (its close button at the bottom) lies off the screen.
    ui_kit::center_window(window, std::min(1180, std::max(900, screen.width() - 64)),
                          std::min(760, std::max(600, screen.height() - 100)));
    // A compact page stays on top and would cover the report, so the report gets the same flag.
    // Setting the flag hides the window in Qt; show() at the end brings it back.
    if (m_compact_mode)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    subjects::PythonScoreReportInput input;
    for (const subjects::PythonScoringRow& row : score.rows)
        input.rows.append(row.to_value());
    input.total = score.total;
    input.earned = score.earned;
    const std::string type_title = base::member_text(m_kind_config, "page_title");
    input.context.as_map()["subject_name"] = m_subject.name.empty() ? "二级Python" : m_subject.name;
    input.context.as_map()["type_title"] = type_title.empty() ? "Python操作题" : type_title;
    input.context.as_map()["question_number"] = base::member_text(score.question, "number");
    // The report's buttons hold a guarded pointer, so a handler that runs after the window is gone
    // does nothing to it.
    QPointer<QWidget> shown(window);
    input.on_folder = [this] { _open_candidate_folder(); };
    input.on_rescore = [this, shown] {
        if (shown)
            shown->close();
        // Starts the new run from the event loop, after the button's handler has returned and the
        // old window has been told to close. If the page is destroyed before that, the call is
        // dropped.
        QTimer::singleShot(0, this, [this] { _open_scoring_result_window(); });
    };
    input.on_close = [shown] {
        if (shown)
            shown->close();
    };
    // No logo through a link inside the application folder: it would not be the folder's own.
    if (!base::first_link_below(m_settings.app_dir, "assets/zedo_python66_logo.png"))
        input.logo_path =
            QString::fromStdString(base::path_utf8(m_settings.app_dir / "assets" / "zedo_python66_logo.png"));
    // `input` is moved into the report here, so every field and callback has to be set before this
    // line.
    m_score_report = new subjects::PythonScoreReport(window, std::move(input));
    m_score_report->show();
    window->show();
}

} // namespace zedo::pages
