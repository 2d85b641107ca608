// Touch targets of the real content: every button a player can see is at least 48 dp across
// both ways, on a phone held upright, on its side and on a tall one, also in the panels its
// buttons open and on the placeholder ad's close button. Measured by what a press picks, not
// by declared sizes, so a neighbour drawn over a button's edge or a view that clips it counts
// against it.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "quibbet/GameObject.h"
#include "platform/services/RecordingAds.h"
#include "platform/ui/ScrollGrid.h"
#include "quibbet/Ui.h"

namespace {

constexpr float kTargetDp = 48.0f;

// Phones by their pixels and density: 720x1280 is an xhdpi screen (360x640 dp), upright and on
// its side, and a tall 1080x2400 one is about 420 dpi (411x914 dp).
struct Phone {
    glm::vec2 screen;
    float dpi;
};
const Phone kPhones[] = {{{720, 1280}, 320.0f}, {{1280, 720}, 320.0f}, {{1080, 2400}, 420.0f}};

bool leavesTheScene(const qb::Button& b) {
    for (const auto& c : b.onClick)
        if (c.operation == "home" || c.operation == "loadscene" || c.operation == "BacktoHome" || c.operation == "ClickADs")
            return true;
    return false;
}

class Audit {
public:
    Audit(qb::Engine& e, qb::ScriptRunner& run) : e_(e), run_(run) {}

    /// The buttons a press can reach now: active, interactable and on top at their centre.
    std::vector<qb::Button*> visible() {
        std::vector<qb::Button*> out;
        const glm::vec2 screen = e_.screenSize();
        for (const auto& c : e_.liveComponents()) {
            auto* b = dynamic_cast<qb::Button*>(c.get());
            if (!b || !b->isActiveAndEnabled() || !b->interactable) continue;
            qb::ScrollGrid::bringIntoView(b->gameObject());
            if (qb::Ui::pickButton(qb::Ui::hitRect(b->gameObject(), screen).center(), screen) == b) out.push_back(b);
        }
        return out;
    }

    /// Checks every button now on screen not checked before; returns how many it checked.
    int pass() {
        int checked = 0;
        const glm::vec2 screen = e_.screenSize();
        for (qb::Button* b : visible()) {
            if (!seen_.insert(b).second) continue;
            ++checked;
            qb::ScrollGrid::bringIntoView(b->gameObject());
            const qb::ScreenRect r = qb::Ui::hitRect(b->gameObject(), screen);
            // A finger anywhere on a 48 dp square round the centre presses this button.
            const float h = e_.dpToPixels(kTargetDp) * 0.5f - 0.5f;
            std::string misses;
            for (float dx : {-h, 0.0f, h})
                for (float dy : {-h, 0.0f, h})
                    if (qb::Button* other = qb::Ui::pickButton(r.center() + glm::vec2(dx, dy), screen); other != b)
                        misses += " (" + std::to_string(int(dx)) + "," + std::to_string(int(dy)) + ")->" +
                                  (other ? qb::pathOf(other->gameObject()) : std::string("nothing"));
            if (!misses.empty())
                ADD_FAILURE() << e_.activeSceneName() << " " << qb::pathOf(b->gameObject()) << ": target "
                              << (r.max.x - r.min.x) / e_.dpToPixels(1) << "x" << (r.max.y - r.min.y) / e_.dpToPixels(1)
                              << " dp; a press at" << misses;
        }
        return checked;
    }

    /// Presses the buttons one at a time (but those that leave the scene), each next one among
    /// those on screen and not pressed yet, and checks what each press shows: tabs, panels, the
    /// eye that hides them and the one that brings them back, the settings.
    void explore(int presses) {
        pass();
        for (int n = 0; n < presses; ++n) {
            qb::Button* next = nullptr;
            for (qb::Button* b : visible())
                if (!pressed_.count(b) && !leavesTheScene(*b)) {
                    next = b;
                    break;
                }
            if (!next) return;
            pressed_.insert(next);
            const glm::vec2 c = qb::Ui::hitRect(next->gameObject(), e_.screenSize()).center();
            ASSERT_EQ(run_.runLine("pointer down " + std::to_string(c.x) + " " + std::to_string(c.y)), "");
            run_.frames(1);
            ASSERT_EQ(run_.runLine("pointer up"), "");
            run_.frames(40);
            pass();
        }
        ADD_FAILURE() << e_.activeSceneName() << ": more than " << presses << " buttons to press";
    }

private:
    qb::Engine& e_;
    qb::ScriptRunner& run_;
    std::set<const qb::Button*> seen_, pressed_;
};

TEST(TouchTargets, EveryButtonOfEverySceneIsAtLeast48DpOnEachPhone) {
    const std::vector<std::string> scenes = qb::Engine(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}).content().buildList();
    ASSERT_GE(scenes.size(), 10u);
    for (const Phone& phone : kPhones)
        for (const std::string& scene : scenes) {
            SCOPED_TRACE(scene + " at " + std::to_string(int(phone.screen.x)) + "x" + std::to_string(int(phone.screen.y)));
            qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
            o.screen = phone.screen;
            o.dpi = phone.dpi;
            qb::Engine e(o);
            ASSERT_TRUE(e.openScene(scene).empty());
            qb::ScriptRunner run(e);
            run.frames(2);
            Audit audit(e, run);
            audit.explore(200);
        }
}

TEST(TouchTargets, TheAdsCloseButtonIsAtLeast48Dp) {
    for (const Phone& phone : kPhones) {
        qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
        o.screen = phone.screen;
        o.dpi = phone.dpi;
        o.ads = "test";
        qb::Engine e(o);
        ASSERT_TRUE(e.openScene("ShapeBoard").empty());
        qb::ScriptRunner run(e);
        run.frames(1);
        e.ads().showRewardedVideo(qb::AdNetwork::Any, [](bool) {});
        run.frames(1);
        Audit audit(e, run);
        const auto found = audit.visible();
        ASSERT_EQ(found.size(), 1u);  // the full-screen ad covers every other button
        EXPECT_EQ(found[0]->gameObject().name(), "Close");
        EXPECT_EQ(audit.pass(), 1);
    }
}

}  // namespace
