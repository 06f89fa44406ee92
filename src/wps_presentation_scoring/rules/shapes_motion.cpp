// Checks of the chart, SmartArt, hyperlink, animation, transition, playback, comment and settings shapes.

#include "wps_presentation_scoring/rules/checks.h"
#include "wps_presentation_scoring/rules/shapes.h"

namespace zedo::wps_presentation_scoring::shapes {

using namespace checks;

namespace {

// Shared by trigger() and by the end_events check in playback(). That check takes this list
// without its last two entries, so withPrevious and afterPrevious must stay at the end. A name
// added after them would shift the cut and let withPrevious pass as an end event.
const Fields MOTION_TRIGGERS{"onBegin",     "begin",      "end",    "onEnd",  "onClick",       "onDblClick",
                             "onMouseOver", "onMouseOut", "onNext", "onPrev", "onStopAudio",   "withPrevious",
                             "afterPrevious"};


// Used for the trigger key of both animation() and playback(), so a name added to the list becomes
// valid in both shapes at once.
void trigger(const base::Value& value, const std::string& label)
{
    if (!one_of(value, MOTION_TRIGGERS)) {
        fail(label + " is not a supported timing trigger");
    }
}

} // namespace

// The type picks the key set and the message prefix. For chart_data a series may hold only
// categories and values, and a bad point in the second series is reported under "chart_data
// expected[1].values". For other types name and order are accepted too.
void series_list(const base::Value& value, const std::string& type)
{
    const std::string label = type + " expected";
    // Has to run before the loop, which calls value.items() without testing the kind again.
    non_empty_list(value, label + " must be a non-empty list");
    const Fields allowed = type == "chart_data" ? Fields{"categories", "values"}
                                                : Fields{"name", "order", "categories", "values"};
    for (std::size_t i = 0; i < value.items().size(); ++i) {
        const std::string name = label + "[" + std::to_string(i) + "]";
        for (const auto& entry : fields(value.items()[i], name, allowed)) {
            const std::string& key = entry.key.as_text();
            if (key == "name") {
                optional_text(entry.value, name + ".name");
            } else if (key == "order") {
                integer(entry.value, name + ".order", 0);
            } else {
                // Only categories and values reach this branch, because fields() is given the
                // allowed keys and the two others are handled above. Points may mix strings and
                // numbers, but a null point fails.
                for (const auto& item : list(entry.value, name + "." + key)) {
                    if (!item.is_text() && !item.is_number()) {
                        fail(name + "." + key + " values must be strings or numbers");
                    }
                }
            }
        }
    }
}

// Keys are sorted into checks mostly by suffix, so a new key ending in _categories or _sha256 gets
// the matching check as soon as it is added to the allowed list.
void smartart(const base::Value& value)
{
    const Fields allowed{"data_part",        "layout_part",      "style_part",        "colors_part",
                         "data_sha256",      "layout_sha256",    "style_sha256",      "colors_sha256",
                         "layout_unique_id", "layout_categories", "style_unique_id",  "style_categories",
                         "colors_unique_id", "colors_categories", "data_texts",       "data_connection_count"};
    for (const auto& entry : fields(value, "smartart expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "smartart expected." + key;
        // The length test must come first: size() is unsigned, so size() - 11 would wrap for a
        // shorter key such as data_part and substr would throw. For layout_categories, 17
        // characters long, substr(6) gives "_categories".
        if (key == "data_texts" || (key.size() > 11 && key.substr(key.size() - 11) == "_categories")) {
            non_empty_list(entry.value, name + " must be a non-empty list");
            for (const auto& item : entry.value.items()) {
                non_empty_text(item, name);
            }
        } else if (key == "data_connection_count") {
            integer(entry.value, name, 0);
        } else if (key.size() > 7 && key.substr(key.size() - 7) == "_sha256") {
            // A null digest is accepted here, while the digest checks in animation() and
            // playback() make no exception for null.
            if (!entry.value.is_null() && !is_digest(entry.value)) {
                fail(name + " is invalid");
            }
        } else {
            // Left for this branch are the four _part and the three _unique_id keys.
            optional_text(entry.value, name);
        }
    }
}

// Each key is checked on its own and no key makes another one necessary. Apart from slide and
// event, the values are plain optional text, so kind and action are not held to a fixed set of
// words here.
void hyperlink(const base::Value& value)
{
    const Fields allowed{"event", "kind", "target", "external_uri", "slide", "action", "tooltip"};
    for (const auto& entry : fields(value, "hyperlink expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "hyperlink expected." + key;
        if (key == "slide") {
            index(entry.value, name);
        } else if (key == "event") {
            if (!one_of(entry.value, {"click", "hover"})) {
                fail(name + " must be click or hover");
            }
        } else {
            optional_text(entry.value, name);
        }
    }
}

// A key that is allowed but has no branch of its own falls through to the optional text check. A
// new numeric or digest key therefore needs a branch as well as an entry in the allowed list.
void animation(const base::Value& value)
{
    const Fields allowed{"order",          "target_name",    "category",     "effect",          "direction",
                         "trigger",        "duration_ms",    "delay_ms",     "repeat",          "text_grouping",
                         "preset_class",   "preset_id",      "preset_subtype", "target_shape_type",
                         "target_media_sha256", "group_id",  "iterate_type", "iterate_interval"};
    for (const auto& entry : fields(value, "animation expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "animation expected." + key;
        if (key == "order") {
            // Goes through index(), as order does in playback(), whereas the order of a chart
            // series goes through integer() with 0.
            index(entry.value, name);
        } else if (key == "preset_id" || key == "preset_subtype") {
            integer(entry.value, name, 0);
        } else if (key == "target_media_sha256") {
            if (!is_digest(entry.value)) {
                fail(name + " is invalid");
            }
        } else if (key == "duration_ms" || key == "delay_ms") {
            // The same timing() check serves delay_ms in playback(). The duration_ms of a
            // transition is checked differently, as a plain integer.
            timing(entry.value, name);
        } else if (key == "iterate_interval") {
            // Checked as a number rather than an integer, unlike the preset keys.
            number(entry.value, name);
        } else if (key == "repeat") {
            repeat(entry.value, name);
        } else if (key == "trigger") {
            trigger(entry.value, name);
        } else {
            optional_text(entry.value, name);
        }
    }
}

// The keys take quite different forms: options is an open mapping, sound is either text or a
// mapping, and duration is a word while duration_ms is a number.
void transition(const base::Value& value)
{
    const Fields allowed{"type", "options", "duration", "duration_ms", "sound", "advClick", "advTm", "sound_loop"};
    for (const auto& entry : fields(value, "transition expected", allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = "transition expected." + key;
        if (key == "options") {
            if (!entry.value.is_map()) {
                fail(name + " must be a mapping");
            }
            // Option names are not restricted, only their values. Null, bool, number and text
            // pass, while a nested list or mapping fails, so options stay one level deep.
            for (const auto& option : object(entry.value, name)) {
                const auto& item = option.value;
                if (!item.is_null() && !item.is_bool() && !item.is_number() && !item.is_text()) {
                    fail(name + " values must be scalar");
                }
            }
        } else if (key == "sound") {
            // Sound has a short form, a plain non-empty string, and a mapping form. The continue
            // leaves this key finished and moves on to the next one, so the mapping checks below
            // never see a string.
            if (entry.value.is_text()) {
                non_empty_text(entry.value, name);
                continue;
            }
            // A null, a list or a number also ends up here and gets the same message as an empty
            // mapping. The is_map() test comes first so that as_map() is called on mappings only.
            if (!entry.value.is_map() || entry.value.as_map().empty()) {
                fail(name + " must not be empty");
            }
            for (const auto& part : fields(entry.value, name, {"source", "media_kind", "sha256"})) {
                const std::string& field = part.key.as_text();
                if (field == "source") {
                    // A valid media_kind or sha256 simply makes its condition false and passes
                    // through the chain without a message, as the test for a bad value is part of
                    // the condition.
                    non_empty_text(part.value, name + ".source");
                } else if (field == "media_kind" && !(part.value.is_text() && part.value.as_text() == "audio")) {
                    fail(name + ".media_kind must be audio");
                } else if (field == "sha256" && !is_digest(part.value)) {
                    fail(name + ".sha256 is invalid");
                }
            }
        } else if (key == "advClick" || key == "sound_loop") {
            boolean(entry.value, name);
        } else if (key == "duration_ms") {
            integer(entry.value, name, 0);
        } else if (key == "duration") {
            if (!one_of(entry.value, {"slow", "med", "fast"})) {
                fail(name + " must be slow, med, or fast");
            }
        } else if (key == "advTm") {
            // The null-tolerant variant is used for advTm, while duration_ms above uses the strict
            // one.
            integer_or_null(entry.value, name, 0);
        } else {
            // Only type gets this far.
            optional_text(entry.value, name);
        }
    }
}

// The rule type is both the message prefix and the value that media_kind has to repeat, so one
// function can serve several media types.
void playback(const base::Value& value, const std::string& type)
{
    const std::string label = type + " expected";
    const Fields allowed{"order",        "target_name", "source",     "media_kind",  "sha256",
                         "play",         "loop",        "across_slides", "full_screen", "trim_start",
                         "trim_end",     "volume",      "muted",      "slide_count", "show_when_stopped",
                         "trigger",      "delay_ms",    "repeat",     "end_events",  "stop"};
    // These two lists steer the dispatch below. A new switch or count must be added here as well
    // as to the allowed keys, otherwise it is checked as optional text.
    const Fields flags{"loop", "across_slides", "full_screen", "muted", "show_when_stopped", "stop"};
    const Fields counts{"trim_start", "trim_end", "volume", "slide_count"};
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (key == "order") {
            index(entry.value, name);
        } else if (one_of(entry.key, flags)) {
            boolean(entry.value, name);
        } else if (key == "delay_ms") {
            timing(entry.value, name);
        } else if (key == "repeat") {
            repeat(entry.value, name);
        } else if (key == "trigger") {
            trigger(entry.value, name);
        } else if (one_of(entry.key, counts)) {
            integer_or_null(entry.value, name, 0);
        } else if (key == "sha256") {
            if (!is_digest(entry.value)) {
                fail(name + " is invalid");
            }
        } else if (key == "media_kind") {
            // With type "audio", a media_kind of "video" fails, and so does a null, since
            // is_text() guards the as_text() call.
            if (!(entry.value.is_text() && entry.value.as_text() == type)) {
                fail(name + " must equal the rule type");
            }
        } else if (key == "end_events") {
            for (const auto& event : list(entry.value, name)) {
                // Stopping two before the end leaves the eleven event names from onBegin to
                // onStopAudio. An end event of withPrevious is therefore refused, although the
                // same word is valid as a trigger.
                if (!one_of(event, Fields(MOTION_TRIGGERS.begin(), MOTION_TRIGGERS.end() - 2))) {
                    fail(name + " contains an unsupported event");
                }
            }
        } else {
            // Reached by target_name, source and play.
            optional_text(entry.value, name);
        }
    }
}

// Takes the whole label from the caller instead of building one from a type, so the messages
// follow whatever position the caller names.
void comment(const base::Value& value, const std::string& label)
{
    for (const auto& entry : fields(value, label, {"text", "author_id", "created", "index", "x", "y"})) {
        const std::string& key = entry.key.as_text();
        if (key == "x" || key == "y") {
            // Null or any integer passes. No lower bound is applied, so a negative coordinate such
            // as -10 is accepted.
            if (!entry.value.is_null() && !entry.value.is_int()) {
                fail(label + "." + key + " must be an integer");
            }
        } else {
            optional_text(entry.value, label + "." + key);
        }
    }
}

// Three settings types each see their own group of keys, and presentation_settings sees all groups
// plus its own extras. One loop checks them all, with the allowed list deciding what may appear.
void settings(const base::Value& value, const std::string& type)
{
    const Fields show{"loop", "show_narration", "use_timings", "show_range"};
    const Fields view{"last_view", "show_comments"};
    const Fields print{"print_what", "color_mode", "frame_slides"};
    // Any type that is neither show_settings nor view_settings starts with the print keys. For
    // presentation_settings this choice is replaced just below.
    Fields allowed = type == "show_settings" ? show : type == "view_settings" ? view : print;
    // Builds the union: 4 show, 2 view and 3 print keys plus 8 extras make 17.
    if (type == "presentation_settings") {
        allowed = show;
        allowed.insert(allowed.end(), view.begin(), view.end());
        allowed.insert(allowed.end(), print.begin(), print.end());
        for (const auto extra : {"slide_width", "slide_height", "slide_size_type", "notes_width", "notes_height",
                                 "custom_shows", "selected_custom_show", "show_type"}) {
            allowed.push_back(extra);
        }
    }
    const std::string label = type + " expected";
    const Fields flags{"loop", "show_narration", "use_timings", "show_comments", "frame_slides"};
    const Fields sizes{"slide_width", "slide_height", "notes_width", "notes_height"};
    for (const auto& entry : fields(value, label, allowed)) {
        const std::string& key = entry.key.as_text();
        const std::string name = label + "." + key;
        if (one_of(entry.key, flags)) {
            boolean(entry.value, name);
        } else if (key == "show_range") {
            // The size must be confirmed before items 0 and 1 are read below, which relies on
            // fail() not returning. Null is refused here, as it is not a list.
            if (!entry.value.is_list() || entry.value.items().size() != 2) {
                fail(name + " must be a two-item list");
            }
            index(entry.value.items()[0], name);
            index(entry.value.items()[1], name);
        } else if (one_of(entry.key, sizes)) {
            // The limit passed is 1 rather than the 0 used for other counts, and null is allowed.
            integer_or_null(entry.value, name, 1);
        } else if (key == "custom_shows") {
            const auto& shows = list(entry.value, name);
            for (std::size_t i = 0; i < shows.size(); ++i) {
                const std::string item = name + "[" + std::to_string(i) + "]";
                const base::Map& map = object(shows[i], item);
                allowed_keys(map, item, {"name", "slide_indices"});
                // Must run before map.at("name"), which needs the key to be present. The
                // slide_indices key is optional and is looked up with find() instead.
                required_keys(map, item, {"name"});
                non_empty_text(map.at("name"), item + ".name");
                if (const auto* indices = map.find("slide_indices")) {
                    for (const auto& slide : list(*indices, item + ".slide_indices")) {
                        index(slide, item + ".slide_indices");
                    }
                }
            }
        } else {
            // Takes last_view, print_what, color_mode, slide_size_type, selected_custom_show and
            // show_type.
            optional_text(entry.value, name);
        }
    }
}

} // namespace zedo::wps_presentation_scoring::shapes
