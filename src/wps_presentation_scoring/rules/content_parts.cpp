// Evaluators of pictures, placeholder resets, tables, charts, SmartArt and hyperlinks.

#include <algorithm>

#include "wps_presentation_scoring/rules/content.h"

namespace zedo::wps_presentation_scoring {

// Declared by hand, so the signature must match the definition. It must stay outside the unnamed
// namespace, where it would declare a different, file-local function.
EvaluatorTable content_text_evaluators();

using namespace content;

namespace {

bool is_picture(const ModelNode& shape) { return text_is(shape.value("kind"), "pic"); }

// Compares with the digest under the rule's `expected_sha256`, which must be present, and passes
// it explicitly to each outcome. A selection that fails ends incomplete; a shape that is no
// picture, or media that is absent or no image, ends as a comparison with an issue value.
RuleResult picture_media(const RuleContext& c)
{
    const base::Value& digest = *c.rule.get("expected_sha256");
    Target target = content_target(c);
    if (!target.container || target.shape.is_null()) {
        return incomplete(c.rule_id, c.rule_type, digest, "selected picture does not exist");
    }
    if (auto failed = unselected(c, target.container, target.shape, "picture")) {
        // Only the diagnostic of the failed selection is taken over; the outcome is built anew so
        // that it carries the digest.
        return incomplete(c.rule_id, c.rule_type, digest, failed->diagnostic);
    }
    if (!is_node(target.shape, "ShapeModel") || !is_picture(*target.shape.node())) {
        return c.compare(invalid_issue(target.shape, "shape.picture"), digest);
    }
    const Field& media = target.shape.node()->get("media");
    if (media.is_null()) {
        return c.compare(candidate_issue("missing", "shape.media.sha256"), digest);
    }
    if (!is_node(media, "MediaModel") || !text_is(media.node()->value("kind"), "image")) {
        return c.compare(invalid_issue(media, "shape.media"), digest);
    }
    return c.compare(media.node()->value("sha256"), digest);
}

// Gives null for absent media and for media of another class or kind. `picture_set` uses it as its
// filter and to reach the digest, so any shape with image media counts there, whereas
// `picture_effects_set` goes by the shape kind "pic".
NodePtr image_media(const ModelNode& shape)
{
    const NodePtr media = shape.get("media").node();
    return media && media->class_name() == "MediaModel" && text_is(media->value("kind"), "image") ? media : nullptr;
}

// Orders by a number, pictures without one after those with one, ties by z order and slide order.
double order_value(const base::Value& value)
{
    // Infinity is greater than every finite number, so a null or text value sorts last, and two
    // such values tie and leave the decision to the next key.
    return value.is_number() ? real_number(value) : std::numeric_limits<double>::infinity();
}

// Puts the slide's pictures in the order the rule asks for and compares them with the expected
// entries by position. Both the order and the number of pictures matter.
RuleResult picture_set(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide) {
        return c.missing("selected slide does not exist");
    }
    const NodeList shapes = node_list(slide->get("shapes"), "ShapeModel", "slide.shapes");
    if (shapes.issue) {
        return c.compare(candidate_issue("invalid", "slide.shapes"));
    }
    std::vector<NodePtr> pictures;
    std::copy_if(shapes.nodes.begin(), shapes.nodes.end(), std::back_inserter(pictures),
                 [](const NodePtr& shape) { return image_media(*shape) != nullptr; });
    const std::string key = c.select("order_by")->as_text();
    std::stable_sort(pictures.begin(), pictures.end(), [&](const NodePtr& a, const NodePtr& b) {
        // The pair compares the chosen key first and `z_order` on a tie; the stable sort keeps
        // slide order after that. Ordered by "x", pictures with x 10 and z 4, x 10 and z 2, and no
        // x come out as z 2, z 4, then the one without x.
        const auto left = std::make_pair(order_value(a->value(key)), order_value(a->value("z_order")));
        const auto right = std::make_pair(order_value(b->value(key)), order_value(b->value("z_order")));
        return left < right;
    });
    const auto& expected = c.expected().items();
    base::Value actual = base::Value::list();
    // Stops at the shorter list. Each picture is projected onto the keys of the expected entry at
    // the same position, so entries may ask for different keys.
    for (std::size_t i = 0; i < std::min(expected.size(), pictures.size()); ++i) {
        base::Map item;
        for (const auto& entry : expected[i].as_map()) {
            const std::string& field = entry.key.as_text();
            // The image media is not null here, because only shapes that have it passed the filter
            // above.
            item.set(entry.key, field == "sha256" ? image_media(*pictures[i])->value("sha256")
                                                  : attribute(*pictures[i], field, "picture." + field));
        }
        actual.append(base::Value(std::move(item)));
    }
    // The extra entry shows the real count and keeps the lists unequal. With 3 expected and 2
    // found, the list also has 3 entries, but the last is {picture_count: 2}; with 2 expected and
    // 3 found, it has 3 entries against 2.
    if (pictures.size() != expected.size()) {
        base::Map count;
        count.set("picture_count", static_cast<std::int64_t>(pictures.size()));
        actual.append(base::Value(std::move(count)));
    }
    return c.compare(actual);
}

// Requires every picture of the slide to show the expected effects. When the selector lists media
// digests, those must be present first, and a failure there is reported instead of the effects.
RuleResult picture_effects_set(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide) {
        return c.missing("selected slide does not exist");
    }
    std::vector<NodePtr> pictures;
    for (const auto& item : slide->get("shapes").items()) {
        if (is_node(item, "ShapeModel") && is_picture(*item.node())) {
            pictures.push_back(item.node());
        }
    }
    if (pictures.empty()) {
        return c.missing("selected slide has no pictures");
    }
    if (const auto* required = c.select("required_media_sha256")) {
        std::vector<std::string> present;
        for (const auto& picture : pictures) {
            const NodePtr media = picture->get("media").node();
            // Any media with a text digest counts here, whatever its kind; pictures without one
            // are left out of the identities but still have their effects checked.
            if (media && media->value("sha256").is_text()) {
                present.push_back(media->value("sha256").as_text());
            }
        }
        std::vector<std::string> listed;
        for (const auto& digest : required->items()) {
            listed.push_back(digest.as_text());
        }
        // std::includes needs both ranges sorted. It also respects repeats: a digest listed twice
        // needs two pictures that carry it, while further pictures beyond the list do no harm.
        std::sort(present.begin(), present.end());
        std::sort(listed.begin(), listed.end());
        if (!std::includes(present.begin(), present.end(), listed.begin(), listed.end())) {
            auto identities = [](const std::vector<std::string>& digests) {
                base::Value list = base::Value::list();
                for (const auto& digest : digests) {
                    list.append(digest);
                }
                base::Map map;
                map.set("required_image_identities", list);
                return base::Value(std::move(map));
            };
            // The two lists cannot be equal once the inclusion has failed, so this comparison
            // shows the difference instead of hiding a match.
            return c.compare(identities(present), identities(listed));
        }
    }
    base::Value actual = base::Value::list();
    base::Value expected = base::Value::list();
    for (const auto& picture : pictures) {
        actual.append(content_subset(picture->get("effects"), c.expected(), "shape.effects", "EffectsModel"));
        // The expected value is repeated once per picture, so 3 pictures are compared with 3
        // copies and both lists have the same length.
        expected.append(c.expected());
    }
    return c.compare(actual, expected);
}

// The first non-null value of `key` among the given shapes.
base::Value first_of(std::initializer_list<const ModelNode*> shapes, std::string_view key)
{
    // Null pointers are skipped, so a missing layout or master needs no special case. Only null
    // passes the search on: a value of 0 is a real value and ends it.
    for (const auto* shape : shapes) {
        if (shape != nullptr && !shape->value(key).is_null()) {
            return shape->value(key);
        }
    }
    return {};
}

// Walks from the nearest source to the farthest: the paragraph itself, the given shapes in their
// order, the master's title or body category, and last a fixed default. The first source with a
// value decides both kind and value; they are not mixed between sources.
base::Value resolved_line_spacing(const ModelNode& paragraph, std::initializer_list<const ModelNode*> shapes,
                                  const ModelNode* master, const base::Value& type)
{
    base::Map spacing;
    if (!paragraph.value("line_spacing").is_null()) {
        const NodePtr declared = paragraph.get("line_spacing_spec").node();
        // The spacing kind is looked up in the spec as a plain map and then as a model node;
        // without either it is "percent".
        const base::Value* kind = paragraph.value("line_spacing_spec").get("kind");
        spacing.set("kind", kind != nullptr ? *kind : declared ? declared->value("kind") : base::Value("percent"));
        spacing.set("value", paragraph.value("line_spacing"));
        return base::Value(std::move(spacing));
    }
    const base::Value& level_value = paragraph.value("level");
    // Paragraph levels count from 0 but the spacing tables are keyed from "1", so level 0 looks up
    // "1" and level 2 looks up "3".
    const std::string level = std::to_string(whole_number(level_value) + 1);
    for (const auto* shape : shapes) {
        if (shape != nullptr) {
            if (const auto found = member(shape->get("paragraph_line_spacings"), level); found && !found->is_null()) {
                return canonical(*found);
            }
        }
    }
    if (master != nullptr) {
        // Both title types share the "title" category; every other placeholder type falls under
        // "body".
        const bool title = text_is(type, "title") || text_is(type, "ctrTitle");
        if (const auto category = member(master->get("paragraph_line_spacings"), title ? "title" : "body")) {
            if (const auto found = member(*category, level); found && !found->is_null()) {
                return canonical(*found);
            }
        }
    }
    // With nothing declared anywhere, the spacing is percent 1.0, which can still match a rule
    // that expects 1.0.
    spacing.set("kind", "percent");
    spacing.set("value", 1.0);
    return base::Value(std::move(spacing));
}

// One placeholder of a reset check: the slide shape and its layout and master placeholders.
struct ResetShapes {
    // A borrowed reference, unlike the two owning pointers beside it. `placeholder_reset` keeps
    // the node in its `matches` list for as long as this struct is used.
    const ModelNode& shape;
    NodePtr layout;
    NodePtr master;
};

// The reference geometry (layout, then master) and the actual one, snapped to the reference within tolerance.
std::pair<base::Value, base::Value> reset_geometry(const ResetShapes& shapes, const base::Value& tolerance)
{
    base::Map reference;
    base::Map adjusted;
    for (const auto key : {"x", "y", "cx", "cy"}) {
        const base::Value wanted = first_of({shapes.layout.get(), shapes.master.get()}, key);
        // A coordinate the slide shape leaves null is inherited from the same layout and master,
        // so it equals the reference at once.
        base::Value found = first_of({&shapes.shape, shapes.layout.get(), shapes.master.get()}, key);
        // Moving a near value onto the reference lets the later comparison carry the tolerance.
        // With a tolerance of 5 and a reference of 100, 103 and 105 become 100, while 106 stays
        // and shows as a difference.
        if (found.is_number() && wanted.is_number() &&
            std::abs(real_number(found) - real_number(wanted)) <= real_number(tolerance)) {
            found = wanted;
        }
        reference.set(key, wanted);
        adjusted.set(key, found);
    }
    return {base::Value(std::move(reference)), base::Value(std::move(adjusted))};
}

// The resolved line spacings of the body's non-empty paragraphs and the expected ones; empty lists when the
// body has no text.
std::pair<base::Value, base::Value> reset_spacings(const ResetShapes& shapes, const ModelNode& slide,
                                                   const base::Value& line_spacing)
{
    base::Value actual = base::Value::list();
    base::Value wanted = base::Value::list();
    for (const auto& paragraph : shapes.shape.get("paragraphs").items()) {
        const base::Value& text = paragraph.node()->value("text");
        // Paragraphs without text are passed over, so their spacing cannot fail the rule.
        if (text.is_text() && !text.as_text().empty()) {
            actual.append(resolved_line_spacing(*paragraph.node(), {&shapes.shape, shapes.layout.get(), shapes.master.get()},
                                                link_of(slide, "master").get(), shapes.shape.value("placeholder_type")));
            base::Map spacing;
            spacing.set("kind", "percent");
            spacing.set("value", line_spacing);
            // One expected entry is added for each actual one, so the lists differ only in spacing
            // and never in length.
            wanted.append(base::Value(std::move(spacing)));
        }
    }
    return {std::move(actual), std::move(wanted)};
}

// Compares each listed placeholder with the layout it should follow. Geometry is checked for all
// types, line spacing only for "body". The first placeholder that cannot be resolved ends the
// whole rule as incomplete, dropping what was gathered before.
RuleResult placeholder_reset(const RuleContext& c)
{
    const NodePtr slide = selected_slide(c.model, c.select("slide"));
    if (!slide || !link_of(*slide, "layout")) {
        return c.missing("reset slide/layout does not exist");
    }
    base::Value actual = base::Value::list();
    base::Value expected = base::Value::list();
    for (const auto& type : c.select("placeholder_types")->items()) {
        std::vector<NodePtr> matches;
        for (const auto& item : slide->get("shapes").items()) {
            if (rule_equal(item.node()->value("placeholder_type"), type)) {
                matches.push_back(item.node());
            }
        }
        // Two placeholders of one type are as unusable as none, since nothing here tells which of
        // them is meant.
        if (matches.size() != 1) {
            return c.missing("reset placeholder is missing or ambiguous");
        }
        const ResetShapes shapes{*matches.front(), placeholder_style_shape(*slide, "layout", *matches.front()),
                                 placeholder_style_shape(*slide, "master", *matches.front())};
        // The layout placeholder is required, but the master one may be null; the lookups by
        // `first_of` and `resolved_line_spacing` skip it then.
        if (!shapes.layout) {
            return c.missing("layout placeholder does not exist");
        }
        auto [reference, adjusted] = reset_geometry(shapes, c.expected().as_map().at("geometry_tolerance"));
        base::Map actual_item;
        base::Map expected_item;
        actual_item.set("geometry", std::move(adjusted));
        expected_item.set("geometry", std::move(reference));
        if (text_is(type, "body")) {
            auto [spacings, wanted] = reset_spacings(shapes, *slide, c.expected().as_map().at("line_spacing"));
            // Without this test, two empty lists would compare as equal and a body without text
            // would pass.
            if (spacings.items().empty()) {
                return c.missing("body paragraphs do not exist");
            }
            actual_item.set("line_spacing", std::move(spacings));
            expected_item.set("line_spacing", std::move(wanted));
        }
        actual.append(base::Value(std::move(actual_item)));
        expected.append(base::Value(std::move(expected_item)));
    }
    return c.compare(actual, expected);
}

// The shape's part of kind `key` ("table", "chart", "smartart") after the shape checks, or the outcome.
std::optional<RuleResult> shape_part(const RuleContext& c, std::string_view key, std::string_view class_name,
                                     NodePtr& part)
{
    NodePtr shape;
    // A selection failure and a wrong part both come back as a finished outcome; `part` is set
    // only when nothing is returned, so callers must test the result before using it.
    if (auto failed = shape_target(c, std::string(key), shape)) {
        return failed;
    }
    const Field& field = shape->get(key);
    if (!is_node(field, class_name)) {
        return c.compare(invalid_issue(field, "shape." + std::string(key)));
    }
    part = field.node();
    return std::nullopt;
}

// Serves all the table rules and branches on the rule type after the shared selection.
// "table_dimensions" and "table_style" have no branch of their own and reach the last line.
RuleResult table_rule(const RuleContext& c)
{
    NodePtr table;
    if (auto failed = shape_part(c, "table", "TableModel", table)) {
        return *failed;
    }
    const auto rows = items_of(table->get("cells"));
    if (c.rule_type == "table_text") {
        base::Value matrix = base::Value::list();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            base::Value row = base::Value::list();
            const auto cells = items_of(rows[r]);
            for (std::size_t k = 0; k < cells.size(); ++k) {
                // A malformed cell leaves an issue naming its row and column, counted from 0, in
                // its own place, so the other cells still line up with the expected matrix.
                row.append(is_node(cells[k], "TableCellModel")
                               ? cells[k].node()->value("text")
                               : invalid_issue(cells[k], "shape.table.cells[" + std::to_string(r) + "][" +
                                                             std::to_string(k) + "]"));
            }
            matrix.append(std::move(row));
        }
        return c.compare(matrix);
    }
    if (c.rule_type == "table_column_width") {
        const auto widths = items_of(table->get("column_widths"));
        const auto column = whole_number(*c.select("column"));
        // Columns count from 1 in the selector and from 0 in the list: with 3 widths, column 3
        // reads index 2 and column 4 ends incomplete.
        if (column > static_cast<std::int64_t>(widths.size())) {
            return c.missing("selected table column does not exist");
        }
        return c.compare(canonical(widths[static_cast<std::size_t>(column - 1)]));
    }
    if (c.rule_type == "table_merges") {
        // Only a table of exactly the expected shape is compared cell by cell; any other shows all its cells.
        bool same_shape = rows.size() == c.expected().items().size();
        // The loop stops at the first row whose length differs. The test of the row count comes
        // first and keeps the index inside the expected list.
        for (std::size_t r = 0; same_shape && r < rows.size(); ++r) {
            same_shape = items_of(rows[r]).size() == c.expected().items()[r].items().size();
        }
        return c.compare(same_shape ? content_subset(table->get("cells"), c.expected(), "shape.table.cells", "TableCellModel")
                                    : canonical(table->get("cells"), "shape.table.cells"));
    }
    return c.compare(content_subset(Field(table), c.expected(), "table", "TableModel"));
}

// Serves all the chart rules by branching on the rule type, as `table_rule` does for tables.
RuleResult chart_rule(const RuleContext& c)
{
    NodePtr chart;
    if (auto failed = shape_part(c, "chart", "ChartModel", chart)) {
        return *failed;
    }
    if (c.rule_type == "chart_series") {
        return c.compare(content_subset(chart->get("series"), c.expected(), "chart.series", "ChartSeriesModel"));
    }
    if (c.rule_type == "chart_data") {
        const auto series = items_of(chart->get("series"));
        // "chart_data" also fixes the number of series, which "chart_series" leaves to
        // `content_subset`. On a different count the full series become the actual value, so the
        // report shows what the chart holds.
        if (series.size() != c.expected().items().size()) {
            return c.compare(canonical(chart->get("series"), "chart.series"));
        }
        return c.compare(content_subset(chart->get("series"), c.expected(), "chart.series", "ChartSeriesModel"));
    }
    // The title rule reads the attribute "title". Every type not named before ends at
    // "legend_position", so a new chart rule registered without its own branch would silently
    // compare the legend.
    const std::string key = c.rule_type == "chart_type" ? "chart_type" : c.rule_type == "chart_title" ? "title"
                                                                                                        : "legend_position";
    return c.compare(attribute(*chart, key, "chart." + key));
}

// Goes through `shape_target` directly and not through `shape_part`, so a field that is no
// SmartArt node is handed to `content_subset` together with the class name wanted.
RuleResult smartart(const RuleContext& c)
{
    NodePtr shape;
    if (auto failed = shape_target(c, "smartart", shape)) {
        return *failed;
    }
    return c.compare(content_subset(shape->get("smartart"), c.expected(), "shape.smartart", "SmartArtModel"));
}

} // namespace

// Defined beside the hyperlink evaluators; like the text one above, it must be declared outside
// the unnamed namespace to refer to that function.
EvaluatorTable content_hyperlink_evaluators();

// Joins the text, part and hyperlink evaluators into one table, in that order.
EvaluatorTable content_evaluators()
{
    EvaluatorTable table = content_text_evaluators();
    // One function may stand under several names because it reads the rule type from the context.
    // A name added here for `table_rule` or `chart_rule` must therefore match the strings those
    // functions test.
    const EvaluatorTable parts{
        {"picture_media", picture_media},   {"picture_set", picture_set},
        {"picture_effects_set", picture_effects_set}, {"placeholder_reset", placeholder_reset},
        {"table_dimensions", table_rule},   {"table_column_width", table_rule},
        {"table_text", table_rule},         {"table_style", table_rule},
        {"table_merges", table_rule},       {"chart_type", chart_rule},
        {"chart_title", chart_rule},        {"chart_legend", chart_rule},
        {"chart_series", chart_rule},       {"chart_data", chart_rule},
        {"smartart", smartart},
    };
    table.insert(table.end(), parts.begin(), parts.end());
    const EvaluatorTable links = content_hyperlink_evaluators();
    table.insert(table.end(), links.begin(), links.end());
    return table;
}

} // namespace zedo::wps_presentation_scoring
