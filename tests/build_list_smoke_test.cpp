// Every scene of the build list, as content/build.json lists it when the test runs: opened
// headless and played, with a tap on each collider and a click on each button. A press that
// takes the game to another scene (a home button, a card) reopens the scene under test. No
// log line may report a failure, and nothing may crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/app/Headless.h"
#include "quibbet/Physics.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"
#include "support/ToyScene.h"

namespace {

// What a log line says when a step failed or content reached nothing.
const char* const kFailures[] = {"abandoned", "is empty", "no object at", " has no "};

// Plays `scene` of the content in `dir`; returns every problem seen, empty when it played clean.
std::vector<std::string> play(const std::string& dir, const std::string& scene, int* pressedOut = nullptr) {
    std::vector<std::string> problems;
    qb::Engine e(qb::EngineOptions{dir, "", true});
    if (auto errors = e.openScene(scene); !errors.empty()) return errors;
    qb::ScriptRunner run(e);
    auto line = [&](const std::string& l) {
        if (const std::string why = run.runLine(l); !why.empty()) problems.push_back(l + ": " + why);
    };
    line("seconds 1");
    std::vector<std::string> presses;
    for (auto& p : qbtest::pathsWith<qb::BoxCollider>(*e.activeScene())) presses.push_back("tap " + p);
    for (auto& p : qbtest::pathsWith<qb::Button>(*e.activeScene())) presses.push_back("click " + p);
    int pressed = 0;
    for (const std::string& press : presses) {
        if (pressed == 150) break;  // bounded however large a scene grows
        // A press may have hidden what comes later (a panel closed): only what shows is pressed.
        const qb::GameObject* o = e.findPath(press.substr(press.find(' ') + 1));
        if (!o || !o->activeInHierarchy()) continue;
        line(press);
        line("frames 30");
        ++pressed;
        if (e.activeSceneName() != scene)
            if (auto errors = e.openScene(scene); !errors.empty()) return errors;
    }
    line("seconds 2");
    if (pressedOut) *pressedOut = pressed;
    if (pressed == 0) problems.push_back("nothing to press");  // every scene has a home button or a card
    for (const std::string& l : e.log().lines())
        for (const char* f : kFailures)
            if (l.find(f) != std::string::npos) {
                problems.push_back("log: " + l);
                break;
            }
    return problems;
}

TEST(BuildListSmoke, EverySceneOfTheBuildListPlaysWithoutAFailure) {
    std::vector<std::string> scenes;
    {
        const qb::Content content(QUIBBET_CONTENT_DIR);  // build.json as it is now
        ASSERT_TRUE(content.buildErrors().empty()) << content.buildErrors().front();
        scenes = content.buildList();
    }
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) EXPECT_EQ(play(QUIBBET_CONTENT_DIR, scene), std::vector<std::string>{}) << scene;
}

TEST(BuildListSmoke, AFailureInAPressAndAPressThatLeavesTheSceneAreSeen) {
    const std::string dir = QUIBBET_TEST_DIR "/fixtures/smoke";
    // The button's call reaches an empty reference; the tap loads the other scene, which is reopened.
    EXPECT_EQ(play(dir, "Broken"), std::vector<std::string>{"log: ContentProbe: reference 'target' is empty; UseTarget abandoned"});
    int pressed = 0;
    EXPECT_EQ(play(dir, "Leaves", &pressed), std::vector<std::string>{});
    EXPECT_EQ(pressed, 2) << "the second home button is pressed in the reopened scene";
}

}  // namespace
