// The engine parts the single-button toy stands on: the looping animation component (its
// curves, its content entry) and the point light as drawn.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quibbet/Animator.h"
#include "platform/content/Content.h"
#include "platform/render/Offscreen.h"
#include "support/ToyScene.h"

namespace {

using nlohmann::json;
using qb::AnimationTrack;

// --- curves --------------------------------------------------------------------------------

TEST(AnimationTrack, CurvesLoopOverTheirPeriod) {
    struct Case {
        AnimationTrack::Curve curve;
        float phase;
        double at;  // seconds, period 2
        float expected;
    };
    using C = AnimationTrack::Curve;
    // Values run from 0 to 100 over 2 s. Sine and ping-pong peak at half the period, so 7.0 s is
    // 3.5 loops and gives 100. Linear climbs through the whole period and drops back: 2.5 s is
    // 1.25 loops, which gives 25. Phase is a share of the period added to the time, so linear with
    // phase 0.5 at 1.0 s stands at 0.5 + 0.5 = 1 loop, which wraps to 0.
    const Case cases[] = {
        {C::Sine, 0, 0.0, 0},      {C::Sine, 0, 0.5, 50},     {C::Sine, 0, 1.0, 100},   {C::Sine, 0, 2.0, 0},
        {C::Sine, 0, 7.0, 100},    {C::PingPong, 0, 0.5, 50}, {C::PingPong, 0, 1.5, 50}, {C::PingPong, 0, 1.0, 100},
        {C::Linear, 0, 1.5, 75},   {C::Linear, 0, 2.5, 25},   {C::Sine, 0.25f, 0.0, 50}, {C::Linear, 0.5f, 1.0, 0},
    };
    for (const Case& c : cases) {
        AnimationTrack t;
        t.from = glm::vec3(0);
        t.to = glm::vec3(100);
        t.period = 2.0f;
        t.phase = c.phase;
        t.curve = c.curve;
        EXPECT_NEAR(t.valueAt(c.at).x, c.expected, 1e-3) << static_cast<int>(c.curve) << " at " << c.at;
    }
}

TEST(AnimationTrack, SeamlessWhereTheLoopJoins) {
    // Sine and ping-pong meet themselves; a linear turn of 0 to 360 degrees is the same pose.
    AnimationTrack t;
    t.from = glm::vec3(10);
    t.to = glm::vec3(90);
    t.period = 1.5f;
    // Linear is left out because it jumps from 90 back to 10 at the join.
    for (auto c : {AnimationTrack::Curve::Sine, AnimationTrack::Curve::PingPong}) {
        t.curve = c;
        // One microsecond moves ping-pong by about 0.0001 here, well inside the tolerance, so only
        // a real jump fails.
        EXPECT_NEAR(t.valueAt(1.5 - 1e-6).x, t.valueAt(1.5).x, 1e-3);
    }
}

// --- content entry ---------------------------------------------------------------------------

std::vector<std::string> buildWith(const json& animator) {
    // Returns the build's errors if the scene cannot be built, otherwise what the contract check
    // finds. An empty list means the animator passed both.
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::SceneDoc doc;
    doc.name = "Inline";
    doc.file = "inline.json";
    // The smallest scene that can hold the animator: one object with a skinned mesh, so that a
    // blend track has something to drive.
    doc.root = {{"meshes", {{"pool", {{"gen", "ripple"}}}}},
                {"objects", json::array({{{"name", "Pool"},
                                          {"components", json::array({{{"type", "SkinnedMeshRenderer"}, {"mesh", "pool"}},
                                                                      animator})}}})}};
    qb::BuildResult r = e.content().build(doc, 1);
    if (!r.ok()) return r.errors;
    return e.content().checkContracts(*r.scene);
}

TEST(AnimatorContent, TracksAreCheckedWhenTheSceneIsBuilt) {
    const std::pair<json, const char*> cases[] = {
        {json::parse(R"({"type":"Animator","tracks":[{"property":"blend","from":0,"to":100,"period":2},
                         {"property":"rotation","from":[0,0,0],"to":[0,0,360],"period":9,"curve":"linear","phase":0.5}]})"), ""},
        {json::parse(R"({"type":"Animator","tracks":[{"property":"spin","from":0,"to":1}]})"),
         "/tracks/0/property: unknown property \"spin\" (known: blend, position, rotation, scale)"},
        {json::parse(R"({"type":"Animator","tracks":[{"property":"blend","from":0,"to":1,"curve":"bounce"}]})"),
         "/tracks/0/curve: unknown curve \"bounce\" (known: sine, pingpong, linear)"},
        {json::parse(R"({"type":"Animator","tracks":[{"property":"blend","from":0,"to":1,"period":0}]})"),
         "/tracks/0/period: must be more than 0 seconds"},
        {json::parse(R"({"type":"Animator","tracks":[{"property":"position","from":0,"to":[1,2,3]}]})"),
         "/tracks/0/from: expected an array of 3 numbers"},
        {json::parse(R"({"type":"Animator","tracks":[{"property":"blend","from":0,"to":1,"speed":2}]})"),
         "/tracks/0/speed: unknown key"},
        {json::parse(R"({"type":"Animator","tracks":[{"property":"blend","blendShape":1,"from":0,"to":1}]})"),
         "Animator.tracks/0: drives blend shape 1 but 'Pool' has no skinned mesh with that blend shape"},
    };
    for (const auto& [spec, expected] : cases) {
        std::string all;
        for (auto& p : buildWith(spec)) all += p + "\n";
        // An empty expectation needs its own branch, since searching for an empty string succeeds
        // in whatever text is there. The other cases look for their message anywhere in the joined
        // list.
        if (std::string(expected).empty()) EXPECT_EQ(all, "") << spec.dump();
        else EXPECT_NE(all.find(expected), std::string::npos) << "expected \"" << expected << "\" in:\n" << all;
    }
}

// --- the point light, drawn ------------------------------------------------------------------

TEST(PointLightRender, TheHeldButtonGlowsAndLightsThePoolAroundIt) {
    std::string why;
    // Drawing needs a GL context, so a machine without one skips the test instead of failing it.
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << "no offscreen OpenGL ES here: " << why;
    qbtest::ToyScene s("BigButton");
    s.e.setScreenSize({360, 640});
    s.frames(1);
    // Brightness of one pixel in tightly packed RGB rows of 360 pixels. The point (20, 620) starts
    // at byte (620 * 360 + 20) * 3 = 669660. The width must match the size drawn below, and the
    // point must lie inside the picture.
    auto luma = [&](const std::vector<std::uint8_t>& rgb, glm::vec2 p) {
        const std::size_t i = (static_cast<std::size_t>(p.y) * 360 + static_cast<std::size_t>(p.x)) * 3;
        return 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
    };
    glm::vec2 cap, pool;
    std::string err;
    ASSERT_TRUE(s.run.screenPointOf("ButtonBase/Button", cap, err)) << err;
    pool = cap + glm::vec2(0, 120);  // the water in front of the housing
    std::vector<std::uint8_t> off, on;
    ASSERT_EQ(qb::renderOffscreen(s.e, {360, 640}, off), "");
    // Switched on directly, with no frame run between the two pictures, so the light is the only
    // thing that differs and the cap has not moved under the sampled point.
    s.obj("ButtonBase/Light").setActive(true);
    ASSERT_EQ(qb::renderOffscreen(s.e, {360, 640}, on), "");
    EXPECT_GT(luma(on, cap), luma(off, cap) + 10) << "the lit cap is brighter";
    EXPECT_GT(luma(on, pool), luma(off, pool) + 4) << "and so is the water near it";
    // A control point: if the whole picture became brighter, the two checks above would pass but
    // this one would not.
    const glm::vec2 far(20, 620);  // out of the light's range
    EXPECT_NEAR(luma(on, far), luma(off, far), 1.0);
}

}  // namespace
