// Evaluators of audio and video playback, header and footer flags, notes, comments, custom shows and settings.

#include "wps_presentation_scoring/rules/evaluators.h"

namespace zedo::wps_presentation_scoring {

namespace {

// The match is exact, including case: an entry such as "onclick" is unknown, and stop_flag turns
// the whole field into an issue because of it.
const std::vector<std::string_view> END_EVENTS{"onBegin", "begin",   "end",    "onEnd",  "onClick",    "onDblClick",
                                               "onMouseOver", "onMouseOut", "onNext", "onPrev", "onStopAudio"};

// Accepts the stored source as a whole or by its last segment. For the source "media/intro.mp3",
// both "media/intro.mp3" and "intro.mp3" match, but "ro.mp3" does not, because only the part after
// the last slash or backslash is compared.
bool source_matches(const base::Value& source, const std::string& wanted)
{
    if (!source.is_text()) {
        return false;
    }
    const std::string& text = source.as_text();
    const auto cut = text.find_last_of("/\\");
    return text == wanted || (cut != std::string::npos && text.substr(cut + 1) == wanted);
}

// The stop flag: whether "onStopAudio" ends the playback, or an issue when the events are not known texts.
base::Value stop_flag(const ModelNode& playback)
{
    const Field& events = playback.get("end_events");
    bool stop = false;
    // When the field is no sequence, a single number takes the place of its items. It is not text,
    // so the first pass returns the issue. An empty sequence runs no pass and gives false.
    for (const auto& event : is_sequence(events) ? items_of(events) : std::vector<Field>{Field(base::Value(1))}) {
        const base::Value& value = event.value();
        // One unknown entry spoils the whole field, even when "onStopAudio" was already seen.
        if (!value.is_text() || std::find(END_EVENTS.begin(), END_EVENTS.end(), value.as_text()) == END_EVENTS.end()) {
            return invalid_issue(events, "playback.end_events");
        }
        stop = stop || value.as_text() == "onStopAudio";
    }
    return stop;
}

// Builds a map with exactly the keys the rule expects, so that attributes the rule does not
// mention cannot break the comparison of key sets.
base::Value playback_projection(const ModelNode& playback, const base::Value& expected)
{
    base::Map actual;
    for (const auto& entry : expected.as_map()) {
        const std::string& key = entry.key.as_text();
        base::Value value;
        if (key == "source") {
            value = source_for_expected(playback.value("source"), entry.value);
        } else if (key == "media_kind") {
            value = playback.value("kind");
        } else if (key == "sha256") {
            const Field& media = playback.get("media");
            // Without a MediaModel there is no hash to read. The issue put in its place equals
            // nothing, so an expected hash cannot match by accident.
            value = is_node(media, "MediaModel") ? media.node()->value("sha256") : invalid_issue(media, "playback.media");
        } else if (key == "stop") {
            value = stop_flag(playback);
        } else {
            value = content_subset(playback.get(key), entry.value, "playback." + key, "");
        }
        actual.set(entry.key, std::move(value));
    }
    return base::Value(std::move(actual));
}

// Narrows down to one slide and one playback, checks the kinds, and projects the expected keys
// last. A failed selection goes to c.missing, while a value of the wrong kind goes to c.compare as
// an issue, which rule_equal never accepts.
RuleResult playback(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide) {
        return c.missing("selected slide does not exist");
    }
    const NodeList playbacks = node_list(slide->get("media_playbacks"), "PlaybackModel", "slide.media_playbacks");
    if (playbacks.issue) {
        return c.compare(*playbacks.issue);
    }
    std::vector<NodePtr> matches;
    for (const auto& item : playbacks.nodes) {
        // The first key present decides: "order" goes before "name", and "name" before "source". A
        // selector with both order and name is matched by order alone.
        const bool match = c.selector.contains("order")  ? rule_equal(item->value("order"), *c.select("order"))
                           : c.selector.contains("name") ? rule_equal(item->value("target_name"), *c.select("name"))
                                                         : source_matches(item->value("source"), c.select("source")->as_text());
        if (match) {
            matches.push_back(item);
        }
    }
    if (matches.size() != 1) {
        return c.missing(matches.empty() ? "selection-missing: " + c.rule_type + " playback"
                                         : "ambiguous: " + c.rule_type + " selector");
    }
    const ModelNode& chosen = *matches.front();
    // The rule type doubles as the wanted kind, so an "audio" rule whose selector hits a video
    // playback gets an issue instead of a projection.
    if (!text_is(chosen.value("kind"), c.rule_type)) {
        return c.compare(invalid_issue(chosen.get("kind"), "playback.kind"));
    }
    const Field& media = chosen.get("media");
    // Null media passes both media checks, so a rule that expects no hash can still match such a
    // playback.
    if (!media.is_null() && !is_node(media, "MediaModel")) {
        return c.compare(invalid_issue(media, "playback.media"));
    }
    if (!media.is_null() && !text_is(media.node()->value("kind"), c.rule_type)) {
        return c.compare(invalid_issue(media.node()->get("kind"), "playback.media.kind"));
    }
    return c.compare(playback_projection(chosen, c.expected()));
}

// The rule type is also the attribute name: a "footer" rule reads "footer" from the
// HeaderFooterModel. A slide without that model contributes an issue and the loop goes on, so each
// selected slide has one entry.
RuleResult header_footer_flag(const RuleContext& c)
{
    const auto slides = selected_slide_list(c.model, c.selector);
    if (!slides) {
        return c.missing("selected slide does not exist");
    }
    std::vector<base::Value> actuals;
    for (const auto& slide : *slides) {
        const Field& flags = slide->get("header_footer");
        actuals.push_back(is_node(flags, "HeaderFooterModel")
                              ? attribute(*flags.node(), c.rule_type, "slide.header_footer." + c.rule_type)
                              : invalid_issue(flags, "slide.header_footer"));
    }
    // A rule bound to one slide compares the bare value; without a "slide" key the values are
    // handed over together as a collection.
    return c.selector.contains("slide") ? c.compare(actuals.front()) : c.collection(actuals);
}

RuleResult notes(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide) {
        return c.missing("selected slide does not exist");
    }
    return c.compare(attribute(*slide, "notes", "slide.notes"));
}

// Works in three ways: by "index", by "text", or on the whole comment list when the selector has
// neither. An index takes precedence over a text.
RuleResult comments(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide) {
        return c.missing("selected slide does not exist");
    }
    const Field& field = slide->get("comments");
    // The entire list is checked before a selection is made, so one item that is no CommentModel
    // fails the rule even if the selected comment is well formed.
    const NodeList comments = node_list(field, "CommentModel", "slide.comments");
    if (comments.issue) {
        return c.compare(*comments.issue);
    }
    if (const auto* position = c.select("index")) {
        const auto index = whole_number(*position);
        // Positions count from 1: with three comments, index 3 reads nodes[2] and index 4 ends
        // here.
        if (index > static_cast<std::int64_t>(comments.nodes.size())) {
            return c.missing("selected comment does not exist");
        }
        return c.compare(content_subset(Field(comments.nodes[static_cast<std::size_t>(index - 1)]), c.expected(),
                                        "comment", "CommentModel"));
    }
    if (const auto* text = c.select("text")) {
        std::vector<NodePtr> matches;
        for (const auto& comment : comments.nodes) {
            if (text_is(comment->value("text"), text->as_text())) {
                matches.push_back(comment);
            }
        }
        if (matches.size() != 1) {
            return c.missing(matches.empty() ? "selected comment does not exist" : "ambiguous: comments selector");
        }
        return c.compare(content_subset(Field(matches.front()), c.expected(), "comment", "CommentModel"));
    }
    return c.compare(content_subset(field, c.expected(), "slide.comments", "CommentModel"));
}

// Finds shows by name and answers with a small map. No match is a valid result, since a rule may
// expect "exists" to be false; two shows of the same name leave the choice open and end in
// c.missing.
RuleResult custom_show(const RuleContext& c)
{
    const NodePtr settings = c.model.root().get("settings").node();
    const Field shows = settings ? settings->get("custom_shows") : Field();
    if (!is_sequence(shows)) {
        return c.missing("custom shows do not exist");
    }
    std::vector<Field> matches;
    for (const auto& show : items_of(shows)) {
        const auto name = member(show, "name");
        if (name && rule_equal(name->value(), *c.select("name"))) {
            matches.push_back(show);
        }
    }
    if (matches.size() > 1) {
        return c.missing("custom show name is ambiguous");
    }
    base::Map actual;
    for (const auto& entry : c.expected().as_map()) {
        // Each expected key other than "exists" receives the slide indices. Without a match, or
        // without that member, the value is null, so the map still has all expected keys.
        const auto indices = matches.empty() ? std::nullopt : member(matches.front(), "slide_indices");
        actual.set(entry.key, entry.key.as_text() == "exists" ? base::Value(!matches.empty())
                              : indices                       ? canonical(*indices)
                                                              : base::Value());
    }
    return c.compare(base::Value(std::move(actual)));
}

// Shared by all the settings rule types. They differ only in the keys they expect, as the
// projection follows the expected value.
RuleResult settings(const RuleContext& c)
{
    const Field& field = c.model.root().get("settings");
    if (!is_node(field, "PresentationSettingsModel")) {
        return c.compare(invalid_issue(field, "presentation.settings"));
    }
    return c.compare(content_subset(field, c.expected(), "presentation.settings", "PresentationSettingsModel"));
}

} // namespace

// Several rule types point to one evaluator, which tells them apart by c.rule_type where it
// matters. motion_evaluators appends this table to its own.
EvaluatorTable media_and_settings_evaluators()
{
    return {
        {"audio", playback},          {"video", playback},
        {"date", header_footer_flag}, {"footer", header_footer_flag},
        {"header", header_footer_flag}, {"slide_number", header_footer_flag},
        {"notes", notes},             {"comments", comments},
        {"custom_show", custom_show}, {"show_settings", settings},
        {"view_settings", settings},  {"print_settings", settings},
        {"presentation_settings", settings},
    };
}

} // namespace zedo::wps_presentation_scoring
