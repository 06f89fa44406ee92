/*
 * Builds a "TransitionModel" node from the XML root of a slide-like part. The transition element
 * is located first, either directly under the root or inside markup-compatibility alternatives;
 * then its effect, sound, speed and advance settings are copied into the node. When there is no
 * transition, or one that changes nothing, the caller gets a node on which `present` was not set
 * here, so that key separates the two outcomes.
 */
#include "base/text.h"
#include "wps_presentation_scoring/model/timing.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

// An empty URI passes because unprefixed attributes belong to no namespace. Strict spellings pass
// too, through the namespace sets.
bool allowed_namespace(std::string_view uri)
{
    return uri.empty() || uri == NS_PRESENTATION || uri == NS_DRAWING || uri == NS_RELATIONSHIPS ||
           presentation_namespaces().count(uri) != 0 || drawing_namespaces().count(uri) != 0 ||
           relationship_namespaces().count(uri) != 0 || markup_compatibility_namespaces().count(uri) != 0 ||
           supported_presentation_extension_namespaces().count(uri) != 0;
}

std::string_view uri_of(std::string_view name)
{
    if (name.empty() || name[0] != '{') {
        return {};
    }
    // Names have the form "{uri}local": for "{u}dur" the brace closes at index 2, so substr(1, 1)
    // yields "u". The view points into `name` and lives no longer than it.
    const std::size_t close = name.find('}');
    return close == std::string_view::npos ? std::string_view() : name.substr(1, close - 1);
}

std::string_view local_of(std::string_view name)
{
    const std::size_t close = name.find('}');
    return close == std::string_view::npos ? name : name.substr(close + 1);
}

// A choice is taken only when every prefix it requires is a known presentation extension and nothing inside
// it belongs to a namespace this reader does not understand.
bool choice_supported(const XmlElement& choice)
{
    const auto requires_attribute = choice.attribute("Requires");
    const auto prefixes = base::split_whitespace(requires_attribute.value_or(""));
    // A choice that names no requirement is refused, not taken as unconditional.
    if (prefixes.empty()) {
        return false;
    }
    // Requires lists prefixes, not URIs, and a document may bind a prefix to whatever URI it
    // likes, so each one is resolved in the scope of this element before it is compared.
    const auto scope = choice.namespaces_in_scope();
    for (const auto& name : prefixes) {
        const auto found = scope.find(name);
        if (found == scope.end() || supported_presentation_extension_namespaces().count(found->second) == 0) {
            return false;
        }
    }
    bool clean = true;
    // The callback cannot end the walk, so the verdict is accumulated: once `clean` is false, the
    // `&&` keeps it false for the remaining elements and attributes.
    choice.walk([&](const XmlElement& element) {
        clean = clean && allowed_namespace(element.namespace_uri());
        for (const auto& attribute : element.attributes()) {
            clean = clean && allowed_namespace(uri_of(attribute.name));
        }
    });
    return clean;
}

const XmlElement* find_transition(const XmlElement& root)
{
    // A direct child wins over any AlternateContent, wherever the two stand among the children.
    if (const XmlElement* direct = xml::child(&root, Ns::p, "transition")) {
        return direct;
    }
    for (const auto* alternate : xml::children(&root, Ns::mc, "AlternateContent")) {
        // The first supported choice is final for its block. If it holds no transition, the search
        // moves to the next AlternateContent and does not try this block's Fallback.
        const XmlElement* selected = nullptr;
        for (const auto* choice : xml::children(alternate, Ns::mc, "Choice")) {
            if (choice_supported(*choice)) {
                selected = choice;
                break;
            }
        }
        if (selected == nullptr) {
            selected = xml::child(alternate, Ns::mc, "Fallback");
        }
        // `selected` may still be null when the block has no Fallback; child() then returns null
        // and the loop goes on.
        if (const XmlElement* transition = xml::child(selected, Ns::p, "transition")) {
            return transition;
        }
    }
    return nullptr;
}

// Takes the first child in a known namespace, other than sndAc and extLst, as the effect: its
// local name becomes `effect` and its attributes become `effect_options`. Without such a child
// neither key is set, and read_transition relies on that.
void read_effect(ModelNode& model, const XmlElement& transition)
{
    for (const auto* item : transition.children()) {
        const std::string_view uri = item->namespace_uri();
        const bool known = uri == NS_PRESENTATION || supported_presentation_extension_namespaces().count(uri) != 0;
        if (!known || item->local_name() == "sndAc" || item->local_name() == "extLst") {
            continue;
        }
        base::Map options;
        for (const auto& attribute : item->attributes()) {
            options.set(base::Value(local_of(attribute.name)), base::Value(attribute.value));
        }
        // Wipe alone gets a direction filled in when the attribute is absent; other effects keep
        // just the attributes that were written.
        if (item->local_name() == "wipe" && !options.contains("dir")) {
            options.set("dir", "l");
        }
        model.set("effect", std::string(item->local_name()));
        model.set("effect_options", base::Value(std::move(options)));
        return;
    }
}

} // namespace

NodePtr read_transition(const XmlElement& root, const SoundResolver& sound)
{
    NodePtr model = make_node("TransitionModel");
    const XmlElement* transition = find_transition(root);
    if (transition == nullptr) {
        return model;
    }
    // Must run before the test below, which looks for `effect` in the model.
    read_effect(*model, *transition);
    // An element without an effect, a sound or an automatic advance, that keeps advancing on a click, sets
    // nothing a slide show could show: some programs write it on every untouched slide.
    if (model->value("effect").is_null() && xml::descendant(transition, Ns::p, "snd") == nullptr &&
        xml::whole(transition, "advTm").is_null() && xml::read_bool(transition, "advClick", true)) {
        return make_node("TransitionModel");
    }
    // The resolver is tested before use, so a caller may pass an unset one; `sound` is then left
    // alone.
    if (const XmlElement* snd = xml::descendant(transition, Ns::p, "snd"); snd != nullptr && sound) {
        if (const auto id = xml::relationship_id(snd)) {
            model->set("sound", sound(*id));
        }
    }
    // Null when there is no stSnd or it has no loop attribute, which keeps "not stated" apart from
    // false.
    model->set("sound_loop", xml::optional_bool(xml::descendant(transition, Ns::p, "stSnd"), "loop"));
    model->set("duration", xml::text_attr(transition, "spd"));
    // Matched by local name so that a duration written in an extension namespace is found whatever
    // its prefix. The first match wins. "2000" is stored as the number 2000, while text that is
    // not a whole number is stored unchanged.
    for (const auto& attribute : transition->attributes()) {
        if (local_of(attribute.name) == "dur") {
            const auto number = xml::parse_whole(attribute.value);
            model->set("duration_ms", number ? base::Value(*number) : base::Value(attribute.value));
            break;
        }
    }
    model->set("advance_on_click", xml::read_bool(transition, "advClick", true));
    // Unlike duration_ms, text that does not parse gives null here, the same as an absent
    // attribute.
    model->set("advance_after_ms", xml::whole(transition, "advTm"));
    model->set("present", true);
    return model;
}

} // namespace zedo::wps_presentation_scoring
