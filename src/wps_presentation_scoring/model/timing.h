#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wps_presentation_scoring/model/drawing.h"

namespace zedo::wps_presentation_scoring {

/// When a time node starts: reached without a click or not, at which offset (ms after the slide's timeline
/// start), whether every condition on the way had a usable delay, and the deciding start event.
struct StartRecord {
    bool automatic = false;
    std::int64_t offset = 0;
    bool local_finite = false;
    base::Value event;
};
/// No value: the start is infeasible (a dependency cycle, or a dependency that cannot start).
using Start = std::optional<StartRecord>;

/// Node resolutions one timing tree may spend in total. Dependencies are followed afresh along every path, so
/// a hostile tree (every node waiting on two later ones) would otherwise take exponential time; real timing
/// trees use a few hundred.
inline constexpr std::size_t MAX_TIMING_RESOLUTIONS = 200000;
/// Deepest chain of nodes being resolved at once, which bounds the recursion.
inline constexpr std::size_t MAX_TIMING_PATH = 256;

/// Resolves the start of the time nodes of one timing tree, indexing its `cTn` elements by id. Once the tree
/// has used MAX_TIMING_RESOLUTIONS, or a chain passes MAX_TIMING_PATH, further starts are infeasible.
class TimingResolver {
public:
    explicit TimingResolver(const XmlElement* timing);
    /// The effective start of a time node (null node: the timeline itself).
    Start effective_start(const XmlElement* node) const;

private:
    std::optional<std::int64_t> duration_of(const XmlElement& node) const;
    Start resolve(const XmlElement* node, std::vector<const XmlElement*>& path) const;
    std::optional<StartRecord> condition_choice(const XmlElement* node, const XmlElement* condition,
                                                const StartRecord& parent, std::vector<const XmlElement*>& path) const;
    std::map<std::string, const XmlElement*, std::less<>> m_nodes;
    mutable std::map<const XmlElement*, std::optional<std::int64_t>> m_durations;
    mutable std::size_t m_resolutions = 0;
};

/// The default start event of a node type: clickEffect onClick, withEffect withPrevious, afterEffect
/// afterPrevious; null otherwise.
base::Value node_type_event(const XmlElement* node);

/// Shape names by non-visual id, for turning animation targets into names.
using ShapeNames = std::map<std::string, std::string, std::less<>>;

/// One AnimationModel per behaviour of the part's timing tree, in document order; each also carries the
/// grouping data read by animation_effects().
std::vector<NodePtr> read_animations(const XmlElement& root, const ShapeNames& names);
/// The logical effects of a slide's behaviours (fly in from the left, after the previous one ...).
base::Value animation_effects(const std::vector<NodePtr>& animations);
/// The media playbacks of a slide's timing tree, each starting from its target shape's own playback.
std::vector<NodePtr> read_media_playbacks(const XmlElement& root, const ShapeNames& names,
                                          const std::vector<NodePtr>& shapes);

/// Resolves a relationship id of the slide to discovered media of kind audio or media; null when none.
using SoundResolver = std::function<NodePtr(const std::string& relationship_id)>;
/// The slide transition, including one written only inside a supported markup-compatibility choice.
NodePtr read_transition(const XmlElement& root, const SoundResolver& sound);

} // namespace zedo::wps_presentation_scoring
