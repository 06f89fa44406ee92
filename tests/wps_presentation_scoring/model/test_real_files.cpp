/*
 * Runs saved presentation files through the whole path from package to model and spot-checks the
 * result. Each fixture path is resolved against the source tree, opened as a PptxPackage, turned
 * into a PresentationModel, and then queried by slide number and by shape name or position. Many
 * values are compared as JSON text, which also pins their type: a string keeps its quotes, a
 * number has none.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/source_tree.h"
#include "wps_presentation_scoring/model/presentation_model.h"
#include "wps_presentation_scoring/xml_snippet.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::json;

namespace {

std::filesystem::path fixture(const std::string& relative)
{
    return zedo::testing::source_path(relative);
}

} // namespace

// Presentations saved by LibreOffice Impress (see fixtures/make_fixtures.sh) open and model without error.
TEST(RealFiles, LibreOfficePresentationsOpenAndModel)
{
    const PptxPackage shapes(fixture("tests/wps_presentation_scoring/fixtures/lo_shapes.pptx"));
    const auto model = PresentationModel::from_package(shapes);
    const NodePtr slide = model.slide(1);
    // Stops the test when slide 1 is absent, because the lines below dereference it.
    ASSERT_TRUE(slide);
    EXPECT_EQ(shape_named(*slide, "Title")->value("text").as_text(), "Fixture title 中文");
    EXPECT_EQ(shape_named(*slide, "Bullets")->value("text").as_text(), "First point\nSecond point");
    const NodePtr grid = shape_named(*slide, "Grid");
    EXPECT_EQ(json(grid->value("shape_type")), R"("table")");
    EXPECT_EQ(json(grid->get("table").node()->value("rows")), "2");
    // Both indexes count from zero, so this is the second cell of the second row.
    EXPECT_EQ(grid->get("table").node()->get("cells").items()[1].items()[1].node()->value("text").as_text(), "d");
    const NodePtr picture = shape_named(*slide, "Picture");
    EXPECT_EQ(json(picture->get("media").node()->value("width_px")), "4");
    EXPECT_EQ(json(picture->get("media").node()->value("height_px")), "3");
    EXPECT_EQ(json(slide->get("transition").node()->value("effect")), R"("wipe")");
    // The size must be asserted first: the next two lines read element 0 of this list.
    ASSERT_EQ(slide->get("animations").items().size(), 1u);
    EXPECT_EQ(json(slide->get("animations").items()[0].node()->value("target_name")), R"("Title")");
    EXPECT_EQ(json(slide->get("animations").items()[0].node()->value("trigger")), R"("onClick")");
    // Only the length is pinned, so new theme content in the fixture does not break the test.
    EXPECT_EQ(model.theme(zedo::base::Value(1))->value("format_signature").as_text().size(), 64u);

    const PptxPackage two(fixture("tests/wps_presentation_scoring/fixtures/lo_two_slides.pptx"));
    const auto second = PresentationModel::from_package(two);
    EXPECT_EQ(second.slide(1)->value("notes").as_text().find("Speaker notes") != std::string::npos, true);
    EXPECT_TRUE(second.slide(2)->value("hidden").as_bool());
    // slide() counts from 1 while items() counts from 0: this is the first shape of the second
    // slide.
    EXPECT_EQ(json(second.slide(2)->get("shapes").items()[0].node()->value("shape_type")), R"("ellipse")");

    const PptxPackage first(fixture("tests/formats/fixtures/lo_impress.pptx"));
    EXPECT_EQ(PresentationModel::from_package(first).slide(1)->value("index").as_int64(), 1);
}
