/*
 * Holds the table of model classes: for each one its name, two lists of field names and the
 * defaults of those fields. declare_all describes the classes in short strings, declare sends each
 * string through parse_fields, and model_classes builds the table on its first call and hands out
 * the same one afterwards. Defaults stay plain text at this stage, and nothing here checks them.
 */
#include <sstream>

#include "wps_presentation_scoring/model/node.h"

namespace zedo::wps_presentation_scoring {

namespace {

// Reads "a b=[] c=FillModel" into field names and their defaults (null when not written).
std::vector<std::string> parse_fields(const char* desc, std::vector<std::pair<std::string, std::string>>& defaults)
{
    std::vector<std::string> names;
    std::istringstream in(desc);
    // Words are split at white space, so neither a name nor a default may contain a blank. Several
    // blanks in a row do no harm, and a description without words gives no names.
    for (std::string word; in >> word;) {
        // Only the first equals sign splits a word. Without one, find returns npos and substr
        // takes the whole word as the name.
        const auto equals = word.find('=');
        std::string name = word.substr(0, equals);
        // The text after the sign is stored as written: "level=0" gives the pair level and "0",
        // "text=''" keeps its two quote marks, and a bare "alignment" gets "null". The name is
        // copied here before the next line moves it away.
        defaults.emplace_back(name, equals == std::string::npos ? "null" : word.substr(equals + 1));
        names.push_back(std::move(name));
    }
    return names;
}

// Builds one entry from two descriptions. The canonical and scoring names stay in separate lists,
// so whoever reads the class can tell them apart, while their defaults go into one common list.
ModelClass declare(const char* name, const char* canonical, const char* scoring = "")
{
    ModelClass result;
    result.name = name;
    // Both calls append to the same defaults, so canonical fields come first and scoring fields
    // after them. FillModel gets six canonical names, the one scoring name "tiled", and seven
    // defaults.
    result.canonical = parse_fields(canonical, result.defaults);
    result.scoring = parse_fields(scoring, result.defaults);
    return result;
}

// Each field list is one string made of adjacent literals, which the compiler joins without a
// separator. Every piece but the last therefore ends in a blank; without it "direction " and
// "scale_x" would merge into a single field. Optional scoring fields form the third argument. A
// default that names a class, such as fill=FillModel, is stored as that name, so a renamed class
// must be renamed in those defaults too.
std::vector<ModelClass> declare_all()
{
    // Classes are declared before the classes whose defaults hold them.
    return {
        declare("FillModel", "kind color transparency gradient_stops=[] media color_transforms={}", "tiled"),
        declare("OutlineModel", "color width dash transparency color_transforms={}"),
        declare("EffectModel", "kind color transparency color_transforms={} radius blur_radius distance direction "
                               "scale_x scale_y alignment rotate_with_shape"),
        declare("EffectsModel", "soft_edge glow outer_shadow inner_shadow reflection blur"),
        declare("RunModel", "text='' font east_asian_font size color bold italic underline language is_break=false "
                            "color_transforms={}",
                "fill=FillModel outline=OutlineModel effects=EffectsModel line_spacing"),
        declare("ParagraphModel", "text='' alignment line_spacing level=0 margin_left indent bullet runs=[] "
                                  "space_before space_after",
                "line_spacing_spec"),
        declare("MediaModel", "part_name content_type kind size sha256", "width_px height_px"),
        declare("HyperlinkModel", "source anchor_text kind target target_slide action tooltip"),
        declare("TableCellModel", "text='' grid_span=1 row_span=1 horizontal_merge=false vertical_merge=false "
                                  "alignment fill=FillModel paragraphs=[]"),
        declare("TableModel", "rows=0 columns=0 column_widths=[] row_heights=[] style_id first_row=false "
                              "banded_rows=false cells=[]"),
        declare("ChartSeriesModel", "name='' order categories=[] values=[]"),
        declare("ChartModel", "chart_type title='' legend_position series=[]"),
        declare("SmartArtModel", "data_part layout_part style_part colors_part data_sha256 layout_sha256 "
                                 "style_sha256 colors_sha256 layout_unique_id layout_categories=[] style_unique_id "
                                 "style_categories=[] colors_unique_id colors_categories=[] data_texts=[] "
                                 "data_connection_count=0"),
        declare("PlaybackModel", "order target_name kind source media play loop across_slides full_screen "
                                 "trim_start trim_end volume muted slide_count show_when_stopped trigger delay_ms "
                                 "repeat end_events=[]"),
        declare("ShapeModel", "name kind shape_type placeholder_type placeholder_index x y cx cy rotation "
                              "flip_horizontal=false flip_vertical=false z_order=0 group_name fill=FillModel "
                              "outline=OutlineModel text='' paragraphs=[] wordart media crop={} opacity table chart "
                              "smartart hyperlinks=[] playback text_styles={}",
                "text_direction lock_aspect_ratio text_autofit_scale effects=EffectsModel paragraph_line_spacings={}"),
        declare("PlaceholderModel", "name placeholder_type placeholder_index"),
        declare("ThemeModel", "part_name name major_latin_font major_east_asian_font minor_latin_font "
                              "minor_east_asian_font colors={} format_signature"),
        declare("HeaderFooterModel", "date=false footer=false header=false slide_number=false"),
        declare("BackgroundModel", "fill=FillModel media"),
        declare("MasterModel", "part_name name preserve=false placeholders=[] header_footer=HeaderFooterModel "
                               "shapes=[] animations=[] background=BackgroundModel text_styles={}",
                "paragraph_line_spacings={}"),
        declare("LayoutModel", "part_name name layout_type preserve=false placeholders=[] "
                               "header_footer=HeaderFooterModel shapes=[] animations=[] background=BackgroundModel"),
        declare("CommentModel", "text='' author_id created index x y"),
        declare("AnimationModel", "order target_name category effect direction trigger duration_ms delay_ms repeat "
                                  "text_grouping preset_class preset_id preset_subtype group_id iterate_type "
                                  "iterate_interval"),
        declare("TransitionModel", "present=false effect effect_options={} duration duration_ms sound "
                                   "advance_on_click=true advance_after_ms",
                "sound_loop"),
        declare("RelationshipModel", "type_uri kind target external=false target_exists=false"),
        declare("SlideModel", "index=0 part_name name hidden=false layout_name background=BackgroundModel shapes=[] "
                              "animations=[] transition=TransitionModel media_playbacks=[] show_master_shapes=true "
                              "show_master_placeholder_animations=true header_footer=HeaderFooterModel notes='' "
                              "comments=[] relationships=[]",
                "animation_effects=[]"),
        declare("PresentationSettingsModel", "slide_width slide_height slide_size_type notes_width notes_height "
                                             "loop=false show_narration=false use_timings=false show_range last_view "
                                             "show_comments=false print_what color_mode frame_slides=false "
                                             "custom_shows=[] selected_custom_show show_type"),
        declare("PresentationModel", "slides=[] masters=[] layouts=[] themes=[] media=[] "
                                     "settings=PresentationSettingsModel"),
    };
}

} // namespace

// Hands out a reference to the one table of the process. It cannot be changed through this
// reference, and pointers to its entries stay valid because the vector never grows after it is
// built.
const std::vector<ModelClass>& model_classes()
{
    // A local static is built on the first call, even if that call comes from the start-up code of
    // another source file, and the language makes sure that concurrent first calls build it once.
    static const std::vector<ModelClass> classes = declare_all();
    return classes;
}

} // namespace zedo::wps_presentation_scoring
