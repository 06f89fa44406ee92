/*
 * Turns a flat list of animation nodes into one summary map for each effect the viewer would see.
 * animation_effects groups the nodes by effect_key, logical_effect condenses each group into a
 * map, and the last step compares neighbouring maps to see whether one effect starts just as the
 * one before it ends. Groups are never empty, which the helpers rely on when they read the first
 * node.
 */
#include "wps_presentation_scoring/model/timing.h"

namespace zedo::wps_presentation_scoring {

namespace {

// The effect and direction of the animation presets the rules name.
std::pair<base::Value, base::Value> preset_effect(const base::Value& id, const base::Value& subtype)
{
    // A preset id or subtype that is not an integer becomes -1, which matches no case below, so
    // the effect or the direction comes out null.
    const std::int64_t preset = id.is_int() ? id.as_int64() : -1;
    const std::int64_t sub = subtype.is_int() ? subtype.as_int64() : -1;
    const auto direction = [&](std::initializer_list<std::pair<std::int64_t, const char*>> table) {
        for (const auto& [code, word] : table) {
            if (code == sub) {
                return base::Value(word);
            }
        }
        return base::Value();
    };
    if (preset == 2) {
        return {base::Value("fly"), direction({{8, "left"}, {2, "right"}, {4, "down"}, {1, "up"}})};
    }
    if (preset == 22) {
        return {base::Value("wipe"), direction({{4, "down"}, {1, "up"}, {2, "right"}, {8, "left"}})};
    }
    if (preset == 42) {
        return {base::Value("ascend"), base::Value("up")};
    }
    return {};
}

// Gives the field's value when the whole group agrees on it, else null: durations 500 and 500 give
// 500, while 500 and 750 give null. The null state is compared separately, so a null beside a set
// value never counts as agreement, whatever loose_equal makes of the two.
base::Value common_value(const std::vector<NodePtr>& group, std::string_view field)
{
    const base::Value& first = group.front()->value(field);
    for (const auto& animation : group) {
        if (!base::loose_equal(animation->value(field), first) ||
            animation->value(field).is_null() != first.is_null()) {
            return {};
        }
    }
    return first;
}

base::Value reported_trigger(const base::Value& event)
{
    if (event.is_text() && (event.as_text() == "begin" || event.as_text() == "onBegin")) {
        return base::Value("withPrevious");
    }
    if (event.is_text() && (event.as_text() == "end" || event.as_text() == "onEnd")) {
        return base::Value("afterPrevious");
    }
    return event;
}

base::Map logical_effect(const std::vector<NodePtr>& group, std::size_t order)
{
    const NodePtr& first = group.front();
    auto [effect, direction] = preset_effect(first->value("preset_id"), first->value("preset_subtype"));
    // A wipe keeps its direction only if the filters bear it out. Subtype 8 gives "left", so each
    // animEffect node in the group must carry "wipe(left)"; one mismatch clears the direction but
    // leaves the effect as "wipe".
    if (first->value("preset_id").is_int() && first->value("preset_id").as_int64() == 22 && direction.is_text()) {
        const std::string expected = "wipe(" + direction.as_text() + ")";
        for (const auto& animation : group) {
            const base::Value& filter = animation->value("effect");
            if (animation->value("category").as_text() == "animEffect" &&
                !(filter.is_text() && filter.as_text() == expected)) {
                direction = base::Value();
            }
        }
    }
    // The group is automatic or finite only if all its nodes are, and its offset is the latest one
    // among them, never below 0.
    bool automatic = true;
    bool finite = true;
    std::int64_t offset = 0;
    for (const auto& animation : group) {
        automatic = automatic && animation->value("start_automatic").as_bool();
        finite = finite && animation->value("start_local_finite").as_bool();
        offset = std::max(offset, animation->value("start_offset").as_int64());
    }
    base::Map map;
    map.set("order", base::Value(static_cast<std::int64_t>(order)));
    map.set("target_name", first->value("target_name"));
    map.set("effect", effect);
    map.set("direction", direction);
    map.set("duration_ms", common_value(group, "duration_ms"));
    map.set("paragraph_range", common_value(group, "paragraph_range"));
    map.set("trigger", reported_trigger(first->value("effect_start_event")));
    map.set("automatic", automatic);
    map.set("start_offset_ms", base::Value(offset));
    map.set("start_is_finite", finite);
    map.set("follows_previous", false);
    return map;
}

} // namespace

base::Value animation_effects(const std::vector<NodePtr>& animations)
{
    // The map iterates by ascending key, so this vector keeps the order in which keys first
    // appear. Nodes of one effect need not be adjacent in the input.
    std::vector<std::int64_t> keys;
    std::map<std::int64_t, std::vector<NodePtr>> groups;
    for (const auto& animation : animations) {
        const std::int64_t key = animation->value("effect_key").as_int64();
        if (groups.find(key) == groups.end()) {
            keys.push_back(key);
        }
        groups[key].push_back(animation);
    }
    base::Value effects = base::Value::list();
    const base::Map* previous = nullptr;
    for (const auto key : keys) {
        base::Map effect = logical_effect(groups[key], effects.size() + 1);
        if (previous != nullptr) {
            // The entries can be dereferenced unchecked because logical_effect sets these keys on
            // every map. With a previous offset of 0 and duration of 500, an effect at 500 follows
            // it and one at 700 does not; a null duration also gives false.
            const base::Value& duration = *previous->find("duration_ms");
            const bool finite = previous->find("start_is_finite")->as_bool() && effect.find("start_is_finite")->as_bool();
            effect.set("follows_previous",
                       finite && duration.is_int() &&
                           effect.find("start_offset_ms")->as_int64() ==
                               previous->find("start_offset_ms")->as_int64() + duration.as_int64());
        }
        effects.append(base::Value(std::move(effect)));
        // The pointer leads into the list, so it is set again after each append and read only
        // before the next one, which may move the elements.
        previous = &effects.items().back().as_map();
    }
    return effects;
}

} // namespace zedo::wps_presentation_scoring
