/*
 * Builds the window of one subject's home and hands control back to the selector when it is left.
 * create_subject_home picks the class for the subject code, checks the runtime context and passes
 * it to the SubjectHomeShell constructor, which lays out three bands and starts the user poll. The
 * header's name and login button are then refreshed from the selector's signed-in state by timer,
 * activation and focus. Closing the window and the switch button both end in _return_to_selector.
 * Page factories sit apart in a process-wide map, shared under one mutex.
 */
#include "shell/ui/subject_home.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "base/paths.h"
#include "base/version.h"
#include "services/subject_update/subject_update_state.h"
#include "shell/account_session.h"
#include "shell/home_configs.h"
#include "shell/ms65_runtime.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_selector.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/account_widgets.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui/window_icons.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::shell {

namespace {

constexpr int USER_POLL_MS = 6000;
constexpr int FIRST_REFRESH_MS = 180;

// A function-local static is built at its first use, so a registration made during static
// initialisation elsewhere finds the lock and the map ready.
std::mutex& registry_lock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, HomePageFactory>& registry()
{
    static std::map<std::string, HomePageFactory> factories;
    return factories;
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// Both arguments are colour token names; an empty bg gives "background: transparent", so the label
// shows the band behind it.
QString colours(const std::string& fg, const std::string& bg = {})
{
    return qtext("color: " + ui_kit::color(fg) + "; background: " + (bg.empty() ? "transparent" : ui_kit::color(bg)) +
                 ";");
}

QLabel* make_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& fg,
                   const std::string& bg = {})
{
    auto* label = new QLabel(qtext(text), parent);
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    label->setStyleSheet(colours(fg, bg));
    // These labels are placed by hand, without a layout, and build_header reads their width and
    // height straight away.
    label->adjustSize();
    return label;
}

// The header's account actions: the plain pill whose outline melts into the panel.
ui_kit::PillButtonOptions account_button_options(int width, int height)
{
    ui_kit::PillButtonOptions options = ui_kit::plain_pill(width, height);
    options.outline = ui_kit::color("panel");
    return options;
}

} // namespace

void register_home_page(const std::string& page_class, HomePageFactory factory)
{
    std::lock_guard<std::mutex> guard(registry_lock());
    // A second registration under the same name replaces the first.
    registry()[page_class] = std::move(factory);
}

std::optional<HomePageFactory> home_page_factory(const std::string& page_class)
{
    std::lock_guard<std::mutex> guard(registry_lock());
    const auto found = registry().find(page_class);
    if (found == registry().end()) {
        return std::nullopt;
    }
    // Returns a copy made under the lock, so the caller can use it after the lock is released,
    // even if the entry is replaced meanwhile.
    return found->second;
}

SubjectHomeShell::SubjectHomeShell(SubjectSelectorApp* selector, SubjectHomeClass home_class,
                                   SubjectRuntimeContext runtime)
    : QWidget(selector, Qt::Window), m_selector(selector), m_class(home_class), m_runtime(std::move(runtime))
{
    // The parameter has been moved from by now, so the member is checked. This also covers an
    // isolated runtime, which create_subject_home puts in after its own check.
    validate_home_runtime(m_class, &m_runtime);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromUtf8(base::APP_TITLE.data(), static_cast<int>(base::APP_TITLE.size())));
    const std::vector<int> size = ui_kit::layout_tuple(ui_kit::subject_home_layout(), "window");
    ui_kit::center_window(this, size[0], size[1]);
    setMinimumSize(1120, 720);
    setObjectName(QStringLiteral("subject_home"));
    // A plain QWidget subclass paints its style sheet background only with this attribute; the
    // "#subject_home" selector keeps the page colour off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(qtext("#subject_home { background: " + ui_kit::color("page") + "; }"));
    // Must come before build_header, which reads m_user for the name and for the login button's
    // text.
    m_user = selector->signed_in_state().get_current_user();
    m_home_config = _home_config_with_system_settings(m_runtime.home_config);
    // Version info carried in the runtime state wins; the selector is asked only when the state is
    // no map or lacks the entry.
    m_version_info = m_runtime.state.is_map() && m_runtime.state.get("subject_version_info")
                         ? *m_runtime.state.get("subject_version_info")
                         : selector->version_info(m_runtime.code);
    if (const base::Value* images = m_home_config.get("carousel_images"); images && images->is_sequence()) {
        for (const base::Value& image : images->items()) {
            // Entries that are not text, or are empty, are skipped, so m_carousel receives only
            // non-empty strings.
            if (image.is_text() && !image.as_text().empty()) {
                m_carousel.push_back(image.as_text());
            }
        }
    }
    ui_kit::apply_window_icon(this, selector->setup().app_dir / "assets");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const ui_kit::LayoutContract layout = ui_kit::subject_home_layout();
    auto* header = new QWidget(this);
    header->setFixedHeight(ui_kit::layout_int(layout, "header_height"));
    auto* promo = new QWidget(this);
    promo->setFixedHeight(ui_kit::layout_int(layout, "promo_height"));
    auto* features = new QWidget(this);
    for (auto [band, name, token] : {std::tuple{header, "home_header", "panel"}, {promo, "home_promo", "panel"},
                                     {features, "home_features", "text_primary"}}) {
        band->setObjectName(QString::fromUtf8(name));
        band->setAttribute(Qt::WA_StyledBackground, true);
        band->setStyleSheet(qtext(std::string("#") + name + " { background: " + ui_kit::color(token) + "; }"));
    }
    grid->addWidget(header, 0, 0);
    grid->addWidget(promo, 1, 0);
    grid->addWidget(features, 2, 0);
    // The header and promo bands have fixed heights, so the feature band takes all the height
    // gained by enlarging the window.
    grid->setRowStretch(2, 1);
    build_header(header);
    build_promo(promo);
    build_features(features);

    QTimer::singleShot(FIRST_REFRESH_MS, this, [this] { _refresh_user_name(); });
    m_user_poll = new QTimer(this);
    m_user_poll->setInterval(USER_POLL_MS);
    connect(m_user_poll, &QTimer::timeout, this, [this] { _refresh_user_name(); });
    m_user_poll->start();
}

SubjectHomeShell::~SubjectHomeShell() = default;

void SubjectHomeShell::build_header(QWidget* band)
{
    if (auto logo = ui_kit::read_window_art(m_selector->setup().app_dir / "assets", ui_kit::BRAND_LOGO_FILE);
        !logo.isNull()) {
        auto* avatar = new QLabel(band);
        avatar->setPixmap(QPixmap::fromImage(ui_kit::render_brand_avatar(logo, 78, false)));
        avatar->setGeometry(53, 8, 62, 78);
        avatar->setAlignment(Qt::AlignCenter);
    }
    auto* divider = new QFrame(band);
    divider->setGeometry(132, 18, 1, 62);
    divider->setStyleSheet(qtext("background: " + ui_kit::color("line") + ";"));
    auto* title = make_label(band, "[" + subject().code + "]" + subject().name, "section_title", "primary");
    title->move(147, 17);
    const std::string tag = m_version_info.get("tag") ? m_version_info.get("tag")->as_text() : "";
    services::SubjectVersionInfo info;
    info.subject_code = m_runtime.code;
    info.tag = tag;
    auto* badge = make_label(band, services::version_badge_text(info), "caption_strong", "primary_text", "primary_soft");
    badge->setContentsMargins(9, 3, 9, 3);
    // The margins were added after make_label had sized the label, so it is measured again before
    // its position is computed from its height.
    badge->adjustSize();
    badge->move(title->x() + title->width() + 12, 17 + (title->height() - badge->height()) / 2);
    const int user_top = 17 + title->height() + 9;
    auto* name_caption = make_label(band, "姓名：", "body_strong", "muted");
    name_caption->move(147, user_top);
    m_name_label = make_label(band, display_name(), "body_strong", "orange");
    m_name_label->move(name_caption->x() + name_caption->width(), user_top);
    // The version label is placed once, 160 + 26 pixels right of the name's start, so this width
    // is reserved whatever name is shown first.
    m_name_label->setMinimumWidth(160);
    auto* version = make_label(band, "软件 v" + std::string(base::app_version()), "caption_strong", "muted");
    version->move(m_name_label->x() + 160 + 26, user_top + 2);
    auto* switch_button = new ui_kit::PillButton(band, "切换科目", [this] { _return_to_selector(); },
                                         account_button_options(84, 28));
    // At x 540 unless a long subject name pushes the version badge under it: then 12 pixels right of the badge,
    // so the badge is never covered.
    switch_button->QWidget::move(std::max(540, badge->x() + badge->width() + 12), 18);
    build_account_buttons(band);
}

void SubjectHomeShell::build_account_buttons(QWidget* band)
{
    // Only the first label depends on the sign-in state; its action stays "logout" either way.
    const std::vector<std::pair<std::string, std::string>> actions = {
        {m_user ? "退出登录" : "登录", "logout"}, {"用户信息", "user_info"}, {"修改密码", "change_password"},
        {"检查更新", "check_update"},         {"关于", "about"}};
    // Filled from the right edge, hence the reverse loop: the buttons land at x 1178, 1109, 1040,
    // 971 and, for "logout", 902.
    int right = 1266 - 20;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        // The callback outlives the local list, so it captures its own copy of the action.
        const std::string action = it->second;
        auto* button = new ui_kit::PillButton(band, it->first, [this, action] { _handle_user_action(action); },
                                      account_button_options(68, 28));
        right -= 68;
        button->QWidget::move(right, 17);
        right -= 1;
        if (action == "logout") {
            m_login_button = button;
        }
    }
}

std::string SubjectHomeShell::display_name() const
{
    if (!m_user) {
        return "未登录";
    }
    // The nickname comes first, then the phone number, then the signed-out text when both are
    // empty.
    if (const auto nickname = m_user->nickname(); nickname && !nickname->empty()) {
        return *nickname;
    }
    return m_user->phone.empty() ? "未登录" : m_user->phone;
}

void SubjectHomeShell::_refresh_user_name()
{
    m_user = m_selector->signed_in_state().get_current_user();
    m_name_label->setText(qtext(display_name()));
    m_name_label->adjustSize();
    const std::string text = m_user ? "退出登录" : "登录";
    m_login_button->set_text(text);
    // QString counts characters here, not UTF-8 bytes: "退出登录" is 4 and wide, "登录" is 2 and narrow.
    const bool wide = QString::fromStdString(text).size() >= 4;
    m_login_button->set_size(wide ? 94 : 70, 36);
    // Set after the resize because it uses the button's width. In a 1266 pixel wide window a 94
    // pixel button goes to 1266 - 20 - 276 - 94 = 876 and ends at 970, just left of the next
    // button at 971.
    m_login_button->QWidget::move(width() - 20 - 4 * 69 - m_login_button->width(), 17);
}

void SubjectHomeShell::closeEvent(QCloseEvent* event)
{
    // The close itself is refused; _return_to_selector hides the window and deletes it later.
    event->ignore();
    _return_to_selector();
}

void SubjectHomeShell::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    _refresh_user_name();
}

bool SubjectHomeShell::event(QEvent* event)
{
    // An activation may arrive before build_header has made the labels that the refresh writes to.
    if (event->type() == QEvent::WindowActivate && m_name_label != nullptr) {
        _refresh_user_name(); // the home window itself gained the focus
    }
    return QWidget::event(event);
}

void SubjectHomeShell::_return_to_selector()
{
    // The window lives on briefly after the first call, so a second click or close in that time
    // must not repeat the hand-over.
    if (m_returning) {
        return;
    }
    m_returning = true;
    m_user_poll->stop();
    if (m_carousel_timer != nullptr) {
        m_carousel_timer->stop();
    }
    m_selector->forget_home(m_runtime.code, this);
    m_selector->show_selector();
    hide();
    // The call may come from this window's own button or close event, so deletion waits until that
    // code has returned.
    QTimer::singleShot(20, this, [this] { deleteLater(); });
}

SubjectHomeShell* create_subject_home(SubjectSelectorApp* selector, SubjectRuntimeContext runtime)
{
    const SubjectHomeClass home_class = subject_home_class_for(runtime.code);
    validate_home_runtime(home_class, &runtime);
    if (home_class.subject_code == "65") {
        // An empty result leaves the original runtime in use.
        if (std::optional<SubjectRuntimeContext> isolated = isolate_ms65_runtime(&runtime)) {
            runtime = std::move(*isolated);
        }
    }
    // The selector becomes the Qt parent and so owns the window, unless it deletes itself earlier
    // on return.
    return new SubjectHomeShell(selector, home_class, std::move(runtime));
}

} // namespace zedo::shell
