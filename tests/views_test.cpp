// The camera pair and the three panel switches, on a fixture of bare objects that every
// switch shares, called through their registered operations as UI buttons call them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "views/ButtonPanels.h"

namespace {

// Opens one fixture scene per test, drives the panel components in it and compares which objects
// are active afterwards. A table gives each component's sizes, and the looping tests derive the
// expected state from it, so one body serves all three. Most operations go through the script
// runner, where an empty result means success. Later tests take the component itself, to call its
// methods or damage its lists before checking the contracts or the log.
struct Member {
    const char* object;
    const char* type;
    // With 4 tabs, ShowButtons must leave tab0 and tab1 active and switch tab2 and tab3 off.
    int tabs;      // tab looks, the first half closed
    int swatches;
    // Decides who switches the camera in the camera test, and which camera button is expected
    // after a hide and show.
    bool tracksView;
};
const Member kMembers[] = {
    {"Two", "ShowHideButtonsTwo", 4, 12, true},
    {"Three", "ShowHideButtonsThree", 4, 16, true},
    {"One", "ShowHideButtons", 6, 17, false},
};

class Views : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running on a scene that did not open.
        auto errs = e.openScene("Panels");
        ASSERT_TRUE(errs.empty()) << errs.front();
        run.frames(1);
    }
    // The assertion returns from this helper only, so the calling test carries on after a failed
    // call.
    void call(const std::string& object, const std::string& type, const std::string& op) {
        ASSERT_EQ(run.runLine("call " + object + " " + type + " " + op), "") << op;
    }
    // Looks under Panel first, then for the bare path, so buttons and views share one helper. It
    // returns a reference, so a missing object throws.
    qb::GameObject& obj(const std::string& name) {
        qb::GameObject* o = e.findPath("Panel/" + name);
        if (!o) o = e.findPath(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool on(const std::string& name) { return obj(name).activeSelf(); }
    // Reaches the direct children of Panel only.
    void setAll(bool v) {
        for (auto& c : obj("Panel").children()) c->setActive(v);
    }
    static std::string tab(int i) { return "tab" + std::to_string(i); }
    static std::string mini(int i) { return "mini" + std::to_string(i); }

    // Must stay declared before the runner, which is constructed from it.
    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/views", "", true}};
    qb::ScriptRunner run{e};
};

TEST_F(Views, ShowButtonsClosesEveryTabAndRowOfItsOwnRange) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.type);
        // With everything on, an object that ends up off was switched off by the call, and an
        // untouched one still reads on.
        setAll(true);
        call(m.object, m.type, "ShowButtons");
        EXPECT_FALSE(on("show"));
        EXPECT_TRUE(on("hide"));
        EXPECT_TRUE(on("camSwitch"));
        EXPECT_FALSE(on("camBack"));
        for (int i = 0; i < m.tabs; ++i) EXPECT_EQ(on(tab(i)), i < m.tabs / 2) << tab(i);
        for (int i = 0; i < 17; ++i) EXPECT_EQ(on(mini(i)), i >= m.swatches) << mini(i);  // past its range: untouched
        // The smaller panels must leave alone the last two tabs, which only the six-tab panel
        // covers.
        if (m.tabs == 4) {
            EXPECT_TRUE(on(tab(4)) && on(tab(5)));
        }
    }
}

TEST_F(Views, HideButtonsLeavesOnlyTheShowButton) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.type);
        setAll(true);
        call(m.object, m.type, "HideButtons");
        EXPECT_TRUE(on("show"));
        EXPECT_FALSE(on("hide"));
        EXPECT_FALSE(on("camSwitch"));
        EXPECT_FALSE(on("camBack"));
        for (int i = 0; i < m.tabs; ++i) EXPECT_FALSE(on(tab(i))) << tab(i);
        // With 12 swatches, mini0 to mini11 go off and mini12 to mini16 stay on.
        for (int i = 0; i < 17; ++i) EXPECT_EQ(on(mini(i)), i >= m.swatches) << mini(i);
    }
}

TEST_F(Views, CameraSwitchesAreIdempotentAndShowButtonsOffersTheViewsSwitchOnlyWhereItTracksTheView) {
    // The switches that track the view bring back the switch-back button after a hide;
    // ShowHideButtons knows nothing of a switch made by another component.
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.type);
        const char* switcher = m.tracksView ? m.object : "Views";
        const char* switcherType = m.tracksView ? m.type : "CameraPosition";
        // The second round would catch an operation that toggles instead of setting a state.
        for (int twice = 0; twice < 2; ++twice) {
            call(switcher, switcherType, "ChangeCameraPosition");
            EXPECT_FALSE(obj("View0").activeSelf());
            EXPECT_TRUE(obj("View1").activeSelf());
            EXPECT_FALSE(on("camSwitch"));
            EXPECT_TRUE(on("camBack"));
        }
        call(m.object, m.type, "HideButtons");
        call(m.object, m.type, "ShowButtons");
        EXPECT_EQ(on("camSwitch"), !m.tracksView);
        EXPECT_EQ(on("camBack"), m.tracksView);
        EXPECT_TRUE(obj("View1").activeSelf());  // the panel never touches the views

        // Besides testing the reset, this returns the shared views to the first one before the
        // next table row.
        for (int twice = 0; twice < 2; ++twice) {
            call(switcher, switcherType, "ResetCameraPosition");
            EXPECT_TRUE(obj("View0").activeSelf());
            EXPECT_FALSE(obj("View1").activeSelf());
            EXPECT_TRUE(on("camSwitch"));
            EXPECT_FALSE(on("camBack"));
        }
        call(m.object, m.type, "ShowButtons");
        EXPECT_TRUE(on("camSwitch"));
        EXPECT_FALSE(on("camBack"));
    }
    // ShowHideButtons has no view operations of its own.
    EXPECT_NE(run.runLine("call One ShowHideButtons ChangeCameraPosition"), "");
}

TEST_F(Views, SceneStartBeginsInTheFirstView) {
    auto* two = e.findPath("Two")->getComponent<ShowHideButtonsTwo>();
    two->ChangeCameraPosition();
    EXPECT_TRUE(two->cameraChanged());
    // The flag was just seen true, so false afterwards must come from Start and not from a
    // default.
    two->Start();
    EXPECT_FALSE(two->cameraChanged());
}

TEST_F(Views, ContractsNameShortListsAndEmptyEntries) {
    auto* one = e.findPath("One")->getComponent<ShowHideButtons>();
    auto* cam = e.findPath("Views")->getComponent<CameraPosition>();
    // The untouched scene has no problems, so those found below come from the three edits.
    EXPECT_TRUE(e.content().checkContracts(*e.activeScene()).empty());
    one->miniButtons.resize(16);
    one->baseButtons[2] = qb::ObjectRef();
    cam->cameraObject[1] = obj("show").ref();
    std::string all;
    for (auto& p : e.content().checkContracts(*e.activeScene())) all += p + "\n";
    EXPECT_NE(all.find("ShowHideButtons.miniButtons: holds 16 entries but needs 17"), std::string::npos) << all;
    EXPECT_NE(all.find("ShowHideButtons.baseButtons/2: is empty"), std::string::npos) << all;
    EXPECT_NE(all.find("CameraPosition.cameraObject/1: 'show' holds no camera"), std::string::npos) << all;
}

TEST_F(Views, AShortListIsLoggedAndTheCallAbandoned) {
    auto* two = e.findPath("Two")->getComponent<ShowHideButtonsTwo>();
    // Entries 0 to 2 remain, so entry 3 is the first one missing.
    two->miniButtons.resize(3);
    // The abandoned call still reports success to the runner; the log is where the failure shows.
    EXPECT_EQ(run.runLine("call Two ShowHideButtonsTwo HideButtons"), "");
    EXPECT_FALSE(on("hide"));  // the steps before the short list ran
    bool logged = false;
    for (auto& l : e.log().lines()) logged |= l.find("entry 3 of a list of 3") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
