/*
 * Builds one-sheet workbooks from hand-written style markup, reads each into the model and checks
 * the values found under "styles". Most tests go through `styles_of`; the theme test adds a theme
 * part with `themed` and compares a font colour with a tab colour by their `colour_meaning`. Lists
 * are read by position, so a new entry placed in the middle of `STYLES` shifts what two tests look
 * at. The tests share constants only, and each builds its own fixture.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::XlsxFixture;

// Entries refer to each other by position. Cell format 0 takes font 1 and fill 0 and names no
// border; format 1 points at a font 9 that is not there and a fill id that is no number; format 2
// uses number format 2, whose code is replaced at the top. Reordering any list changes what these
// references resolve to.
const char* const STYLES =
    "<numFmts><numFmt numFmtId=\"2\" formatCode=\"0.000\"/><numFmt numFmtId=\"176\" formatCode=\"¥#,##0.00\"/>"
    "<numFmt numFmtId=\"x\" formatCode=\"bad\"/></numFmts>"
    "<fonts><font><b val=\"0\"/><i/><u/><sz val=\"12\"/><color theme=\"1\" tint=\"-0.5\"/><name val=\"Arial\"/>"
    "<family val=\"2\"/><scheme val=\"minor\"/></font><font><b/><u val=\"double\"/><vertAlign "
    "val=\"superscript\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill>"
    "<fill><gradientFill degree=\"90\"><stop position=\"0\"/></gradientFill></fill></fills>"
    "<borders><border><left style=\"thin\"><color auto=\"1\"/></left><bottom/></border></borders>"
    "<cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"176\" fontId=\"1\" fillId=\"0\" xfId=\"0\" applyFont=\"1\"><alignment "
    "horizontal=\"center\" "
    "wrapText=\"1\" textRotation=\"90\" relativeIndent=\"-2\"/><protection locked=\"0\"/></xf>"
    "<xf numFmtId=\"7\" fontId=\"9\" fillId=\"x\"/><xf numFmtId=\"2\"/></cellXfs>"
    "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs><dxf><font><b/></font><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs>";

// Passing no value leaves the styles part out of the workbook, which reads differently from a part
// that holds nothing (see the last test). The block is returned by value because the model it sits
// in is only a temporary of the return statement.
Value styles_of(const std::optional<std::string>& styles)
{
    XlsxFixture fixture;
    fixture.sheet("S", "<sheetData/>");
    fixture.styles = styles;
    return *testing::model_of(fixture).get("styles");
}

TEST(StylesModel, FontsFillsBordersAndFormats)
{
    const Value styles = styles_of(STYLES);
    const Value& fonts = *styles.get("fonts");
    // An element alone does not mean "on": `<b val="0"/>` is present yet turns bold off, while
    // `<i/>` without a value turns italic on.
    EXPECT_FALSE(fonts.items()[0].get("bold")->as_bool());
    EXPECT_TRUE(fonts.items()[0].get("italic")->as_bool());
    // `<u/>` names no kind and reads as "single"; the second font's "double" is taken as written.
    EXPECT_EQ(fonts.items()[0].get("underline")->as_text(), "single");
    EXPECT_EQ(fonts.items()[0].get("size")->as_float(), 12.0);
    EXPECT_EQ(fonts.items()[0].get("color")->get("theme")->as_int64(), 1);
    EXPECT_EQ(fonts.items()[0].get("color")->get("tint")->as_float(), -0.5);
    EXPECT_EQ(fonts.items()[0].get("scheme")->as_text(), "minor");
    EXPECT_TRUE(fonts.items()[1].get("bold")->as_bool());
    EXPECT_EQ(fonts.items()[1].get("underline")->as_text(), "double");
    // The second font has no `sz`, so its size is null and no default size is filled in.
    EXPECT_TRUE(fonts.items()[1].get("size")->is_null());
    // The markup gives fonts no id; it is the font's position in the list, counted from 0.
    EXPECT_EQ(fonts.items()[1].get("id")->as_int64(), 1);
    const Value& fill = styles.get("fills")->items()[0];
    EXPECT_EQ(fill.get("pattern_type")->as_text(), "solid");
    EXPECT_EQ(fill.get("foreground_color")->get("rgb")->as_text(), "FFFFFF00");
    EXPECT_EQ(fill.get("background_color")->get("indexed")->as_int64(), 64);
    // A gradient fill has no pattern, so the pattern type is null and the element is kept whole
    // under "gradient".
    EXPECT_TRUE(styles.get("fills")->items()[1].get("pattern_type")->is_null());
    EXPECT_EQ(styles.get("fills")->items()[1].get("gradient")->get("tag")->as_text(), "gradientFill");
    const Value& border = styles.get("borders")->items()[0];
    EXPECT_EQ(border.get("left")->get("style")->as_text(), "thin");
    EXPECT_TRUE(border.get("left")->get("color")->get("auto")->as_bool());
    // `<bottom/>` is written without a style, so the side is a block with a null style. `<top>` is
    // not written at all, so the side itself is null.
    EXPECT_TRUE(border.get("bottom")->get("style")->is_null());
    EXPECT_TRUE(border.get("top")->is_null());

    const Value& formats = *styles.get("number_formats");
    // The file's own code for id 2 takes the place of the built-in one, which has two decimals.
    EXPECT_EQ(formats.as_map().find(Value(2))->as_text(), "0.000");
    // Id 7 must be listed with a null code. Were it left out of the map, there would be nothing
    // here to dereference.
    EXPECT_TRUE(formats.as_map().find(Value(7))->is_null());
    EXPECT_EQ(formats.as_map().find(Value(176))->as_text(), "¥#,##0.00");
    // Three formats are written, but the one whose id is "x" cannot be keyed by a number and drops
    // out.
    EXPECT_EQ(styles.get("custom_number_formats")->size(), 2u);
}

TEST(StylesModel, ColoursWithoutTheirAlphaByte)
{
    // One program writes a cell colour's alpha byte as 00, another as FF, a third only the six colour digits.
    const Value styles = styles_of(
        "<fills><fill><patternFill patternType=\"solid\"><fgColor rgb=\"00ffff00\"/></patternFill></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFC7CE\"/><bgColor rgb=\"red\"/></patternFill>"
        "</fill></fills>");
    const Value& fills = *styles.get("fills");
    // The alpha byte is replaced with FF and the digits are put in upper case, 00ffff00 becoming
    // FFFFFF00, while the raw attributes keep the text as written.
    EXPECT_EQ(fills.items()[0].get("foreground_color")->get("rgb")->as_text(), "FFFFFF00");
    EXPECT_EQ(fills.items()[0].get("foreground_color")->get("raw_attributes")->get("rgb")->as_text(), "00ffff00");
    // Six digits get FF in front. A value that is not hexadecimal, like "red" below, passes
    // through untouched instead of failing the read.
    EXPECT_EQ(fills.items()[1].get("foreground_color")->get("rgb")->as_text(), "FFFFC7CE");
    EXPECT_EQ(fills.items()[1].get("background_color")->get("rgb")->as_text(), "red");
}

TEST(StylesModel, CellFormats)
{
    const Value styles = styles_of(STYLES);
    const Value& xf = styles.get("cell_xfs")->items()[0];
    // The font is resolved into the format: `fontId` 1 leads to the second font, the bold one. The
    // first font has bold off, so an index off by one would show here.
    EXPECT_TRUE(xf.get("font")->get("bold")->as_bool());
    EXPECT_EQ(xf.get("fill")->get("id")->as_int64(), 0);
    // This format writes no `borderId`, which reads as border 0.
    EXPECT_EQ(xf.get("border")->get("id")->as_int64(), 0);
    EXPECT_EQ(xf.get("xf_id")->as_int64(), 0);
    EXPECT_TRUE(xf.get("apply_font")->as_bool());
    // An apply flag that is not written is null, not false, so a caller can tell silence from a
    // written "0".
    EXPECT_TRUE(xf.get("apply_fill")->is_null());
    const Value& format = *xf.get("number_format");
    // All of this is derived from the code ¥#,##0.00: the yen sign gives the currency and CNY, the
    // two zeros after the point give 2 decimal places, and the comma gives the thousands
    // separator.
    EXPECT_EQ(format.get("kind")->as_text(), "currency");
    EXPECT_EQ(format.get("currency_symbol")->as_text(), "CNY");
    EXPECT_EQ(format.get("decimal_places")->as_int64(), 2);
    EXPECT_TRUE(format.get("thousands_separator")->as_bool());
    EXPECT_EQ(format.get("selection_kind")->as_text(), "default");
    const Value& alignment = *xf.get("alignment");
    EXPECT_EQ(alignment.get("horizontal")->as_text(), "center");
    EXPECT_TRUE(alignment.get("wrap_text")->as_bool());
    EXPECT_EQ(alignment.get("text_rotation")->as_int64(), 90);
    EXPECT_EQ(alignment.get("relative_indent")->as_int64(), -2);
    EXPECT_FALSE(xf.get("protection")->get("locked")->as_bool());

    const Value& odd = styles.get("cell_xfs")->items()[1];
    // Font 9 lies past the end of a list of two. The reference resolves to null and the rest of
    // the format is still read.
    EXPECT_TRUE(odd.get("font")->is_null());
    // An id that is not a number is null itself, and so is the fill it should lead to. Compare the
    // missing border id above, which counts as 0.
    EXPECT_TRUE(odd.get("fill_id")->is_null());
    EXPECT_TRUE(odd.get("fill")->is_null());
    EXPECT_TRUE(odd.get("alignment")->is_null());
    // A format without a protection element still gets a protection block, because cells are
    // locked by default. Its empty raw attributes tell it from a block the file wrote; a missing
    // alignment, in contrast, is plain null.
    EXPECT_TRUE(odd.get("protection")->get("locked")->as_bool());
    EXPECT_TRUE(odd.get("protection")->get("raw_attributes")->as_map().empty());
    // Id 7 has a null code, and a format without a code is classed as "general".
    EXPECT_TRUE(odd.get("number_format")->get("code")->is_null());
    EXPECT_EQ(odd.get("number_format")->get("kind")->as_text(), "general");
    // Three decimals come from the file's 0.000 for id 2; the built-in code would give 2.
    EXPECT_EQ(styles.get("cell_xfs")->items()[2].get("number_format")->get("decimal_places")->as_int64(), 3);

    const Value& style = styles.get("cell_styles")->items()[0];
    EXPECT_EQ(style.get("name")->as_text(), "Normal");
    EXPECT_EQ(style.get("builtin_id")->as_int64(), 0);
    const Value& dxf = styles.get("differential_formats")->items()[0];
    // A differential font is written in place and is no member of the font list, so it has no
    // position to use as an id.
    EXPECT_TRUE(dxf.get("font")->get("id")->is_null());
    EXPECT_TRUE(dxf.get("font")->get("bold")->as_bool());
    EXPECT_EQ(dxf.get("fill")->get("background_color")->get("rgb")->as_text(), "FFFFC7CE");
    EXPECT_EQ(dxf.get("raw")->get("tag")->as_text(), "dxf");
}

// A theme whose first accent is 4472C4, unlike the standard Office scheme's 4F81BD.
const char* const THEME =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
    "<a:clrScheme name=\"C\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme></a:themeElements></a:theme>";

// The theme needs both the part and a workbook relationship leading to it, so the two are added
// together. No sheet is added here; the caller has to add one before reading the model.
XlsxFixture themed(bool with_theme)
{
    XlsxFixture fixture;
    if (with_theme) {
        fixture.parts.push_back(
            {"xl/theme/theme1.xml", THEME, "application/vnd.openxmlformats-officedocument.theme+xml"});
        // The target is relative to the workbook part's folder, so it omits the "xl/" that the
        // part name above carries.
        fixture.workbook_relationships = testing::office_relationship("rIdTheme", "theme", "theme/theme1.xml");
    }
    return fixture;
}

// Leaves out the raw attributes and other keys, which differ between two ways of storing one
// colour. All three keys have to be present, if only as null, since each lookup is dereferenced.
std::string colour_meaning(const Value& colour)
{
    base::Map meaning;
    for (const char* key : {"rgb", "theme", "tint"}) {
        meaning.set(Value(key), *colour.get(key));
    }
    return base::json::dumps_canonical(Value(std::move(meaning)));
}

// The tint moves the colour's lightness. For 4472C4 it is about 0.518, and 40 % lighter gives
// 0.518 * 0.6 + 0.4 = 0.711, which with the same hue and saturation is 8FAADC. The long stored
// tint 0.39997558519241921 reads as 0.4, so it matches the one worked out from the RGB.
TEST(StylesModel, ThemeColourAndTheRgbItResolvesToAreOneColour)
{
    // One program stores the picker's "accent 1, 40 % lighter" as theme and tint, another (without theme colours)
    // as the RGB it resolves to through the workbook's theme; both read as the same colour, whatever is stored.
    const struct {
        // The attributes of the colour element, put unchanged into both a font colour and a tab
        // colour.
        const char* color;
        // Whether the workbook carries `THEME`; without it, colours resolve against the standard
        // Office scheme.
        bool theme_part;
        // The expected `colour_meaning` as canonical JSON, where nulls show too.
        const char* meaning;
    } cases[] = {
        {"theme=\"4\" tint=\"0.39997558519241921\"", true, R"({"rgb":"FF8FAADC","theme":4,"tint":0.4})"},
        {"rgb=\"FF8FAADC\"", true, R"({"rgb":"FF8FAADC","theme":4,"tint":0.4})"},
        // 25 % darker, as one program rounds it (2F5597) while another gives 2F5496.
        {"rgb=\"FF2F5597\"", true, R"({"rgb":"FF2F5597","theme":4,"tint":-0.25})"},
        {"rgb=\"FF4472C4\"", true, R"({"rgb":"FF4472C4","theme":4,"tint":null})"},
        {"theme=\"4\" tint=\"0.3\"", true, R"({"rgb":"FF7C9CD6","theme":4,"tint":0.3})"},
        {"rgb=\"FFFFFF00\"", true, R"({"rgb":"FFFFFF00","theme":null,"tint":null})"},
        // Black is a standard colour as much as the theme's text colour: it stays an RGB colour.
        {"rgb=\"FF000000\"", true, R"({"rgb":"FF000000","theme":null,"tint":null})"},
        // Accent 1 of the standard Office scheme 40 % lighter is not a colour of this theme...
        {"rgb=\"FF95B3D7\"", true, R"({"rgb":"FF95B3D7","theme":null,"tint":null})"},
        // ...but is one of a workbook without a theme part (LibreOffice writes none).
        {"rgb=\"FF95B3D7\"", false, R"({"rgb":"FF95B3D7","theme":4,"tint":0.4})"},
        {"theme=\"4\" tint=\"-0.249977111117893\"", false, R"({"rgb":"FF376092","theme":4,"tint":-0.25})"},
        {"indexed=\"10\"", true, R"({"rgb":null,"theme":null,"tint":null})"},
    };
    for (const auto& c : cases) {
        XlsxFixture fixture = themed(c.theme_part);
        // The same attributes go into the tab colour and the font colour, so a change that reaches
        // only one of the two readers fails here.
        fixture.sheet("S", std::string("<sheetPr><tabColor ") + c.color + "/></sheetPr><sheetData/>");
        fixture.styles = std::string("<fonts><font><color ") + c.color + "/></font></fonts>";
        // Has to stay alive in a local, as `font` and `tab` below are references into it.
        const Value model = testing::model_of(fixture);
        const Value& font = *model.get("styles")->get("fonts")->items()[0].get("color");
        EXPECT_EQ(colour_meaning(font), c.meaning) << c.color;
        const Value& tab = *model.get("sheets")->get("S")->get("sheet_properties")->get("tab_color");
        EXPECT_EQ(colour_meaning(tab), c.meaning) << c.color;
        // What the file says stays as it is.
        EXPECT_EQ(tab.get("raw_attributes")->size(), std::string(c.color).find(' ') == std::string::npos ? 1u : 2u);
    }
}

// In a differential format a fill that gives a colour but no pattern type is solid. A written type
// is kept, "none" included, and a pattern without a type or a colour stays null, as there is
// nothing to paint.
TEST(StylesModel, DifferentialPatternFillWithoutATypeIsSolid)
{
    const struct {
        const char* fill;
        // Holds canonical JSON, so a text carries its quotes and the null case can be compared in
        // the same way.
        const char* pattern_type;
    } cases[] = {
        {"<patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill>", "\"solid\""},
        {"<patternFill patternType=\"solid\"><bgColor rgb=\"FFFFC7CE\"/></patternFill>", "\"solid\""},
        {"<patternFill patternType=\"none\"/>", "\"none\""},
        {"<patternFill/>", "null"},
    };
    for (const auto& c : cases) {
        const Value styles = styles_of(std::string("<dxfs><dxf><fill>") + c.fill + "</fill></dxf></dxfs>");
        const Value& fill = *styles.get("differential_formats")->items()[0].get("fill");
        EXPECT_EQ(base::json::dumps_canonical(*fill.get("pattern_type")), c.pattern_type) << c.fill;
    }
}

TEST(StylesModel, WithoutAStylesPart)
{
    const Value styles = styles_of(std::nullopt);
    // The key is absent altogether here, which is not the same as being present with a null value.
    EXPECT_FALSE(styles.get("custom_number_formats"));
    // Built-in formats are not listed either when there is no styles part.
    EXPECT_TRUE(styles.get("number_formats")->as_map().empty());
    EXPECT_EQ(styles.get("cell_xfs")->size(), 0u);
    // With a styles part every built-in id is listed, those without a code as null.
    EXPECT_EQ(styles_of(std::string()).get("number_formats")->size(), 50u);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
