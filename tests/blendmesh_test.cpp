// Meshes with an animated form (petal, ripple) and the stretching-rubber loop that joins
// without a click.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/content/Synth.h"
#include "platform/content/BlendMeshes.h"

namespace {

using nlohmann::json;

// --- meshes with an animated form ------------------------------------------------------------

TEST(BlendMeshes, PetalOpensFlatAndRippleSwapsCrestsAndTroughs) {
    const qb::Mesh petal = qb::makePetal({});
    ASSERT_EQ(petal.blendShapes.size(), 1u);
    // The deltas are offsets from the closed form, so position plus delta is the vertex of the
    // fully open petal. The sizes are asserted first because the loop below indexes both arrays
    // with one counter.
    const auto& d = petal.blendShapes[0].deltaPositions;
    ASSERT_EQ(d.size(), petal.positions.size());
    ASSERT_EQ(petal.normals.size(), petal.positions.size());
    float closedTop = 0, openTop = 0, tipY = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const glm::vec3 open = petal.positions[i] + d[i];
        closedTop = std::max(closedTop, petal.positions[i].z);
        openTop = std::max(openTop, open.z);
        tipY = std::max(tipY, open.y);
    }
    // Default parameters, matching the empty ones the petal was made from, so the limits follow if
    // a default changes.
    const qb::PetalParams p;
    EXPECT_GT(closedTop, 0.5f * p.length) << "closed, the tip curls up towards the camera";
    EXPECT_LE(openTop, p.cup + 1e-4f) << "open, it lies flat but for its cup";
    // Opening must unroll the petal to its full length, neither stretching nor shortening it.
    EXPECT_NEAR(tipY, p.length, 1e-4);

    const qb::Mesh ripple = qb::makeRipple({});
    ASSERT_EQ(ripple.blendShapes.size(), 1u);
    float crest = 0;
    for (std::size_t i = 0; i < ripple.positions.size(); ++i) {
        // Swapping means z changes sign, so the delta must be -2z: a crest at 0.1 needs -0.2 to
        // land at -0.1.
        const glm::vec3 swapped = ripple.positions[i] + ripple.blendShapes[0].deltaPositions[i];
        EXPECT_NEAR(swapped.z, -ripple.positions[i].z, 1e-5);
        crest = std::max(crest, ripple.positions[i].z);
        EXPECT_GT(ripple.normals[i].z, 0.5f) << "faces the camera";
    }
    // A flat sheet would pass the sign check above, since 0 equals -0; this demands real height.
    EXPECT_GT(crest, 0.5f * qb::RippleParams{}.amplitude);

    std::string error;
    EXPECT_TRUE(qb::makeMesh(json::parse(R"({"gen":"petal","length":2,"closed":90})"), error)) << error;
    EXPECT_FALSE(qb::makeMesh(json::parse(R"({"gen":"ripple","waves":-1})"), error));
    // The refusal has to name the offending key, so that a content author can find it.
    EXPECT_NE(error.find("waves"), std::string::npos) << error;
}

// --- the stretching-rubber loop ----------------------------------------------------------------

TEST(StretchLoop, JoinsWithoutAClickAndKeepsItsLoudnessAcrossTheSeam) {
    for (std::uint32_t seed : {1u, 5u, 9u}) {
        qb::StretchParams p;
        p.seed = seed;
        const qb::AudioClip c = qb::synthStretchLoop(p);
        ASSERT_TRUE(c.loopable);
        EXPECT_NEAR(c.lengthSeconds(), p.duration, 1e-3);
        const std::vector<float>& s = c.samples;
        double step = 0, peak = 0;
        for (std::size_t i = 1; i < s.size(); ++i) step += static_cast<double>(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        for (float v : s) peak = std::max(peak, static_cast<double>(std::fabs(v)));
        // Root mean square of the differences between neighbouring samples; n samples have n - 1
        // of them.
        step = std::sqrt(step / static_cast<double>(s.size() - 1));
        EXPECT_LE(peak, qb::kSynthMaxPeak + 1e-6);
        // When the loop wraps, the last sample is followed by the first, so this difference is one
        // more step. It may not stand out from the ordinary ones: with a typical step of 0.01 it
        // must stay under 0.03.
        EXPECT_LT(std::fabs(s.front() - s.back()), 3.0 * step) << "seed " << seed;
        auto rms = [&](std::size_t from, std::size_t n) {
            double e = 0;
            for (std::size_t i = from; i < from + n; ++i) e += static_cast<double>(s[i]) * s[i];
            return std::sqrt(e / static_cast<double>(n));
        };
        // Compares the first and last twentieth of the clip, the stretches that meet at the seam.
        const std::size_t w = s.size() / 20;
        EXPECT_NEAR(rms(0, w), rms(s.size() - w, w), 0.3 * rms(0, s.size())) << "seed " << seed;
    }
    std::string error;
    const qb::AudioClipPtr j = qb::makeClip(json::parse(R"({"synth":"stretch","pitch":140,"wobble":0.4})"), error);
    ASSERT_TRUE(j) << error;
    EXPECT_TRUE(j->loopable);
    EXPECT_FALSE(qb::makeClip(json::parse(R"({"synth":"stretch","wobble":2})"), error));
    EXPECT_NE(error.find("wobble"), std::string::npos) << error;
}

}  // namespace
