// The game's singletons belong to an engine: a second engine in the same process (a test
// opening its own) gets its own surviving ad handler, stopwatch and haptics service.
#include <string>

#include <gtest/gtest.h>

#include "shell/AdsHandler.h"
#include "shell/VibrationManager.h"
#include "platform/app/Headless.h"

namespace {

int handlers(qb::Engine& e) {
    int n = 0;
    for (auto& c : e.liveComponents())
        if (dynamic_cast<AdsHandler*>(c.get()) && !c->isDestroyed()) ++n;
    return n;
}

TEST(TwoEngines, EachKeepsItsOwnAdHandlerStopwatchAndHaptics) {
    qb::Engine a{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    ASSERT_TRUE(a.openScene("QuibbetMainMenu").empty());
    qb::ScriptRunner(a).frames(2);
    ASSERT_EQ(handlers(a), 1);
    AdsHandler::timeStore = 5.0f;
    VibrationManager& va = VibrationManager::Instance();
    va.isVibrate = false;
    AdsHandler* bareA = &AdsHandler::Instance();
    {
        qb::Engine b{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
        ASSERT_TRUE(b.openScene("QuibbetMainMenu").empty());
        qb::ScriptRunner(b).frames(2);
        // b's handler is the first b has seen: it survives instead of standing down for a's.
        EXPECT_EQ(handlers(b), 1);
        ASSERT_NE(b.findPath("AdsHandler"), nullptr);
        EXPECT_EQ(b.findPath("AdsHandler")->scene(), &b.persistentScene());
        EXPECT_NEAR(AdsHandler::timeStore, 2.0f / 60, 1e-5f);  // b's own stopwatch, from 0
        EXPECT_NE(&AdsHandler::Instance(), bareA);

        VibrationManager& vb = VibrationManager::Instance();
        EXPECT_NE(&vb, &va);
        EXPECT_TRUE(vb.isVibrate);
        vb.SoftVibration();
        EXPECT_EQ(b.recordingHaptics()->requests().size(), 1u);
        EXPECT_TRUE(a.recordingHaptics()->requests().empty());
    }
    // Back in a: its values are as it left them, and its handler still survives alone.
    EXPECT_EQ(&VibrationManager::Instance(), &va);
    EXPECT_EQ(&AdsHandler::Instance(), bareA);
    EXPECT_FALSE(va.isVibrate);
    EXPECT_EQ(AdsHandler::timeStore, 5.0f);
    ASSERT_TRUE(a.openScene("QuibbetMainMenu").empty());
    qb::ScriptRunner(a).frames(2);
    EXPECT_EQ(handlers(a), 1);
}

}  // namespace
