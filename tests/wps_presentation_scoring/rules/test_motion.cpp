/*
 * Evaluates motion, playback and slide-show rules against small decks built from XML fragments,
 * and pins the status, the diagnostic and in places the actual value. A test builds its own
 * RuleDeck, adds slides or overwrites package parts, and then runs rule texts through
 * expect_outcomes or evaluate, so deck changes must come first. A table row holds the rule, its
 * status and its diagnostic, which is filled in for incomplete rows and left empty for correct and
 * wrong ones.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "wps_presentation_scoring/rules_fixture.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::paragraph_xml;
using zedo::testing::expect_outcomes;
using zedo::testing::Outcome;
using zedo::testing::RuleDeck;
using zedo::testing::shape_xml;

namespace {

std::string json(const zedo::base::Value& value) { return zedo::base::json::dumps_canonical(value); }

// The root node and the main sequence take ids 1 and 2, so the effects passed in must number from
// 3 up to keep ids distinct. Their order in the string becomes their order in the sequence.
std::string timing(const std::string& effects)
{
    return R"(<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" nodeType="tmRoot"><p:childTnLst>)"
           R"(<p:seq><p:cTn id="2" dur="indefinite" nodeType="mainSeq"><p:childTnLst>)" +
           effects + R"(</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>)";
}

// One entrance effect on shape 2 or 3, started as `node_type` says.
std::string effect(int id, const std::string& node_type, int shape)
{
    // The inner node needs an id of its own and gets the outer id plus 100, so effect 3 holds
    // nodes 3 and 103. Two outer ids exactly 100 apart would collide.
    return "<p:par><p:cTn id=\"" + std::to_string(id) + "\" presetID=\"10\" presetClass=\"entr\" nodeType=\"" +
           node_type + "\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst><p:set><p:cBhvr><p:cTn id=\"" +
           std::to_string(id + 100) + "\" dur=\"500\"/><p:tgtEl><p:spTgt spid=\"" + std::to_string(shape) +
           "\"/></p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par>";
}

// Effects point at the shape ids 2 and 3 through spid. The caption repeats the whole heading text
// and adds a word, so "Same words" finds both shapes while "too" finds the caption alone.
const std::string SHAPES = shape_xml("Heading", paragraph_xml({{"Same words", ""}}), 2) +
                           shape_xml("Caption", paragraph_xml({{"Same words too", ""}}), 3);

} // namespace

TEST(MotionRules, AnimationsBySelectorAndSet)
{
    // Order is the position in the sequence, not the node id: effects 3, 4 and 5 are orders 1, 2
    // and 3. The caption carries two effects, so its name finds one shape but two effects, and the
    // rule ends as ambiguous instead of taking the first.
    RuleDeck deck(SHAPES, timing(effect(3, "clickEffect", 2) + effect(4, "afterEffect", 3) + effect(5, "clickEffect", 3)));
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"animation","selector":{"slide":1,"order":1},"expected":{"target_name":"Heading","trigger":"onClick","preset_class":"entr"}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"animation","selector":{"slide":1,"order":9},"expected":{"trigger":"onClick"}})",
             "incomplete", "selected animation does not exist"},
            {R"({"rule_id":"R","type":"animation","selector":{"slide":1,"target_text":"Same words"},"expected":{"trigger":"onClick"}})",
             "incomplete", "ambiguous: animation target text"},
            {R"({"rule_id":"R","type":"animation","selector":{"slide":1,"target_name":"Caption"},"expected":{"trigger":"onClick"}})",
             "incomplete", "ambiguous: animation selector"},
            {R"({"rule_id":"R","type":"animation","selector":{"slide":1,"target_text":"too"},"expected":{"order":2}})",
             "incomplete", "ambiguous: animation selector"},
            {R"({"rule_id":"R","type":"animation","selector":{"slide":1,"order":1},"expected":{"target_shape_type":"sp"}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"animation","selector":{"slide":2,"order":1},"expected":{"trigger":"onClick"}})",
             "incomplete", "selected slide does not exist"},
            {R"({"rule_id":"R","type":"animation_set","selector":{"slide":1,"orders":[1,4]},"expected":{"trigger":"onClick"}})",
             "incomplete", "selected animation order does not exist or is ambiguous"},
        });
    // One expected mapping serves each selected order, so the result repeats it three times. The
    // middle effect is an afterEffect, reported as afterPrevious, and that one mismatch makes the
    // whole set wrong.
    const RuleResult set = deck.evaluate(
        R"({"rule_id":"R","type":"animation_set","selector":{"slide":1,"orders":[1,2,3]},"expected":{"trigger":"onClick"}})");
    EXPECT_EQ(set.status, "wrong");
    EXPECT_EQ(json(set.expected), R"([{"trigger":"onClick"},{"trigger":"onClick"},{"trigger":"onClick"}])");
    EXPECT_EQ(json(set.actual), R"([{"trigger":"onClick"},{"trigger":"afterPrevious"},{"trigger":"onClick"}])");
}

TEST(MotionRules, TransitionsNeedTheirElementAndCompareOptionsByKey)
{
    // Options are compared as a whole: the slide has dir set to d, so an expected empty mapping is
    // wrong and does not mean that options are ignored.
    RuleDeck deck("", R"(<p:transition spd="fast"><p:wipe dir="d"/></p:transition>)");
    // Slide 2 exists without a transition and slide 3 does not exist, which gives two different
    // reasons for incomplete. One such slide in a list is enough, even though slide 1 has the
    // wipe.
    deck.add_slide("");
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"type":"wipe","duration":"fast"}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"options":{}}})", "wrong", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"options":{"dir":"d"}}})", "correct", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":2},"expected":{"type":"wipe"}})", "incomplete",
             "selected slide has no transition element"},
            {R"({"rule_id":"R","type":"transition","selector":{"slides":[1,2]},"expected":{"type":"wipe"}})", "incomplete",
             "selected slide has no transition element"},
            {R"({"rule_id":"R","type":"transition","selector":{"slides":[1,3]},"expected":{"type":"wipe"}})", "incomplete",
             "selected slide does not exist"},
        });
}

// Absence is a value these rules can compare: empty notes, no custom show and no comments are
// correct when the rule expects just that. Asking for comment 1 of an empty list leaves nothing to
// compare and is incomplete.
TEST(MotionRules, HeaderFooterFlagsSettingsAndCustomShows)
{
    // The hf element switches header and date off and does not mention the footer, which then
    // counts as on.
    RuleDeck deck("", R"(<p:hf hdr="0" dt="0"/>)");
    deck.add_slide("", R"(<p:hf hdr="0" dt="0"/>)");
    // Without an hf element the footer counts as off, so adding slide 3 to the selector turns a
    // correct footer rule into a wrong one.
    deck.add_slide("");
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"footer","selector":{"slides":[1,2]},"expected":true})", "correct", ""},
            {R"({"rule_id":"R","type":"footer","selector":{"slides":[1,2,3]},"expected":true})", "wrong", ""},
            {R"({"rule_id":"R","type":"date","selector":{"slide":1},"expected":false})", "correct", ""},
            {R"({"rule_id":"R","type":"notes","selector":{"slide":2},"expected":""})", "correct", ""},
            {R"({"rule_id":"R","type":"show_settings","expected":{"loop":false,"use_timings":false}})", "correct", ""},
            {R"({"rule_id":"R","type":"presentation_settings","expected":{"slide_width":12192000,"custom_shows":[]}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"custom_show","selector":{"name":"Short"},"expected":{"exists":false}})", "correct", ""},
            {R"({"rule_id":"R","type":"custom_show","selector":{"name":"Short"},"expected":{"exists":true,"slide_indices":[1]}})",
             "wrong", ""},
            {R"({"rule_id":"R","type":"comments","selector":{"slide":1},"expected":[]})", "correct", ""},
            {R"({"rule_id":"R","type":"comments","selector":{"slide":1,"index":1},"expected":{"text":"x"}})", "incomplete",
             "selected comment does not exist"},
        });
    const RuleResult flags =
        deck.evaluate(R"({"rule_id":"R","type":"footer","selector":{"slides":[1,3]},"expected":true})");
    EXPECT_EQ(json(flags.actual), "[true,false]");
}

TEST(MotionRules, PlaybacksByAnchorKindAndSource)
{
    // Shape id 8 must match the spid in the timing below, and rId8 must match the relationship id,
    // or the playback no longer leads to its clip.
    const std::string movie =
        R"(<p:pic><p:nvPicPr><p:cNvPr id="8" name="Movie"/><p:cNvPicPr/><p:nvPr><a:videoFile r:link="rId8"/></p:nvPr></p:nvPicPr>)"
        R"(<p:blipFill/><p:spPr/></p:pic>)";
    const std::string media_timing =
        R"(<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" nodeType="tmRoot"><p:childTnLst>)"
        R"(<p:video><p:cMediaNode><p:cTn id="7"><p:endCondLst><p:cond evt="onStopAudio"/></p:endCondLst></p:cTn>)"
        R"(<p:tgtEl><p:spTgt spid="8"/></p:tgtEl></p:cMediaNode></p:video></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>)";
    RuleDeck deck(movie, media_timing);
    // Assignment replaces the whole part, so the layout entry has to be listed again. The clip's
    // target reads C:\clips\intro.mp4 and matches by its file name, intro.mp4, but not by the
    // partial path clips/intro.mp4.
    deck.parts.parts["ppt/slides/_rels/slide1.xml.rels"] = zedo::testing::relationships_xml(
        {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false}, {"rId8", "video", "C:\\clips\\intro.mp4", true}});
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"video","selector":{"slide":1,"source":"intro.mp4"},"expected":{"source":"intro.mp4","stop":true,"media_kind":"video"}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"video","selector":{"slide":1,"name":"Movie"},"expected":{"source":"clips/intro.mp4"}})",
             "wrong", ""},
            {R"({"rule_id":"R","type":"video","selector":{"slide":1,"order":2},"expected":{"loop":true}})", "incomplete",
             "selection-missing: video playback"},
        });
    // Order is not counted per media kind: the audio rule for order 1 selects the slide's one
    // playback, a video, and is wrong with an issue object as its actual value. Order 2 above
    // selects nothing and is incomplete.
    const RuleResult audio =
        deck.evaluate(R"({"rule_id":"R","type":"audio","selector":{"slide":1,"order":1},"expected":{"loop":true}})");
    EXPECT_EQ(audio.status, "wrong");
    EXPECT_EQ(json(audio.actual), R"({"candidate_issue":"invalid","path":"playback.kind","type":"str"})");
}

TEST(MotionRules, TransitionSoundsByFileNameOrPartName)
{
    RuleDeck deck("", R"(<p:transition><p:fade/><p:sndAc><p:stSnd><p:snd r:embed="rId4" name="chime"/></p:stSnd></p:sndAc></p:transition>)");
    deck.parts.parts["ppt/media/chime.wav"] = "RIFF sound";
    deck.parts.defaults["wav"] = "audio/wav";
    // The target is relative to ppt/slides, so it resolves to ppt/media/chime.wav. As a source,
    // that full part name and the bare file name both match, while media/chime.wav is neither and
    // is wrong.
    deck.parts.parts["ppt/slides/_rels/slide1.xml.rels"] = zedo::testing::relationships_xml(
        {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false}, {"rId4", "audio", "../media/chime.wav", false}});
    expect_outcomes(
        deck,
        {
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"sound":"chime"}})", "correct", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"sound":"chime.wav"}})", "correct", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"sound":"media/chime.wav"}})", "wrong", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"sound":{"source":"chime.wav","media_kind":"audio"}}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"sound":{"source":"ppt/media/chime.wav"}}})",
             "correct", ""},
            {R"({"rule_id":"R","type":"transition","selector":{"slide":1},"expected":{"sound":{"source":"media/chime.wav"}}})",
             "wrong", ""},
        });
}
