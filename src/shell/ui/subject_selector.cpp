/*
 * Shows the subjects of the catalogue in level groups, each as a name label with a version badge
 * beside it. The constructor lays the whole list out once from m_setup.catalog, so the window size
 * must be set before build_list runs. Label and badge both pass their code to select_subject, and
 * two maps keyed by code let later calls find them again. Badge text is worked out from
 * version_info when a badge is made and again on each show_selector.
 */
#include "shell/ui/subject_selector.h"

#include <QLabel>
#include <QMouseEvent>

#include "shell/signed_in_state.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/elided_text.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui/window_icons.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::shell {

namespace {

constexpr const char* SELECTOR_TITLE = "选择考试科目";

QString qtext(const std::string& text) { return QString::fromStdString(text); }

/// A label that selects its subject on a left click.
class SubjectClickLabel : public QLabel {
public:
    SubjectClickLabel(QWidget* parent, std::function<void()> on_click) : QLabel(parent), m_on_click(std::move(on_click))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the label that took the press, even when the pointer has moved
        // off it. The rect() test lets the user drag away to abandon the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Runs inside the label's own event handler, which still uses the label afterwards, so
            // the callback must not destroy it. select_subject meets this by only queueing its
            // work.
            m_on_click();
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_on_click;
};

// fg and bg are colour token names, not colour values. An empty bg lets the panel behind the label
// show through.
QString label_style(const std::string& fg, const std::string& bg)
{
    // A label's tooltip (the whole name of a cut one) takes the label's style sheet: it gets a rule of its own,
    // or it would be drawn without a background.
    return qtext("QLabel { color: " + ui_kit::color(fg) + "; background: " +
                 (bg.empty() ? "transparent" : ui_kit::color(bg)) + "; } QToolTip { color: " + ui_kit::color("ink") +
                 "; background: " + ui_kit::color("panel") + "; border: 1px solid " + ui_kit::color("border_default") +
                 "; padding: 2px; }");
}

} // namespace

SubjectSelectorApp::SubjectSelectorApp(SelectorSetup setup) : QWidget(nullptr), m_setup(std::move(setup))
{
    // Closing only hides the window; the object lives on until its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromUtf8(SELECTOR_TITLE));
    const ui_kit::LayoutContract layout = ui_kit::subject_selector_layout();
    const std::vector<int> size = ui_kit::layout_tuple(layout, "window");
    ui_kit::center_window(this, size[0], size[1]);
    // The list frame takes its geometry from rect() once and has no layout to follow a resize, so
    // the size is fixed here, before build_list.
    setFixedSize(size[0], size[1]);
    setAutoFillBackground(true);
    // Only this window's own background: the homes are its children and must not inherit a style.
    setObjectName(QStringLiteral("subject_selector"));
    setStyleSheet(qtext("#subject_selector { background: " + ui_kit::color("page") + "; }"));
    ui_kit::apply_window_icon(this, m_setup.app_dir / "assets");
    build_list();
}

SubjectSelectorApp::~SubjectSelectorApp()
{
    // Raised before cancel, so a result or close callback that still carries the old generation no
    // longer matches.
    ++m_generation;
    if (m_updater) {
        m_updater->cancel();
    }
}

void SubjectSelectorApp::build_list()
{
    const ui_kit::LayoutContract layout = ui_kit::subject_selector_layout();
    auto* frame = new QWidget(this);
    frame->setGeometry(rect());
    frame->setObjectName(QStringLiteral("subject_list"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(qtext("#subject_list { background: " + ui_kit::color("panel") + "; }"));
    const std::vector<int> headings = ui_kit::layout_tuple(layout, "level_heading_y");
    const std::vector<int> columns = ui_kit::layout_tuple(layout, "column_x");
    const int row_height = ui_kit::layout_int(layout, "item_height");
    // Counts the levels actually placed. A level without subjects uses no heading position, so the
    // next level moves up into it.
    std::size_t slot = 0;
    for (const std::string& level : m_setup.catalog.levels) {
        std::vector<const Subject*> members;
        for (const Subject& subject : m_setup.catalog.subjects) {
            if (subject.level == level) {
                members.push_back(&subject);
            }
        }
        // Each placed level needs a heading position from the layout; levels beyond the last
        // position are left out together with their subjects.
        if (members.empty() || slot >= headings.size()) {
            continue;
        }
        const int top = headings[slot++];
        auto* heading = new QLabel(qtext(level), frame);
        heading->setFont(ui_kit::to_qfont(ui_kit::font_for("page_title")));
        heading->setStyleSheet(label_style("ink", ""));
        heading->adjustSize();
        // Centres on the measured width, hence adjustSize first: a heading 100 wide with its
        // centre at 300 starts at x = 250.
        heading->move(ui_kit::layout_int(layout, "heading_center_x") - heading->width() / 2, top);
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Fills three columns row by row, starting 43 below the heading. Index 4 gives column
            // 1 and row 1, so with top = 100 and a row height of 30 it sits at y = 173. The layout
            // must supply at least three column positions.
            add_subject(frame, *members[i], columns[i % 3], top + 43 + static_cast<int>(i / 3) * row_height);
        }
    }
}

void SubjectSelectorApp::add_subject(QWidget* frame, const Subject& subject, int column_x, int top)
{
    const ui_kit::LayoutContract layout = ui_kit::subject_selector_layout();
    const int column_width = ui_kit::layout_int(layout, "column_width");
    const std::string code = subject.code;
    auto* label = new SubjectClickLabel(frame, [this, code] { select_subject(code); });
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(subject.featured ? "body_strong" : "body")));
    label->setStyleSheet(label_style(subject.featured ? "primary" : "ink", ""));
    // The badge covers 170 to 216 from the column's left edge. The label ends at column_width -
    // 54, which stays clear of the badge while the column is at most 224 wide.
    label->setGeometry(column_x, top, column_width - 54, ui_kit::layout_int(layout, "item_height"));
    // The column's width is fixed: a longer name ends in "…" and is read whole in its tooltip.
    ui_kit::set_elided_text(label, qtext("[" + subject.code + "]" + subject.name));
    auto* badge = new SubjectClickLabel(frame, [this, code] { select_subject(code); });
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(ui_kit::to_qfont(ui_kit::font_for("caption_strong")));
    badge->setStyleSheet(label_style("primary_text", "primary_soft"));
    badge->setGeometry(column_x + 170, top + 4, 46, 24);
    badge->setText(qtext(badge_text(code)));
    // The maps only borrow these pointers; the frame owns both widgets as their Qt parent.
    m_labels[code] = label;
    m_badges[code] = badge;
}

base::Value SubjectSelectorApp::version_info(const std::string& code) const
{
    // Without an installed_version reader the subject counts as not installed: version 0 and an
    // empty tag.
    std::pair<std::int64_t, std::string> installed{0, {}};
    if (m_setup.installed_version) {
        installed = m_setup.installed_version(code);
    }
    const SelectorVersion version = selector_version(code, installed.first, installed.second,
                                                     catalog_lists_subject(m_setup.start_catalog, code));
    // badge_text reads "version" and "tag" without checking that they exist, and open_home hands
    // this same map to the home, so the keys have to stay in step with both.
    base::Value info = base::Value::map();
    info.as_map()["subject_code"] = base::Value(code);
    info.as_map()["version"] = base::Value(version.version);
    info.as_map()["tag"] = base::Value(version.tag);
    info.as_map()["release_notes"] = base::Value(version.release_notes);
    info.as_map()["published_at"] = base::Value("");
    return info;
}

std::string SubjectSelectorApp::badge_text(const std::string& code) const
{
    const base::Value info = version_info(code);
    return short_version_text(code, info.get("version")->as_int64(), info.get("tag")->as_text());
}

QLabel* SubjectSelectorApp::subject_label(const std::string& code) const
{
    // Uses find rather than operator[], so an unknown code gives nullptr and leaves no empty entry
    // behind.
    const auto found = m_labels.find(code);
    return found == m_labels.end() ? nullptr : found->second;
}

QLabel* SubjectSelectorApp::badge_label(const std::string& code) const
{
    const auto found = m_badges.find(code);
    return found == m_badges.end() ? nullptr : found->second;
}

std::optional<Subject> SubjectSelectorApp::subject_of(const std::string& code) const
{
    // Returns a copy of the first subject with this code; select_subject treats an absent result
    // as nothing selected.
    for (const Subject& subject : m_setup.catalog.subjects) {
        if (subject.code == code) {
            return subject;
        }
    }
    return std::nullopt;
}

void SubjectSelectorApp::show_selector()
{
    // An update may have installed another version since the badges were last drawn, so they are
    // computed again before the window appears.
    for (const auto& [code, badge] : m_badges) {
        badge->setText(qtext(badge_text(code)));
    }
    ui_kit::show_window_without_fullscreen_flash(this);
}

bool SubjectSelectorApp::signed_in() const
{
    // Both parts are required: a restored user without a bearer token still counts as signed out.
    return m_setup.signed_in->get_current_bearer_token().has_value() &&
           m_setup.signed_in->get_current_user().has_value();
}

} // namespace zedo::shell
