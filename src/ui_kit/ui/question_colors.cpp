/*
 * Gives registered question widgets and the coloured tags of their text views the configured
 * question colour, and can return each to the colour it had before. A registry of weak pointers
 * lists what to repaint; a refresh walks it and either runs a widget's callback or applies the
 * colour to its whole tree. Each managed widget carries a hidden child object holding, per
 * identity, a base colour and the colour last applied. Comparing the present colour with the last
 * applied one tells a colour set elsewhere from one set here.
 */
#include "ui_kit/ui/question_colors.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <map>
#include <vector>

#include "ui_kit/ui/text_tags.h"
#include "ui_kit/ui_typography.h"

namespace zedo::ui_kit {
namespace {

constexpr const char* kHistoryName = "zedo_question_colour_history";

struct Registration {
    QPointer<QWidget> widget;
    std::function<void()> repaint;
};

// The one list shared by the whole process, built on first use.
std::vector<Registration>& registry()
{
    static std::vector<Registration> entries;
    return entries;
}

// Base colour and last applied colour per identity; a child of the widget, so it dies with it.
class ColourHistory : public QObject {
public:
    // Lookup goes by this object name, so no other direct child of a managed widget may carry it.
    explicit ColourHistory(QWidget* widget) : QObject(widget) { setObjectName(kHistoryName); }
    std::map<std::string, std::pair<std::string, std::string>> entries;

    static ColourHistory& of(QWidget* widget)
    {
        // Only direct children are searched; a deeper search could return the history of a nested
        // widget.
        if (auto* found = widget->findChild<ColourHistory*>(kHistoryName, Qt::FindDirectChildrenOnly)) {
            return *found;
        }
        // The widget owns the new object through Qt's parent link.
        return *new ColourHistory(widget);
    }
};

// Decides the colour of one identity and records it; returns the target colour.
std::string settle(ColourHistory& history, const std::string& identity, const std::string& current,
                   const std::string& configured)
{
    auto found = history.entries.find(identity);
    std::string base = current;
    // A current colour equal to the last applied one was set here, so the old base stays.
    // Otherwise the current colour becomes the base. Example: #111111 with #FF0000 configured
    // records {#111111, #FF0000}; when the preference is cleared, the current #FF0000 matches, the
    // base is still #111111, and that is the target.
    if (found != history.entries.end() && found->second.second == current) {
        base = found->second.first;
    }
    const std::string target = configured.empty() ? base : configured;
    history.entries[identity] = {base, target};
    return target;
}

// Gives one fixed spelling, #RRGGBB in capitals, because settle compares colours as plain strings.
std::string upper_name(const QColor& colour)
{
    return colour.name().toUpper().toStdString();
}

// The palette role that holds a managed widget's text colour, or nothing for other widgets.
std::optional<QPalette::ColorRole> text_role(QWidget* widget)
{
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QRadioButton*>(widget) || qobject_cast<QCheckBox*>(widget)) {
        return QPalette::WindowText;
    }
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
        qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
        qobject_cast<QComboBox*>(widget)) {
        return QPalette::Text;
    }
    return std::nullopt;
}

// Does for each coloured tag of a QTextEdit what apply_to does for the widget's own text; other
// widgets return at once.
void settle_tags(QWidget* widget, ColourHistory& history, const std::string& configured)
{
    auto* view = qobject_cast<QTextEdit*>(widget);
    if (view == nullptr || view->document() == nullptr) {
        return;
    }
    TextTagTable& tags = TextTagTable::of(*view->document());
    std::map<std::string, bool> present;
    for (const auto& name : tags.tag_names()) {
        // Marked before the skip below, so a tag that has no foreground at the moment still keeps
        // its history.
        present["tag:" + name] = true;
        const auto foreground = tags.tag_config(name).foreground;
        if (name == "sel" || !foreground || foreground->empty()) {
            continue;
        }
        const std::string target = settle(history, "tag:" + name, *foreground, configured);
        if (target != *foreground) {
            tags.tag_configure(name, TextTagConfig{target, {}, {}, {}, {}});
        }
    }
    // Forgets tags that no longer exist, so a later tag of the same name starts with its own
    // colour as base. The prefix test spares the "foreground" entry.
    std::erase_if(history.entries, [&present](const auto& entry) {
        return entry.first.rfind("tag:", 0) == 0 && !present.count(entry.first);
    });
}

// Recurses depth first through the whole tree. Containers without a text role are left alone, but
// their children are still visited; the history object is itself a child and is passed over
// because it is no widget.
void apply_to(QWidget* widget, const std::string& configured)
{
    if (const auto role = text_role(widget)) {
        ColourHistory& history = ColourHistory::of(widget);
        const std::string current = upper_name(widget->palette().color(*role));
        const std::string target = settle(history, "foreground", current, configured);
        if (target != current) {
            QPalette palette = widget->palette();
            palette.setColor(*role, QColor(QString::fromStdString(target)));
            widget->setPalette(palette);
        }
        settle_tags(widget, history, configured);
    }
    for (QObject* child : widget->children()) {
        if (auto* child_widget = qobject_cast<QWidget*>(child)) {
            apply_to(child_widget, configured);
        }
    }
}

std::string configured_colour()
{
    // A preference Qt cannot parse as a colour counts as unset, which makes settle fall back to
    // the base colours.
    const std::string colour = get_question_typography_settings().font_color;
    return QColor(QString::fromStdString(colour)).isValid() ? upper_name(QColor(QString::fromStdString(colour)))
                                                            : std::string();
}

} // namespace

void register_question_colors(QWidget* widget, std::function<void()> repaint)
{
    if (widget == nullptr) {
        return;
    }
    auto& entries = registry();
    // Removing the widget's earlier entry keeps it in the list once, with the latest callback
    // winning.
    std::erase_if(entries, [widget](const Registration& entry) { return entry.widget.isNull() || entry.widget == widget; });
    // Read before the move, after which the state of repaint is unspecified.
    const bool has_callback = static_cast<bool>(repaint);
    entries.push_back({widget, std::move(repaint)});
    if (!has_callback) {
        apply_question_colors(widget);
    }
}

void refresh_question_text_colors()
{
    // Iterates over a copy because a callback may register widgets, which changes the registry and
    // would invalidate the loop.
    auto snapshot = registry();
    std::erase_if(registry(), [](const Registration& entry) { return entry.widget.isNull(); });
    for (const auto& entry : snapshot) {
        // An earlier callback in this loop may have destroyed the widget; the copied weak pointer
        // then reads null.
        if (entry.widget.isNull()) {
            continue;
        }
        if (entry.repaint) {
            entry.repaint();
        } else {
            apply_question_colors(entry.widget);
        }
    }
}

void apply_question_colors(QWidget* root)
{
    if (root != nullptr) {
        apply_to(root, configured_colour());
    }
}

void question_colors_after(const std::function<void()>& load,
                           const std::function<std::vector<QWidget*>()>& widgets)
{
    load();
    for (QWidget* widget : widgets()) {
        register_question_colors(widget);
    }
}

std::size_t registered_question_color_count()
{
    std::erase_if(registry(), [](const Registration& entry) { return entry.widget.isNull(); });
    return registry().size();
}

std::string question_color_base(QWidget* widget, const std::string& identity)
{
    // Looks the history up directly instead of through ColourHistory::of, so that a query never
    // creates one. The widget must not be null.
    auto* history = widget->findChild<ColourHistory*>(kHistoryName, Qt::FindDirectChildrenOnly);
    if (history == nullptr) {
        return {};
    }
    const auto found = history->entries.find(identity);
    return found == history->entries.end() ? std::string() : found->second.first;
}

} // namespace zedo::ui_kit
