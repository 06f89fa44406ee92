#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;
class QTextDocument;

namespace zedo::ui_kit {

/// Registers a widget that shows question content (held weakly; an absent widget is ignored). With a repaint
/// callback the widget repaints itself on refresh and nothing happens now; without one the configured question
/// colour is applied to the widget and its descendants at once. Registering again is harmless.
void register_question_colors(QWidget* widget, std::function<void()> repaint = {});

/// Repaints every registered widget that still exists (callback widgets through their callback, the others by
/// applying the colour to their tree); widgets that are gone are dropped.
void refresh_question_text_colors();

/// Applies the configured question colour to the managed widgets of a tree (labels, text fields, text views,
/// spin boxes, radio and check buttons, drop-down lists) and the coloured tags of text views, remembering each
/// one's own colour so that clearing the preference restores it. A colour the page set since the last
/// application becomes the new own colour.
void apply_question_colors(QWidget* root);

/// Runs a page's content loading and, once it returns normally, registers the widgets the page now holds (the
/// absent ones skipped) without callbacks. When the loading throws, nothing is registered and the error goes on.
void question_colors_after(const std::function<void()>& load,
                           const std::function<std::vector<QWidget*>()>& widgets);

/// The number of registered widgets that still exist.
std::size_t registered_question_color_count();

/// The own (base) colour recorded for a widget's identity ("foreground" or "tag:<name>"), or empty.
std::string question_color_base(QWidget* widget, const std::string& identity);

} // namespace zedo::ui_kit
