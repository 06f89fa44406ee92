#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/attempt_store.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;

// The answer-progress card of the Python exam: the summary with its legend, one group per paper section with
// its icon and round number controls coloured by answer, mark and file progress, and the footer that confirms
// or cancels. One card serves the choice section (answer sheet and the confirmation that ends the section), the
// read-only card of the exam header, and the final hand-in confirmation.
namespace zedo::mock_exam {

class ChoiceExamPage;
class PythonExamProgressDialog;
struct PythonProgressLayout;

/// The round picture of a number control: a circle on `panel_gray`, filled `answered` or `white`, outlined
/// `marked`, else `answered`, else `border_blue_gray` (`selected` when active), drawn large and scaled down.
/// Built once per look and size and cached.
const QPixmap& python_card_circle(bool answered, bool marked, bool active, int size);

/// The summary line "总题量：【%s题】    已作答：【%s题】    未作答：【%s题】    标记：【%s题】".
std::string python_card_summary(std::int64_t total, std::int64_t answered, std::int64_t unanswered,
                                std::int64_t marked);

/// The card's bottom on a screen of this height: min(content bottom, max(340, screen height - 180)).
int python_card_bottom(int content_bottom, int screen_height);

/// `answer_sheet_content.png` of the exam pictures (RGB), or a null picture when it cannot be read: the card
/// then shows its groups without icons.
QImage python_card_icons(const std::optional<std::filesystem::path>& content_root);

/// Return (or Enter) presses the window's focused button, if any: true when the key was Return.
bool press_focused_on_return(QWidget* window, const QKeyEvent* event);

/// A number of the card: a 27-pixel round control that shows its (answered, marked) style.
class PythonCardNumber : public QAbstractButton {
    Q_OBJECT
public:
    PythonCardNumber(std::int64_t number, QWidget* parent);
    void set_style(bool answered, bool marked);
    std::int64_t number() const { return m_number; }
    bool answered() const { return m_answered; }
    bool marked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_number;
    bool m_answered = false;
    bool m_marked = false;
};

/// The card's controls, 753 wide: header row, groups (in a scrolling area when the screen is too short) and the
/// 96-pixel footer with the warning and the "确认" and "取消" buttons.
class PythonProgressCard : public QWidget {
    Q_OBJECT
public:
    /// `selectable` numbers are enabled; the others are shown but take neither clicks nor focus.
    PythonProgressCard(QWidget* parent, const base::Value& paper, const QImage& icons, std::int64_t selectable,
                       int screen_height);

    int content_bottom() const { return m_content_bottom; }
    int bottom() const { return m_bottom; }
    int full_height() const { return m_bottom + 96; }
    bool scrolls() const { return m_scroll != nullptr; }
    QScrollArea* scroll_area() const { return m_scroll; }
    /// The control of a question number, or null.
    PythonCardNumber* number(std::int64_t number) const;
    /// Group tops in card coordinates, in paper order.
    const std::vector<int>& group_tops() const { return m_tops; }
    QLabel* summary() const { return m_summary; }
    QLabel* warning() const { return m_warning; }
    QPushButton* confirm_button() const { return m_confirm; }
    QPushButton* cancel_button() const { return m_cancel; }
    QWidget* footer() const { return m_footer; }

    void show_summary(std::int64_t total, std::int64_t answered, std::int64_t unanswered, std::int64_t marked);
    /// Styles every number the view's `items` name from their `answered` and `marked`.
    void show_view_items(const base::Value& view);

    std::function<void(std::int64_t number)> on_number;
    std::function<void()> on_confirm;
    std::function<void()> on_cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_groups(QWidget* area, const PythonProgressLayout& layout, const QImage& icons,
                      std::int64_t selectable, int shift);

    int m_content_bottom = 432;
    int m_bottom = 432;
    std::vector<int> m_tops;
    std::map<std::int64_t, PythonCardNumber*> m_numbers;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_warning = nullptr;
    QWidget* m_footer = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
};

/// The top-level window around a card: titled "作答进度", not resizable, `panel_gray`, kept above other windows.
/// Escape and a close request cancel, Return presses the focused button, and the input grab it took goes back
/// to the window that held it before.
class PythonCardWindow : public QDialog {
    Q_OBJECT
public:
    PythonProgressCard& card() const { return *m_card; }
    bool closed() const { return m_closed; }
    /// When the card was last refreshed (on the exam clock).
    double refreshed_at() const { return m_refreshed_at; }
    virtual void cancel() = 0;

protected:
    explicit PythonCardWindow(QWidget* parent);
    /// Builds the card for the paper's groups; numbers above `selectable` are disabled.
    void build_card(const base::Value& paper, const QImage& icons, std::int64_t selectable);
    /// Shows, raises and takes the grab with the focus on `focus`.
    void present(QWidget* focus);
    /// Releases the grab when held and gives it back to the window that had it.
    void give_back_grab();
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override { cancel(); }

    PythonProgressCard* m_card = nullptr;
    bool m_closed = false;
    double m_refreshed_at = 0;
    QPointer<QWidget> m_previous_grab;
    bool m_grabbed = false;
};

/// The choice section's answer card: the answer sheet while browsing, the confirmation that ends the choice
/// section while confirming. Withdrawn until `show`.
class PythonChoiceProgressDialog : public PythonCardWindow {
    Q_OBJECT
public:
    PythonChoiceProgressDialog(ChoiceExamPage& page, bool confirming = false, QWidget* parent = nullptr);

    bool confirming() const { return m_confirming; }
    /// Redraws the summary, styles and footer from the page (and, in the Python exam, its program folders);
    /// `relocate` moves and sizes the window.
    void refresh(bool confirming, bool relocate = true);
    void show();
    /// Whether the card still takes input: open, still the page's card, no hand-in, the deadline ahead.
    bool active() const;
    void select_question(std::int64_t number);
    void confirm();
    void cancel() override;

private:
    QPointer<ChoiceExamPage> m_page;
    bool m_confirming = false;
};

/// The screen position of the choice section's card of this size: (583, 281) browsing and (583, 233)
/// confirming on a 1920x1080 screen, else centred inside the margins of the answer sheet.
QPoint python_answer_card_position(const QRect& screen, int width, int height, bool confirming);

/// Where the exam header's read-only card comes from: the control or the operation window.
struct PythonProgressHost {
    base::Value* config = nullptr;
    std::shared_ptr<const ExamRepository> repository; ///< null: a store at the default place, made on first use
    std::function<QWidget*()> window;
    std::function<bool()> closed;
    std::function<std::string()> mode; ///< default "control"
    std::function<double()> now;       ///< default the wall clock
    QPointer<PythonExamProgressDialog> progress; ///< the open card
};

/// The read-only card of the exam header: no footer, refreshed from the store and the program folders at most
/// once a second while open (checked every 200 ms), gone as soon as the exam moves on.
class PythonExamProgressDialog : public PythonCardWindow {
    Q_OBJECT
public:
    PythonExamProgressDialog(PythonProgressHost& host, const ExamRepository& repository,
                             std::function<void(std::int64_t number)> on_select = {},
                             std::function<double()> now = {});
    ~PythonExamProgressDialog() override;

    void refresh(bool relocate = true);
    void show();
    bool active() const;
    void select_question(std::int64_t number);
    void cancel() override;
    std::int64_t selectable() const { return m_selectable; }
    const base::Value& view() const { return m_view; }

private:
    void watch();
    double now() const;

    PythonProgressHost& m_host;
    const ExamRepository& m_repository;
    std::function<void(std::int64_t)> m_on_select;
    std::function<double()> m_now;
    base::Value m_attempt;
    base::Value m_view;
    std::int64_t m_selectable = 46;
    QTimer m_watch;
};

/// Opens the header's card for a host: nothing when the host is closed or a hand-in runs or has finished; an
/// open card is refreshed and raised; otherwise a new card is made, kept on the host and shown.
PythonExamProgressDialog* open_python_exam_progress(PythonProgressHost& host);

} // namespace zedo::mock_exam
