/*
 * Turns a part's timing tree into flat lists of animation and media playback nodes.
 * read_animations walks the tree once with a single TimingResolver and makes one node per
 * behaviour element, joining values from the behaviour, its own time node and the effect time node
 * around it. read_media_playbacks walks the same tree for video and audio elements and starts from
 * the playback already read for the target shape. Both number their results from 1 in walk order
 * and find targets through the id-to-name map, so a part's shapes must be read before its timing.
 */
#include <set>

#include "wps_presentation_scoring/model/timing.h"
#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

// The transparent comparator std::less<> lets is_behaviour look up a local name without building a
// std::string for each element of the walk.
const std::set<std::string, std::less<>>& behaviour_names()
{
    static const std::set<std::string, std::less<>> names{"anim",      "animClr", "animEffect", "animMotion",
                                                           "animRot",   "animScale", "cmd",      "set"};
    return names;
}

bool is_behaviour(const XmlElement& element)
{
    return element.namespace_uri() == NS_PRESENTATION && behaviour_names().count(element.local_name()) != 0;
}

// The result is null both when the target has no spid and when no named shape carries that id, so
// callers cannot tell the two cases apart.
base::Value target_name(const XmlElement* target, const ShapeNames& names)
{
    const auto id = xml::attr(target, "spid");
    const auto found = id ? names.find(*id) : names.end();
    return found == names.end() ? base::Value() : base::Value(found->second);
}

// The time-node start of one node: the first condition's event (else the node-type default) and delay.
std::pair<base::Value, base::Value> node_start(const XmlElement* node)
{
    // A behaviour that sits in no effect node has no time node to read, so event and delay both
    // stay null.
    if (node == nullptr) {
        return {};
    }
    const XmlElement* condition = xml::child(xml::child(node, Ns::p, "stCondLst"), Ns::p, "cond");
    base::Value event = xml::text_attr(condition, "evt");
    // Only the event has a fallback; the delay is whatever the condition itself holds.
    if (event.is_null()) {
        event = node_type_event(node);
    }
    return {event, xml::time_value(condition, "delay")};
}

// Tries filter, path and by in that order, then a nested strVal, then the element's own name. An
// animEffect with the filter "fade" gives "fade", a set whose strVal holds "visible" gives
// "visible", and an animScale with none of these gives "animScale".
base::Value behaviour_effect(const XmlElement& behaviour)
{
    for (const char* name : {"filter", "path", "by"}) {
        if (const auto value = behaviour.attribute(name); value && !value->empty()) {
            return base::Value(*value);
        }
    }
    // Once a strVal is present its val is final, even when that attribute is missing; the element
    // name is not tried after it.
    if (const XmlElement* text = xml::descendant(&behaviour, Ns::p, "strVal")) {
        return xml::text_attr(text, "val");
    }
    return base::Value(behaviour.local_name());
}

base::Value iterate_interval(const XmlElement* iterate)
{
    // The percentage counts thousandths of a percent, so a val of 10000 becomes 0.1. The result is
    // a fraction here but a time for tmAbs, and the stored value does not say which one it is.
    if (const XmlElement* percent = xml::child(iterate, Ns::p, "tmPct")) {
        return xml::divided(percent, "val", 100000.0);
    }
    if (const XmlElement* absolute = xml::child(iterate, Ns::p, "tmAbs")) {
        return xml::time_value(absolute, "val");
    }
    return {};
}

void set_grouping(ModelNode& animation, const TimingResolver& resolver, const XmlElement* effect_node,
                  const XmlElement* behaviour_node, const base::Value& trigger)
{
    // Effect and behaviour are resolved separately because both results are stored and the finite
    // flag below depends on the two together.
    const Start effect_start = resolver.effective_start(effect_node);
    animation.set("effect_start_event", effect_start ? effect_start->event : trigger);
    Start start = resolver.effective_start(behaviour_node != nullptr ? behaviour_node : effect_node);
    // When the resolver finds no start, the record falls back to not automatic, offset 0, not
    // finite and the plain trigger. This also guarantees that start holds a value for the
    // dereferences that follow.
    if (!start) {
        start = StartRecord{false, 0, false, trigger};
    }
    // The start counts as locally finite only if the effect's start is too. A finite behaviour
    // inside an effect whose start cannot be resolved is therefore stored as false.
    start->local_finite = start->local_finite && effect_start && effect_start->local_finite;
    animation.set("start_automatic", start->automatic);
    animation.set("start_offset", base::Value(start->offset));
    animation.set("start_local_finite", start->local_finite);
    animation.set("start_event", start->event);
}

NodePtr read_behaviour(const XmlElement& behaviour, const TimingResolver& resolver, const ShapeNames& names,
                       std::map<const XmlElement*, std::int64_t>& keys)
{
    NodePtr animation = make_node("AnimationModel");
    const XmlElement* common = xml::descendant(&behaviour, Ns::p, "cBhvr");
    const XmlElement* behaviour_node = xml::descendant(common, Ns::p, "cTn");
    const XmlElement* target = xml::descendant(common, Ns::p, "spTgt");
    // Two time nodes are in play: this one encloses the behaviour and supplies trigger, delay,
    // preset and group, while behaviour_node lies inside cBhvr and supplies the duration. Swapping
    // them would report the effect's values as the behaviour's.
    const XmlElement* effect_node = xml::ancestor(&behaviour, Ns::p, "cTn");
    animation->set("target_name", target_name(target, names));
    animation->set("category", std::string(behaviour.local_name()));
    animation->set("effect", behaviour_effect(behaviour));
    const auto [trigger, delay] = node_start(effect_node);
    animation->set("trigger", trigger);
    animation->set("delay_ms", delay);
    animation->set("duration_ms", xml::time_value(behaviour_node, "dur"));
    // The behaviour's own repeat count wins; the effect's count is used only when the behaviour
    // has none.
    base::Value repeat = xml::text_attr(behaviour_node, "repeatCount");
    animation->set("repeat", repeat.is_null() ? xml::text_attr(effect_node, "repeatCount") : repeat);
    animation->set("direction", xml::text_attr(&behaviour, "dir"));
    animation->set("text_grouping", xml::text_attr(&behaviour, "grpId"));
    animation->set("preset_class", xml::text_attr(effect_node, "presetClass"));
    animation->set("preset_id", xml::whole(effect_node, "presetID"));
    animation->set("preset_subtype", xml::whole(effect_node, "presetSubtype"));
    animation->set("group_id", xml::text_attr(effect_node, "grpId"));
    const XmlElement* iterate = xml::child(effect_node, Ns::p, "iterate");
    animation->set("iterate_type", xml::text_attr(iterate, "type"));
    animation->set("iterate_interval", iterate_interval(iterate));
    // Behaviours without an effect node share one key.
    const auto key = keys.emplace(effect_node, static_cast<std::int64_t>(keys.size())).first->second;
    animation->set("effect_key", base::Value(key));
    // Stays null when the target is not limited to paragraphs; otherwise it is a pair, such as [0,
    // 2] for st 0 and end 2.
    base::Value range;
    if (const XmlElement* paragraphs = xml::descendant(target, Ns::p, "pRg")) {
        range = base::Value::list({xml::whole(paragraphs, "st"), xml::whole(paragraphs, "end")});
    }
    animation->set("paragraph_range", range);
    set_grouping(*animation, resolver, effect_node, behaviour_node, trigger);
    return animation;
}

} // namespace

std::vector<NodePtr> read_animations(const XmlElement& root, const ShapeNames& names)
{
    std::vector<NodePtr> animations;
    const XmlElement* timing = xml::child(&root, Ns::p, "timing");
    if (timing == nullptr) {
        return animations;
    }
    const TimingResolver resolver(timing);
    // The key map lives for one call, so effect keys identify an effect only within one part.
    std::map<const XmlElement*, std::int64_t> keys;
    timing->walk([&](const XmlElement& element) {
        if (&element != timing && is_behaviour(element)) {
            NodePtr animation = read_behaviour(element, resolver, names, keys);
            animation->set("order", base::Value(static_cast<std::int64_t>(animations.size() + 1)));
            animations.push_back(std::move(animation));
        }
    });
    return animations;
}

std::vector<NodePtr> read_media_playbacks(const XmlElement& root, const ShapeNames& names,
                                          const std::vector<NodePtr>& shapes)
{
    std::vector<NodePtr> playbacks;
    const XmlElement* timing = xml::child(&root, Ns::p, "timing");
    if (timing == nullptr) {
        return playbacks;
    }
    // Playbacks are found by shape name, not id. If two shapes share a name the later one wins,
    // and a shape without a playback leaves a null entry.
    std::map<std::string, NodePtr> own;
    for (const auto& shape : shapes) {
        if (shape->value("name").is_text()) {
            own[shape->value("name").as_text()] = shape->get("playback").node();
        }
    }
    timing->walk([&](const XmlElement& element) {
        const bool video = xml::is(element, Ns::p, "video");
        const XmlElement* media = xml::child(&element, Ns::p, "cMediaNode");
        if ((!video && !xml::is(element, Ns::p, "audio")) || media == nullptr) {
            return;
        }
        const XmlElement* node = xml::child(media, Ns::p, "cTn");
        const base::Value name = target_name(xml::descendant(media, Ns::p, "spTgt"), names);
        const auto found = name.is_text() ? own.find(name.as_text()) : own.end();
        // The shape's playback is copied so that the fields set below land on a separate node,
        // even when several media nodes target the same shape. A missing or null entry starts from
        // a fresh node.
        NodePtr playback = found != own.end() && found->second ? std::make_shared<ModelNode>(*found->second)
                                                               : make_node("PlaybackModel");
        playback->set("order", base::Value(static_cast<std::int64_t>(playbacks.size() + 1)));
        playback->set("target_name", name);
        playback->set("kind", video ? "video" : "audio");
        if (video) {
            playback->set("full_screen", xml::optional_bool(&element, "fullScrn"));
        }
        playback->set("slide_count", xml::whole(media, "numSld"));
        playback->set("show_when_stopped", xml::optional_bool(media, "showWhenStopped"));
        const auto [trigger, delay] = node_start(node);
        playback->set("trigger", trigger);
        playback->set("delay_ms", delay);
        playback->set("repeat", xml::text_attr(node, "repeatCount"));
        // Collects the event of each end condition that names one; conditions without evt are
        // skipped, so the list may be empty.
        base::Value events = base::Value::list();
        for (const auto* condition : xml::children(xml::child(node, Ns::p, "endCondLst"), Ns::p, "cond")) {
            if (const auto event = condition->attribute("evt")) {
                events.append(base::Value(*event));
            }
        }
        playback->set("end_events", events);
        playbacks.push_back(std::move(playback));
    });
    return playbacks;
}

} // namespace zedo::wps_presentation_scoring
