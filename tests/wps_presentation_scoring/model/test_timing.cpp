/*
 * Checks how slide timing and transition XML is turned into start times, animations, media
 * playbacks and a transition. The helpers build a small timing tree from strings: behaviours go
 * inside effects, and effects go inside the root and main-sequence nodes. The start-time tests
 * look up one time node by id, resolve it and compare a one-line summary; the others compare the
 * JSON of the nodes that the readers return. Parsed elements belong to their XmlSnippet, so a
 * snippet has to live as long as its elements are in use.
 */
#include <gtest/gtest.h>

#include "wps_presentation_scoring/model/timing.h"
#include "wps_presentation_scoring/model/xml_access.h"
#include "wps_presentation_scoring/xml_snippet.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::json;
using zedo::testing::XmlSnippet;

namespace {

// A slide whose timing tree holds `effects` under the root and main-sequence nodes.
std::string timing(const std::string& effects)
{
    // Ids 1 and 2 are used up here, so effects passed in are numbered from 3. A reused id would
    // hide the later node, since node() returns the first match.
    return R"(<p:sld><p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" nodeType="tmRoot"><p:childTnLst>)"
           R"(<p:seq><p:cTn id="2" dur="indefinite" nodeType="mainSeq"><p:childTnLst>)" +
           effects + R"(</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing></p:sld>)";
}

std::string effect(int id, const std::string& attributes, const std::string& conditions, const std::string& behaviours)
{
    // The last argument becomes the child list of the time node, so it may hold behaviours or
    // another whole effect, as the parent cycle test does.
    return "<p:par><p:cTn id=\"" + std::to_string(id) + "\" " + attributes + "><p:stCondLst>" + conditions +
           "</p:stCondLst><p:childTnLst>" + behaviours + "</p:childTnLst></p:cTn></p:par>";
}

std::string behaviour(int id, const std::string& element = "set", const std::string& attributes = "",
                      const std::string& duration = "500")
{
    // The target shape id is fixed at 5 and is separate from the time node ids: behaviour(5) in a
    // test below has a time node 5 that still targets shape 5. Tests that want a target name must
    // map "5" in their ShapeNames.
    return "<p:" + element + " " + attributes + "><p:cBhvr><p:cTn id=\"" + std::to_string(id) + "\" dur=\"" +
           duration + "\"/><p:tgtEl><p:spTgt spid=\"5\"/></p:tgtEl></p:cBhvr></p:" + element + ">";
}

const zedo::formats::XmlElement* node(const XmlSnippet& slide, const std::string& id)
{
    // Gives a pointer into the tree owned by the snippet, so it must not be kept beyond it.
    return xml::find_first(&slide.element(), [&](const zedo::formats::XmlElement& element) {
        return xml::is(element, xml::Ns::p, "cTn") && element.attribute("id") == id;
    });
}

std::string start_of(const XmlSnippet& slide, const std::string& id)
{
    // The resolver is built afresh for each query, so one lookup in a test cannot affect the next.
    const TimingResolver resolver(xml::child(&slide.element(), xml::Ns::p, "timing"));
    const Start start = resolver.effective_start(node(slide, id));
    if (!start) {
        return "infeasible";
    }
    // The summary reads as mode, offset in milliseconds, finiteness and event. For example, "auto
    // 2250 finite "onEnd"" starts by itself 2250 ms in, and a start without an event ends in a
    // bare null.
    return std::string(start->automatic ? "auto" : "click") + " " + std::to_string(start->offset) +
           (start->local_finite ? " finite " : " unbounded ") + json(start->event);
}

} // namespace

TEST(AnimationTiming, EffectiveStartsOfConditions)
{
    // Pairs of effect XML and expected summary. An indefinite delay gives offset 0 but marks the
    // start unbounded. With no condition at all the node type decides: withEffect is automatic,
    // clickEffect waits for a click. An onBegin condition is automatic when it targets the slide,
    // but not when it targets a shape.
    const std::pair<std::string, std::string> cases[] = {
        // A click effect whose only condition is a delay starts by itself, counted as "with previous".
        {effect(3, R"(nodeType="clickEffect")", R"(<p:cond delay="500"/>)", ""), R"(auto 500 finite "withPrevious")"},
        // A click with a delay keeps the delay for ordering but never starts by itself.
        {effect(3, R"(nodeType="clickEffect")", R"(<p:cond evt="onClick" delay="500"/>)", ""),
         R"(click 500 finite "onClick")"},
        {effect(3, R"(nodeType="clickEffect")", R"(<p:cond delay="indefinite"/>)", ""),
         R"(click 0 unbounded "onClick")"},
        {effect(3, R"(nodeType="withEffect")", "", ""), R"(auto 0 finite "withPrevious")"},
        {effect(3, R"(nodeType="clickEffect")", "", ""), R"(click 0 finite "onClick")"},
        {effect(3, "", R"(<p:cond evt="onBegin" delay="0"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond>)", ""),
         R"(auto 0 finite "onBegin")"},
        {effect(3, "", R"(<p:cond evt="onBegin"><p:tgtEl><p:spTgt spid="4"/></p:tgtEl></p:cond>)", ""),
         R"(click 0 finite "onBegin")"},
        // The earliest automatic choice wins over an earlier click.
        {effect(3, "", R"(<p:cond evt="onClick" delay="0"/><p:cond delay="700"/><p:cond delay="300"/>)", ""),
         R"(auto 300 finite null)"},
    };
    for (const auto& [xml, expected] : cases) {
        const XmlSnippet slide(timing(xml));
        EXPECT_EQ(start_of(slide, "3"), expected) << xml;
    }
}

TEST(AnimationTiming, EndDependenciesAndCycles)
{
    // Starts at 0 and lasts 2000 ms, so its end is known exactly.
    const std::string first = effect(3, R"(nodeType="withEffect" dur="2000")", R"(<p:cond delay="0"/>)", "");
    const XmlSnippet after(timing(
        first + effect(4, R"(nodeType="afterEffect")", R"(<p:cond evt="onEnd" delay="250"><p:tn val="3"/></p:cond>)", "")));
    // The end of node 3 at 0 + 2000, plus the condition's own delay of 250, gives 2250.
    EXPECT_EQ(start_of(after, "4"), R"(auto 2250 finite "onEnd")");

    // Without a dur of its own the dependency lasts as long as the longest node below it.
    const XmlSnippet nested(timing(
        effect(3, R"(nodeType="withEffect")", R"(<p:cond delay="100"/>)", behaviour(5, "set", "", "1500")) +
        effect(4, "", R"(<p:cond evt="end"><p:tn val="3"/></p:cond>)", "")));
    // Node 3 starts at 100 and its only behaviour lasts 1500, hence 1600. The event is reported as
    // written, "end" and not "onEnd".
    EXPECT_EQ(start_of(nested, "4"), R"(auto 1600 finite "end")");

    const XmlSnippet unbounded(timing(
        effect(3, R"(nodeType="withEffect" dur="indefinite")", R"(<p:cond delay="0"/>)", "") +
        effect(4, "", R"(<p:cond evt="onEnd"><p:tn val="3"/></p:cond>)", "")));
    // An indefinite duration has no end to wait for, so node 4 cannot start by itself. rfind with
    // position 0 is a prefix test; the rest of the summary is left open.
    EXPECT_EQ(start_of(unbounded, "4").rfind("click", 0), 0u);

    const XmlSnippet cycle(timing(effect(3, R"(dur="100")", R"(<p:cond evt="onEnd"><p:tn val="4"/></p:cond>)", "") +
                                  effect(4, R"(dur="100")", R"(<p:cond evt="onEnd"><p:tn val="3"/></p:cond>)", "")));
    // Nodes 3 and 4 wait for each other's end. Resolving has to stop, and neither node may come
    // out as automatic, whichever of them is asked for first.
    EXPECT_EQ(start_of(cycle, "3").rfind("click", 0), 0u);
    EXPECT_EQ(start_of(cycle, "4").rfind("click", 0), 0u);
    // A node that waits for its own child: the child's parent is already being resolved, so the dependency is
    // infeasible and the node never starts by itself.
    const XmlSnippet parent_cycle(timing(effect(3, "", R"(<p:cond evt="begin"><p:tn val="6"/></p:cond>)",
                                                effect(6, "", R"(<p:cond delay="0"/>)", ""))));
    // Unlike in the mutual cycle above, the whole summary is pinned here: the offset stays 0 and
    // finite, and the event of the failed condition is kept.
    EXPECT_EQ(start_of(parent_cycle, "3"), R"(click 0 finite "begin")");
}

TEST(AnimationTiming, BehavioursAndLogicalEffects)
{
    // Maps shape ids to names; 5 is the id that behaviour() writes as its target.
    const ShapeNames names{{"5", "Title 1"}};
    // One effect with two behaviours, so the animation list and the effect list below differ in
    // length.
    const std::string fly = effect(3, R"(presetID="2" presetSubtype="8" presetClass="entr" nodeType="withEffect")",
                                   R"(<p:cond delay="0"/>)",
                                   behaviour(10, "set", "") + behaviour(11, "anim", R"(by="0.5")"));
    const std::string wipe = effect(
        4, R"(presetID="22" presetSubtype="4" presetClass="entr" nodeType="afterEffect" grpId="0")",
        R"(<p:cond delay="500"/>)", behaviour(12, "animEffect", R"x(transition="in" filter="wipe(down)")x"));
    const XmlSnippet slide(timing(fly + wipe));
    const auto animations = read_animations(slide.element(), names);
    // One entry for each behaviour: two from the fly and one from the wipe. The assertion also
    // guards the indexes used below.
    ASSERT_EQ(animations.size(), 3u);
    // The numbers and the trigger come from the enclosing effect, the category and duration from
    // the behaviour itself. The direction is still null at this level, although the logical effect
    // below reports "left".
    EXPECT_EQ(json(animations[0]->canonical_dict()),
              R"({"category":"set","delay_ms":0,"direction":null,"duration_ms":500,"effect":"set","group_id":null,)"
              R"("iterate_interval":null,"iterate_type":null,"order":1,"preset_class":"entr","preset_id":2,)"
              R"("preset_subtype":8,"repeat":null,"target_name":"Title 1","text_grouping":null,"trigger":"withPrevious"})");
    // This behaviour is described by its "by" value, kept as text, while the next one is described
    // by its filter.
    EXPECT_EQ(json(animations[1]->value("effect")), R"("0.5")");
    EXPECT_EQ(json(animations[2]->value("effect")), R"x("wipe(down)")x");
    const auto effects = animation_effects(animations);
    // The two fly behaviours collapse into one effect, leaving two in all. Subtype 8 reads as
    // "left" for the fly, and subtype 4 as "down" for the wipe. The wipe's offset of 500 is just
    // its own delay: the 500 ms of the fly before it are not added, and follows_previous records
    // that dependency instead.
    EXPECT_EQ(json(effects),
              R"([{"automatic":true,"direction":"left","duration_ms":500,"effect":"fly","follows_previous":false,)"
              R"("order":1,"paragraph_range":null,"start_is_finite":true,"start_offset_ms":0,"target_name":"Title 1",)"
              R"("trigger":"withPrevious"},{"automatic":true,"direction":"down","duration_ms":500,"effect":"wipe",)"
              R"("follows_previous":true,"order":2,"paragraph_range":null,"start_is_finite":true,"start_offset_ms":500,)"
              R"("target_name":"Title 1","trigger":"afterPrevious"}])");

    const std::string odd_wipe = effect(4, R"(presetID="22" presetSubtype="4" nodeType="clickEffect")", "",
                                        behaviour(12, "animEffect", R"x(filter="wipe(up)")x"));
    // The filter says up, while subtype 4 went with "down" in the wipe above. The expected
    // direction is null, not either of the two.
    const auto odd = animation_effects(read_animations(XmlSnippet(timing(odd_wipe)).element(), names));
    EXPECT_EQ(json(*odd.items()[0].get("direction")), "null");
    EXPECT_EQ(json(*odd.items()[0].get("trigger")), R"("onClick")");
    EXPECT_FALSE(odd.items()[0].get("automatic")->as_bool());
    // A slide with no timing element gives an empty list, not an error.
    EXPECT_TRUE(read_animations(XmlSnippet("<p:sld/>").element(), names).empty());
}

TEST(AnimationTiming, MediaPlaybacksCopyTheShapePlayback)
{
    NodePtr shape = make_node("ShapeModel");
    shape->set("name", "Movie");
    NodePtr own = make_node("PlaybackModel");
    // The video element in the XML says nothing about looping, so "loop":true in the result can
    // only come from this node.
    own->set("loop", true);
    own->set("kind", "video");
    shape->set("playback", own);
    const XmlSnippet slide(timing(
        R"(<p:video fullScrn="1"><p:cMediaNode numSld="3" showWhenStopped="0"><p:cTn id="7" repeatCount="2000"><p:stCondLst><p:cond evt="onClick" delay="0"/></p:stCondLst>)"
        R"(<p:endCondLst><p:cond evt="onStopAudio"/><p:cond delay="1"/></p:endCondLst></p:cTn><p:tgtEl><p:spTgt spid="9"/></p:tgtEl></p:cMediaNode></p:video>)"
        R"(<p:audio><p:cMediaNode><p:cTn id="8"/><p:tgtEl><p:spTgt spid="99"/></p:tgtEl></p:cMediaNode></p:audio><p:audio/>)"));
    // Three media elements give two playbacks: the last audio has no cMediaNode and is skipped.
    // The second stays in the list although its shape id 99 has no name, which leaves target_name
    // null.
    const auto playbacks = read_media_playbacks(slide.element(), {{"9", "Movie"}}, {shape});
    ASSERT_EQ(playbacks.size(), 2u);
    // Slide values are laid over the copied shape values. The repeat count stays text, and only
    // the end condition that carries an event reaches end_events; the one with just a delay adds
    // nothing.
    EXPECT_EQ(json(playbacks[0]->canonical_dict()),
              R"({"across_slides":null,"delay_ms":0,"end_events":["onStopAudio"],"full_screen":true,"kind":"video",)"
              R"("loop":true,"media":null,"muted":null,"order":1,"play":null,"repeat":"2000","show_when_stopped":false,)"
              R"("slide_count":3,"source":null,"target_name":"Movie","trigger":"onClick","trim_end":null,)"
              R"("trim_start":null,"volume":null})");
    EXPECT_TRUE(own->value("order").is_null()); // the shape's own playback is not changed
    EXPECT_EQ(json(playbacks[1]->value("target_name")), "null");
    EXPECT_EQ(json(playbacks[1]->value("kind")), R"("audio")");
}

TEST(SlideTransition, DirectChoiceAndFallback)
{
    // Wraps a body in a slide and returns the transition as JSON. No sound lookup is passed, so
    // bodies used with it must not refer to an embedded sound; the sound case below calls
    // read_transition directly.
    const auto transition = [](const std::string& body) {
        return json(read_transition(XmlSnippet("<p:sld>" + body + "</p:sld>").element(), nullptr)->canonical_dict());
    };
    // A slide without the element still yields a node, with present false and advancing on click
    // as the default.
    EXPECT_EQ(transition(""), R"({"advance_after_ms":null,"advance_on_click":true,"duration":null,"duration_ms":null,)"
                              R"("effect":null,"effect_options":{},"present":false,"sound":null})");
    // An element that sets no effect, sound or automatic advance is no transition, with a speed or without:
    // programs write one on every untouched slide.
    for (const char* empty : {"<p:transition/>", R"(<p:transition spd="slow"></p:transition>)",
                              R"(<mc:AlternateContent><mc:Choice Requires="p14"><p:transition spd="slow" p14:dur="2000">)"
                              R"(</p:transition></mc:Choice><mc:Fallback><p:transition spd="slow"/></mc:Fallback>)"
                              R"(</mc:AlternateContent>)"}) {
        EXPECT_EQ(transition(empty), transition("")) << empty;
    }
    // Without an effect, a slide that waits, stops advancing on a click or plays a sound still has one.
    for (const char* kept : {R"(<p:transition advTm="3000"/>)", R"(<p:transition advClick="0"/>)"}) {
        // Only the present flag is checked here; the exact values for both attributes are covered
        // by the next expectation.
        EXPECT_NE(transition(kept).find(R"("present":true)"), std::string::npos) << kept;
    }
    // The wipe names no direction, so "l" is the default being filled in. The speed word gives
    // duration only; duration_ms stays null because there is no p14:dur.
    EXPECT_EQ(transition(R"(<p:transition spd="fast" advClick="0" advTm="3000"><p:sndAc/><p:wipe/></p:transition>)"),
              R"({"advance_after_ms":3000,"advance_on_click":false,"duration":"fast","duration_ms":null,)"
              R"("effect":"wipe","effect_options":{"dir":"l"},"present":true,"sound":null})");
    // The two branches hold different effects, so the reported effect shows which one was read:
    // vortex for the Choice, fade for the Fallback.
    const std::string choice =
        R"(<mc:AlternateContent><mc:Choice Requires="p14"><p:transition spd="slow" p14:dur="1200"><p14:vortex dir="r"/></p:transition></mc:Choice>)"
        R"(<mc:Fallback><p:transition spd="slow"><p:fade/></p:transition></mc:Fallback></mc:AlternateContent>)";
    EXPECT_EQ(transition(choice), R"({"advance_after_ms":null,"advance_on_click":true,"duration":"slow",)"
                                  R"("duration_ms":1200,"effect":"vortex","effect_options":{"dir":"r"},"present":true,"sound":null})");
    std::string foreign = choice;
    // Replacing zero characters inserts the foreign element just before the vortex. An element
    // from an unknown namespace makes the whole Choice unusable, even though its Requires is still
    // accepted.
    foreign.replace(foreign.find("<p14:vortex"), 0, R"(<x:odd xmlns:x="urn:unknown"/>)");
    EXPECT_NE(transition(foreign).find(R"("effect":"fade")"), std::string::npos);
    std::string unknown_prefix = choice;
    // 14 is the length of Requires="p14" with its quotes, so the whole attribute is swapped. The
    // content is unchanged, which leaves the Requires value as the only reason to fall back.
    unknown_prefix.replace(unknown_prefix.find("Requires=\"p14\""), 14, "Requires=\"a\"");
    EXPECT_NE(transition(unknown_prefix).find(R"("effect":"fade")"), std::string::npos);

    NodePtr sound = make_node("MediaModel");
    sound->set("part_name", "ppt/media/audio1.wav");
    const NodePtr with_sound = read_transition(
        XmlSnippet(R"(<p:sld><p:transition><p:sndAc><p:stSnd loop="1"><p:snd r:embed="rId4" name="x"/></p:stSnd></p:sndAc></p:transition></p:sld>)")
            .element(),
        [&](const std::string& id) { return id == "rId4" ? sound : nullptr; });
    // Compares the nodes themselves, so the transition must hold the very node that the lookup
    // returned, not a copy.
    EXPECT_EQ(with_sound->get("sound").node(), sound);
    EXPECT_EQ(json(with_sound->value("sound_loop")), "true");
}

TEST(AnimationTiming, HostileDependencyTreesStayBounded)
{
    // Every node waits for the ends of the next two: resolving the first would take 2^300 steps unbounded.
    std::string effects;
    // Makes 300 nodes, ids 3 to 302. Each refers only to higher ids, so there is no cycle to
    // detect and the work must be limited in another way. The last two also refer to ids 303 and
    // 304, which do not exist.
    for (int id = 3; id < 303; ++id) {
        effects += effect(id, R"(dur="10")",
                          "<p:cond evt=\"onEnd\"><p:tn val=\"" + std::to_string(id + 1) + "\"/></p:cond><p:cond evt=\"onEnd\"><p:tn val=\"" +
                              std::to_string(id + 2) + "\"/></p:cond>",
                          "");
    }
    const XmlSnippet slide(timing(effects));
    // Finishing quickly is the main point here; the node must also not be reported as starting by
    // itself.
    EXPECT_EQ(start_of(slide, "3").rfind("click", 0), 0u);
    // A short chain still resolves exactly.
    const XmlSnippet chain(timing(effect(3, R"(nodeType="withEffect" dur="100")", R"(<p:cond delay="0"/>)", "") +
                                  effect(4, R"(dur="100")", R"(<p:cond evt="onEnd"><p:tn val="3"/></p:cond>)", "") +
                                  effect(5, "", R"(<p:cond evt="onEnd"><p:tn val="4"/></p:cond>)", "")));
    // 0 + 100 for node 3 plus 100 for node 4 gives 200, so the limit on work must not cut short a
    // plain chain.
    EXPECT_EQ(start_of(chain, "5"), R"(auto 200 finite "onEnd")");
}
