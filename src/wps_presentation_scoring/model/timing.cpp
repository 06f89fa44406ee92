/*
 * Works out at which offset an animation time node starts and whether it gets there without a
 * click. The constructor indexes the cTn elements by id; effective_start then resolves the parent
 * node first and weighs each start condition through condition_choice, which may resolve another
 * node in turn. The path lists the nodes in progress and stops cycles, while the duration cache
 * and the resolution count last as long as the resolver. Index and cache hold raw pointers, so the
 * timing tree must outlive it.
 */
#include "wps_presentation_scoring/model/timing.h"

#include <algorithm>

#include "wps_presentation_scoring/model/xml_access.h"

namespace zedo::wps_presentation_scoring {

using xml::Ns;

namespace {

// A null event is not text and gives false, which keeps conditions without an event out of the
// dependency branch of condition_choice.
bool is_begin(const base::Value& event)
{
    return event.is_text() && (event.as_text() == "begin" || event.as_text() == "onBegin");
}

bool is_end(const base::Value& event)
{
    return event.is_text() && (event.as_text() == "end" || event.as_text() == "onEnd");
}

bool is_automatic_event(const base::Value& event)
{
    return event.is_null() || event.as_text() == "withPrevious" || event.as_text() == "afterPrevious";
}

// The duration of a dependency: its own whole `dur`; without any `dur`, the largest whole `dur` in its subtree
// (0 when none); nothing when its `dur` is not a whole number.
std::optional<std::int64_t> dependency_duration(const XmlElement& node)
{
    if (const auto own = node.attribute("dur")) {
        return xml::parse_whole(*own);
    }
    std::int64_t largest = 0;
    // Takes the largest value, not a sum, and ignores delays: inner durations of 500 and 800 give
    // 800.
    node.walk([&](const XmlElement& item) {
        if (xml::is(item, Ns::p, "cTn")) {
            if (const auto value = xml::parse_whole(item.attribute("dur").value_or(""))) {
                largest = std::max(largest, *value);
            }
        }
    });
    return largest;
}

// A null condition or one without tgtEl also passes; a target other than the slide, such as a
// shape, does not.
bool targets_slide_or_nothing(const XmlElement* condition)
{
    const XmlElement* target = xml::child(condition, Ns::p, "tgtEl");
    return target == nullptr || xml::child(target, Ns::p, "sldTgt") != nullptr;
}

} // namespace

base::Value node_type_event(const XmlElement* node)
{
    const auto type = xml::attr(node, "nodeType");
    if (type == "clickEffect") {
        return base::Value("onClick");
    }
    if (type == "withEffect") {
        return base::Value("withPrevious");
    }
    if (type == "afterEffect") {
        return base::Value("afterPrevious");
    }
    return {};
}

TimingResolver::TimingResolver(const XmlElement* timing)
{
    if (timing != nullptr) {
        timing->walk([&](const XmlElement& item) {
            if (xml::is(item, Ns::p, "cTn")) {
                if (const auto id = item.attribute("id")) {
                    // If an id occurs twice, the node walked last wins.
                    m_nodes.insert_or_assign(std::string(*id), &item);
                }
            }
        });
    }
}

std::optional<std::int64_t> TimingResolver::duration_of(const XmlElement& node) const
{
    // The subtree walk is done once per node, however many conditions wait for its end.
    const auto cached = m_durations.find(&node);
    // A stored empty result is a hit too, so an unusable duration is not worked out again.
    if (cached != m_durations.end()) {
        return cached->second;
    }
    return m_durations[&node] = dependency_duration(node);
}

Start TimingResolver::effective_start(const XmlElement* node) const
{
    std::vector<const XmlElement*> path;
    return resolve(node, path);
}

Start TimingResolver::resolve(const XmlElement* node, std::vector<const XmlElement*>& path) const
{
    // Ends the climb through the parents. A dependency whose id is not in the index also arrives
    // here as null and so starts automatically at 0.
    if (node == nullptr) {
        return StartRecord{true, 0, true, {}};
    }
    // The count rises only when the first two tests pass, and it is not reset between calls to
    // effective_start. Returning before the push keeps the path balanced.
    if (std::find(path.begin(), path.end(), node) != path.end() || path.size() >= MAX_TIMING_PATH ||
        ++m_resolutions > MAX_TIMING_RESOLUTIONS) {
        return std::nullopt;
    }
    path.push_back(node);
    const Start parent = resolve(xml::ancestor(node, Ns::p, "cTn"), path);
    Start best;
    if (parent) {
        std::vector<const XmlElement*> conditions = xml::children(xml::child(node, Ns::p, "stCondLst"), Ns::p, "cond");
        if (conditions.empty()) {
            // The null entry stands for a node without conditions, which then starts at its
            // parent's offset with the event of its node type.
            conditions.push_back(nullptr);
        }
        bool best_automatic = false;
        for (const auto* condition : conditions) {
            const auto choice = condition_choice(node, condition, *parent, path);
            // The earliest automatic choice wins; without one, the earliest of all. Ties keep the earlier.
            if (choice && (!best || (choice->automatic && !best_automatic) ||
                           (choice->automatic == best_automatic && choice->offset < best->offset))) {
                best = choice;
                best_automatic = choice->automatic;
            }
        }
        if (!best) {
            // Reached when each condition had an unusable delay; local_finite false records that.
            best = StartRecord{false, parent->offset, false, node_type_event(node)};
        }
    }
    path.pop_back();
    return best;
}

std::optional<StartRecord> TimingResolver::condition_choice(const XmlElement* node, const XmlElement* condition,
                                                            const StartRecord& parent,
                                                            std::vector<const XmlElement*>& path) const
{
    const auto evt = xml::attr(condition, "evt");
    const bool timed = condition != nullptr && !evt;
    base::Value event = evt ? base::Value(*evt) : node_type_event(node);
    // Without evt the condition waits for time alone. A click needed further up still counts
    // through parent.automatic.
    if (timed && event.is_text() && event.as_text() == "onClick") {
        event = base::Value("withPrevious");
    }
    std::int64_t delay = 0;
    if (const auto written = xml::attr(condition, "delay")) {
        const auto number = xml::parse_whole(*written);
        // A delay such as "indefinite" or a negative one discards this condition only; a missing
        // delay stays 0.
        if (!number || *number < 0) {
            return std::nullopt;
        }
        delay = *number;
    }
    std::int64_t offset = parent.offset;
    bool automatic = timed || is_automatic_event(event);
    if (is_begin(event) || is_end(event)) {
        if (const XmlElement* reference = xml::child(condition, Ns::p, "tn")) {
            const auto id = reference->attribute("val");
            const auto found = id ? m_nodes.find(*id) : m_nodes.end();
            const XmlElement* dependency = found == m_nodes.end() ? nullptr : found->second;
            const Start start = resolve(dependency, path);
            // An unresolved dependency makes the choice non-automatic and leaves the parent's
            // offset, but does not discard it.
            automatic = start && start->automatic;
            if (start) {
                offset = std::max(offset, start->offset);
            }
            if (is_end(event)) {
                const auto duration = dependency ? duration_of(*dependency) : std::nullopt;
                if (!duration) {
                    automatic = false;
                } else if (start) {
                    // With the parent at 200, the dependency at 1000 lasting 500 and a delay of
                    // 250, the offset is 1500 and the result 1750.
                    offset = std::max(parent.offset, start->offset + *duration);
                }
            }
        } else {
            automatic = is_begin(event) && targets_slide_or_nothing(condition);
        }
    }
    // One non-automatic ancestor is enough to make everything beneath it non-automatic.
    return StartRecord{parent.automatic && automatic, offset + delay, true, event};
}

} // namespace zedo::wps_presentation_scoring
