// Evaluators of hyperlinks.

#include "wps_presentation_scoring/rules/content.h"

namespace zedo::wps_presentation_scoring {

using namespace content;

namespace {

// A link that passed the filters, with the event name derived from its source: "click" for
// hlinkClick, "hover" for hlinkHover. The event is kept here because `link_projection` reports it
// without reading the source again.
struct Candidate {
    NodePtr link;
    std::string event;
};

// The links of one shape that pass the anchor and event filters, or the first invalid value met.
std::optional<base::Value> collect_links(const RuleContext& c, const Field& shape, std::vector<Candidate>& found,
                                         bool by_target)
{
    // Each early return hands back an issue that the caller compares as the actual value. Links
    // already put into `found` stay there, so `found` must not be used after an issue.
    if (!is_node(shape, "ShapeModel")) {
        return invalid_issue(shape, "shape");
    }
    const Field& links = shape.node()->get("hyperlinks");
    if (!is_sequence(links)) {
        return invalid_issue(links, "shape.hyperlinks");
    }
    const base::Value* text = c.select("text");
    // Null when the selector has no such key; it is read only under `by_target`, which `hyperlink`
    // sets after seeing the key.
    const base::Value* target = c.select("relationship_target");
    const base::Value* event = c.select("event");
    for (const auto& item : items_of(links)) {
        if (!is_node(item, "HyperlinkModel")) {
            return invalid_issue(item, "shape.hyperlinks");
        }
        const ModelNode& link = *item.node();
        const base::Value& anchor = link.value("anchor_text");
        // The value checks come before the filters, so a malformed link stops the search even if
        // the selector would have passed it over. A null anchor is allowed.
        if (!anchor.is_null() && !anchor.is_text()) {
            return invalid_issue(link.get("anchor_text"), "hyperlink.anchor_text");
        }
        const base::Value& source = link.value("source");
        if (!text_is(source, "hlinkClick") && !text_is(source, "hlinkHover")) {
            return invalid_issue(link.get("source"), "hyperlink.source");
        }
        const std::string derived = text_is(source, "hlinkClick") ? "click" : "hover";
        // Either field may match: a link is dropped only when both its target and its target part
        // differ from the wanted text.
        if (by_target && !text_is(link.value("target"), target->as_text()) &&
            !text_is(link.value("target_part"), target->as_text())) {
            continue;
        }
        // A case-sensitive substring test: "more" finds the anchor "Read more here" but not
        // "More". A link without anchor text never passes once a text is asked for. Under
        // `by_target` the text filter is not applied at all.
        if (!by_target && text != nullptr &&
            !(anchor.is_text() && anchor.as_text().find(text->as_text()) != std::string::npos)) {
            continue;
        }
        // The event filter works in both modes; without it clicks and hovers are both kept.
        if (event == nullptr || event->as_text() == derived) {
            found.push_back({item.node(), derived});
        }
    }
    return std::nullopt;
}

// Builds the actual map from the expected keys alone, so properties the rule does not mention
// cannot affect the comparison. Three keys are computed here; all others are read as link
// attributes of the same name.
base::Value link_projection(const Candidate& candidate, const base::Value& expected)
{
    const ModelNode& link = *candidate.link;
    base::Map actual;
    for (const auto& entry : expected.as_map()) {
        const std::string& key = entry.key.as_text();
        if (key == "event") {
            actual.set(entry.key, candidate.event);
        } else if (key == "slide") {
            actual.set(entry.key, canonical(link.get("target_slide")));
        } else if (key == "external_uri") {
            // Only a link of kind "hyperlink" without a target slide counts as external; otherwise
            // the value is null, so a rule can expect null to demand a link that is not external.
            const bool external = link.value("target_slide").is_null() && text_is(link.value("kind"), "hyperlink");
            actual.set(entry.key, external ? canonical(link.get("target")) : base::Value());
        } else {
            actual.set(entry.key, attribute(link, key, "hyperlink." + key));
        }
    }
    return base::Value(std::move(actual));
}

// Finds exactly one link and compares its projection. A `relationship_target` selector searches
// all shapes of the container; any other selector first settles on one shape and filters the links
// of that shape by text and event.
RuleResult hyperlink(const RuleContext& c)
{
    std::vector<Candidate> found;
    if (c.selector.contains("relationship_target")) {
        auto [container, label] = selected_container(c);
        if (!container) {
            return c.missing("selected hyperlink target does not exist");
        }
        for (const auto& shape : items_of(container->get("shapes"))) {
            if (auto issue = collect_links(c, shape, found, true)) {
                return c.compare(*issue);
            }
        }
    } else {
        Target target = content_target(c);
        if (!target.container) {
            return c.missing("selected hyperlink target does not exist");
        }
        if (auto failed = unselected(c, target.container, target.shape, "hyperlink shape")) {
            return *failed;
        }
        if (auto issue = collect_links(c, target.shape, found, false)) {
            return c.compare(*issue);
        }
    }
    // No link is preferred over another. If one target is linked by both click and hover, the
    // selector is ambiguous until an `event` leaves a single link.
    if (found.size() > 1) {
        return c.missing("ambiguous: hyperlink selector");
    }
    if (found.empty()) {
        return c.missing("selected hyperlink does not exist");
    }
    return c.compare(link_projection(found.front(), c.expected()));
}

// Lists all links of the slide, shape by shape and in each shape's own order, without filtering or
// removing repeats.
RuleResult hyperlink_set(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide) {
        return c.missing("selected slide does not exist");
    }
    base::Value actual = base::Value::list();
    for (const auto& shape : slide->get("shapes").items()) {
        for (const auto& link : items_of(shape.node()->get("hyperlinks"))) {
            base::Map item;
            // An entry that is no node puts the issue under both keys, so it still takes its place
            // in the list and the links after it keep their positions.
            item.set("anchor_text", is_node(link) ? link.node()->value("anchor_text") : invalid_issue(link, "hyperlink"));
            item.set("slide", is_node(link) ? link.node()->value("target_slide") : invalid_issue(link, "hyperlink"));
            actual.append(base::Value(std::move(item)));
        }
    }
    return c.compare(actual);
}

} // namespace

EvaluatorTable content_hyperlink_evaluators()
{
    return {{"hyperlink", hyperlink}, {"hyperlink_set", hyperlink_set}};
}

} // namespace zedo::wps_presentation_scoring
