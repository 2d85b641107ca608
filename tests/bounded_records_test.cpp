// A window keeps only the latest of its records (log lines, haptics requests, ad requests,
// links, scene loads) so a long session does not grow; a headless run keeps every one of them
// for its dump. Both engines are made from the command line as the program makes them, and
// both are driven alike: what the window kept must be the newest part of what headless kept.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/Program.h"

namespace {

using Records = std::map<std::string, std::vector<std::string>>;

qb::EngineOptions optionsOf(std::vector<const char*> argv) {
    std::string err;
    auto cl = qb::parseCommandLine(static_cast<int>(argv.size()), argv.data(), err);
    if (!cl) throw std::runtime_error(err);
    qb::EngineOptions o = qb::engineOptions(*cl);
    o.memorySettings = true;
    return o;
}

// Three times each bound of every record, with a frame after every 50 entries as play would.
Records drive(qb::Engine& e) {
    const float dt = 1.0f / 60.0f;
    EXPECT_TRUE(e.openScene("ScenePaths").empty());
    e.step(dt);
    auto flood = [&](std::size_t n, const auto& make) {
        for (std::size_t i = 0; i < n; ++i) {
            make(i);
            if (i % 50 == 49) e.step(dt);
        }
    };
    flood(3 * qb::Engine::kKeptLogLines, [&](std::size_t i) { e.log().write("line " + std::to_string(i)); });
    flood(3 * qb::Engine::kKeptRequests, [&](std::size_t i) { e.haptics().playTransient(i / 10000.0f, 0.5f); });
    // An ad stays on screen while the requests after it are trimmed; its end must land on it,
    // or on nothing once it is gone, never on a later request. No frame passes meanwhile: the
    // window's ad pauses the game, a headless one does not.
    bool finished = false;
    e.ads().showRewardedVideo(qb::AdNetwork::Any, [&](bool f) { finished = f; });
    for (std::size_t i = 0; i < 3 * qb::Engine::kKeptRequests; ++i) e.ads().isBannerOnScreen();
    EXPECT_EQ(e.recordingAds()->endRewarded(true), "");
    EXPECT_TRUE(finished);
    // Refused links: the window's opener records them too and starts nothing.
    flood(3 * qb::Engine::kKeptRequests, [&](std::size_t i) { e.links().open("ftp://example.org/" + std::to_string(i)); });
    for (std::size_t i = 0; i < 3 * qb::Engine::kKeptLoads; ++i) {
        e.loadScene(i % 2 ? "ScenePaths" : "SceneNext");
        e.step(dt);
    }

    Records out;
    out["log"] = e.log().lines();
    for (const auto& r : e.recordingHaptics()->requests()) out["haptics"].push_back(r.describe());
    for (const auto& r : e.recordingAds()->requests())
        out["ads"].push_back(r.op + " " + r.outcome + " " + std::to_string(r.frame));
    for (const auto& r : e.recordingLinks()->records())
        out["links"].push_back(r.url + " " + r.reason + " " + std::to_string(r.frame));
    for (const auto& r : e.loadRecords())
        out["loads"].push_back(r.how + " " + r.scene + " " + std::to_string(r.requestedFrame) + " " +
                               std::to_string(r.activeFrame));
    return out;
}

TEST(BoundedRecords, AWindowKeepsTheNewestOfEachRecordAndAHeadlessRunKeepsThemAll) {
    const std::string fixture = std::string(QUIBBET_TEST_DIR) + "/fixtures/engine_scene";
    qb::setDiagQuiet(true);
    Records all, kept;
    {
        const qb::EngineOptions o = optionsOf({"quibbet", "--headless", "--script", "x.txt", "--content", fixture.c_str()});
        ASSERT_FALSE(o.boundedRecords);
        qb::Engine e(o);
        all = drive(e);
    }
    {
        const qb::EngineOptions o = optionsOf({"quibbet", "--content", fixture.c_str()});
        ASSERT_TRUE(o.boundedRecords);
        qb::Engine e(o);
        kept = drive(e);
    }
    qb::setDiagQuiet(false);
    const std::map<std::string, std::size_t> bounds = {{"log", qb::Engine::kKeptLogLines},
                                                       {"haptics", qb::Engine::kKeptRequests},
                                                       {"ads", qb::Engine::kKeptRequests},
                                                       {"links", qb::Engine::kKeptRequests},
                                                       {"loads", qb::Engine::kKeptLoads}};
    for (const auto& [name, bound] : bounds) {
        SCOPED_TRACE(name);
        const auto& a = all[name];
        const auto& k = kept[name];
        EXPECT_GE(a.size(), 3 * bound);  // headless: every entry
        EXPECT_GE(k.size(), bound);      // the window: the newest, between the bound and twice it
        ASSERT_LT(k.size(), 2 * bound);
        EXPECT_TRUE(std::equal(k.begin(), k.end(), a.end() - static_cast<std::ptrdiff_t>(k.size())))
            << "newest kept: " << k.back() << "\nnewest made: " << a.back();
    }
}

}  // namespace
