// Boards framed on every screen shape: the camera steps back (or aside) until the board lies in
// the part of the screen the UI and the banner leave free, keeps its authored pose where the
// board already fits, holds still while a board turns, and a turning board never leaves the
// view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "platform/render/CameraFit.h"
#include "quibbet/Components.h"
#include "quibbet/Ui.h"
#include "support/ToyScene.h"

namespace {

struct Box {
    glm::vec2 min{1e9f}, max{-1e9f};
    glm::vec2 size() const { return max - min; }
};

Box project(const qb::Camera& cam, const std::vector<glm::vec3>& pts, glm::vec2 screen) {
    Box b;
    for (const glm::vec3& p : pts) {
        const glm::vec3 s = cam.worldToScreenPoint(p, screen);
        b.min = glm::min(b.min, glm::vec2(s));
        b.max = glm::max(b.max, glm::vec2(s));
    }
    return b;
}

std::string str(glm::vec2 v) { return std::to_string(int(v.x)) + "," + std::to_string(int(v.y)); }

class Fit {
public:
    Fit(const std::string& scene, glm::vec2 screen, bool banner) : e{options(screen)} {
        // The banner the menu asks for stays on screen in every toy afterwards.
        if (banner) e.ads().showBanner(qb::BannerKind::SmartBanner, qb::BannerPosition::Bottom);
        const auto errs = e.openScene(scene);
        if (!errs.empty()) throw std::runtime_error(errs.front());
        run.frames(2);
    }
    static qb::EngineOptions options(glm::vec2 screen) {
        qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
        o.screen = screen;
        return o;
    }
    qb::Camera& cam() { return *qb::Camera::main(); }
    qb::CameraFit& fit() { return *cam().gameObject().getComponent<qb::CameraFit>(); }
    Box board() { return project(cam(), fit().restPoints(), e.screenSize()); }

    qb::Engine e;
    qb::ScriptRunner run{e};
};

const glm::vec2 kSizes[] = {{720, 1280}, {1080, 2400}, {1536, 2048}, {1280, 720}};

// A board at rest is on screen and clear of every block (the coin panel, the customizer, the
// banner), and a fitted one fills its free rectangle one way or the other.
TEST(CameraFit, EveryBoardLiesInTheFreePartOfEveryScreenShape) {
    const char* scenes[] = {"ShapeBoard", "Quibbet2", "Flame", "Dimple4", "BallSets", "Balloon", "Rubber", "Flower",
                            "FourButtons", "TwoBalls"};
    for (const char* scene : scenes)
        for (glm::vec2 size : kSizes) {
            SCOPED_TRACE(std::string(scene) + " " + str(size));
            Fit f(scene, size, true);
            const Box b = f.board();
            EXPECT_GE(b.min.x, -1) << str(b.min);
            EXPECT_GE(b.min.y, -1) << str(b.min);
            EXPECT_LE(b.max.x, size.x + 1) << str(b.max);
            EXPECT_LE(b.max.y, size.y + 1) << str(b.max);
            const std::vector<qb::ScreenRect> blocks = f.fit().blocks(size);
            ASSERT_GE(blocks.size(), 2u);  // at least the banner and a button
            for (const qb::ScreenRect& u : blocks) {
                const bool clear = b.max.x <= u.min.x + 1 || b.min.x >= u.max.x - 1 || b.max.y <= u.min.y + 1 ||
                                   b.min.y >= u.max.y - 1;
                EXPECT_TRUE(clear) << "board " << str(b.min) << "-" << str(b.max) << " under " << str(u.min) << "-"
                                   << str(u.max);
            }
            const qb::ScreenRect room = f.fit().room();
            const glm::vec2 share = b.size() / (room.max - room.min);
            // A board stepped back still fills a fair share of its room (less where a turn
            // reaching the screen's edge is what holds it back); an authored pose is the
            // author's, on the whole screen.
            const bool moved = f.fit().offset() != glm::vec3(0) || f.cam().lensShift.get() != glm::vec2(0);
            EXPECT_GE(std::max(share.x, share.y), moved ? 0.6f : 0.45f) << str(share * 100.0f);
        }
}

TEST(CameraFit, TheAuthoredPoseStaysWhereTheBoardFitsAndLandscapeComesNoCloserThanUpright) {
    // Portrait without a banner is what the toys were laid out for.
    for (const char* scene : {"ShapeBoard", "Quibbet2", "Flame", "Rubber", "MidButton"}) {
        SCOPED_TRACE(scene);
        Fit f(scene, {720, 1280}, false);
        EXPECT_EQ(f.fit().offset(), glm::vec3(0));
        EXPECT_EQ(f.cam().lensShift.get(), glm::vec2(0));
    }
    // A taller phone with the banner: the camera only steps back.
    {
        Fit f("Quibbet3", {1080, 2400}, true);
        EXPECT_GT(f.fit().offset().z, 0.0f);
    }
    // Landscape: the board moves aside by the lens, head-on, and comes closer than authored,
    // but shows no taller than on the same screen held upright.
    const float upright = Fit("Quibbet3", {720, 1280}, false).board().size().y;
    Fit f("Quibbet3", {1280, 720}, true);
    const glm::quat authored = f.cam().transform().rotation();
    EXPECT_LT(f.fit().offset().z, 0.0f);
    EXPECT_EQ(f.fit().offset().x, 0.0f);
    EXPECT_EQ(f.fit().offset().y, 0.0f);
    EXPECT_LT(f.cam().lensShift.get().x, 0.0f);  // left of the column on the right
    EXPECT_EQ(f.cam().transform().rotation(), authored);
    const float tall = f.board().size().y;
    EXPECT_GT(tall, 1.2f * upright * 720.0f / 1280.0f);  // larger than the authored pose would show it
    EXPECT_LE(tall, upright + 1.0f);
}

// A shifted lens moves what a press reaches with what is drawn: the ray through a world
// point's screen position passes through that point.
TEST(CameraFit, APressLandsWhereAShiftedLensDrawsTheBoard) {
    Fit f("Foot", {1280, 720}, true);
    ASSERT_NE(f.cam().lensShift.get(), glm::vec2(0));
    const glm::vec2 screen = f.e.screenSize();
    for (const glm::vec3& p : f.fit().restPoints()) {
        const glm::vec3 s = f.cam().worldToScreenPoint(p, screen);
        const qb::Ray r = f.cam().screenPointToRay(glm::vec2(s), screen);
        const glm::vec3 along = r.origin + r.direction * glm::dot(p - r.origin, r.direction);
        ASSERT_LT(glm::distance(along, p), 1e-3f * glm::distance(p, r.origin)) << str(glm::vec2(s));
    }
    // And a tap on the smallest toe presses it.
    ASSERT_EQ(f.run.runLine("hold Foot/layer1/dimple1 3"), "");
    EXPECT_GT(qb::firstBlendWeight(*f.e.findPath("Foot/layer1/dimple1")), 0.0f);
}

TEST(CameraFit, AResizeRefitsAndTheSameSizeAgainGivesTheSamePose) {
    Fit f("Quibbet3", {720, 1280}, true);
    const glm::vec3 portrait = f.cam().transform().position();
    f.e.setScreenSize({1280, 720});
    f.run.frames(1);
    const glm::vec3 landscape = f.cam().transform().position();
    EXPECT_GT(glm::distance(portrait, landscape), 0.5f);
    EXPECT_NE(f.cam().lensShift.get(), glm::vec2(0));
    f.e.setScreenSize({720, 1280});
    f.run.frames(1);
    EXPECT_LT(glm::distance(f.cam().transform().position(), portrait), 1e-4f);
    EXPECT_EQ(f.cam().lensShift.get(), glm::vec2(0));
}

// The fit looks at the framed renderers again only when the tree or a shape changes, so a
// swapped mesh and a renderer switched off must each refit on the next frame.
TEST(CameraFit, ASwappedMeshOrARendererSwitchedOffOrHiddenRefits) {
    Fit f("Quibbet3", {1280, 720}, true);
    std::vector<qb::MeshRenderer*> renderers;
    std::function<void(qb::GameObject&)> walk = [&](qb::GameObject& o) {
        for (auto& c : o.components())
            if (auto* r = dynamic_cast<qb::MeshRenderer*>(c.get()); r && r->mesh) renderers.push_back(r);
        for (auto& k : o.children()) walk(*k);
    };
    walk(*f.fit().frame.at(0).get());
    ASSERT_FALSE(renderers.empty());
    const float authored = f.fit().offset().z;
    // Every shape twice as large: the camera steps further back.
    for (qb::MeshRenderer* r : renderers) {
        auto bigger = std::make_shared<qb::Mesh>(*r->mesh.get());
        for (glm::vec3& p : bigger->positions) p *= 2.0f;
        bigger->lods.clear();
        r->mesh = bigger;
    }
    f.run.frames(1);
    const float grown = f.fit().offset().z;
    EXPECT_GT(grown, authored + 0.5f);
    // All but the first switched off: it frames what is left, which is less.
    for (std::size_t i = 1; i < renderers.size(); ++i) renderers[i]->setEnabled(false);
    f.run.frames(1);
    if (renderers.size() > 1) {
        EXPECT_LT(f.fit().offset().z, grown - 1e-3f);
    }
    // Switched on again, but their objects hidden instead: the same, and shown again, as large.
    for (std::size_t i = 1; i < renderers.size(); ++i) renderers[i]->setEnabled(true);
    f.run.frames(1);
    EXPECT_FLOAT_EQ(f.fit().offset().z, grown);
    auto holdsFirst = [&](qb::GameObject& o) {
        for (const qb::GameObject* g = &renderers[0]->gameObject(); g; g = g->parent())
            if (g == &o) return true;
        return false;
    };
    std::vector<qb::GameObject*> hidden;
    for (std::size_t i = 1; i < renderers.size(); ++i)
        if (qb::GameObject& o = renderers[i]->gameObject(); !holdsFirst(o) && o.activeSelf()) {
            o.setActive(false);
            hidden.push_back(&o);
        }
    f.run.frames(1);
    if (!hidden.empty()) {
        EXPECT_LT(f.fit().offset().z, grown - 1e-3f);
    }
    for (qb::GameObject* o : hidden) o->setActive(true);
    f.run.frames(1);
    EXPECT_FLOAT_EQ(f.fit().offset().z, grown);
    // And a frame in which nothing changed leaves the pose as it is.
    const glm::vec3 pose = f.cam().transform().position();
    f.run.frames(3);
    EXPECT_EQ(f.cam().transform().position(), pose);
}

// The board turns in every frame of a flip: the camera holds still, and each pose of the turn
// stays inside the screen, on the shape board and on a flip board, in portrait and landscape.
TEST(CameraFit, ABoardMidTurnStaysInViewAndTheCameraHoldsStill) {
    struct Case {
        const char* scene;
        std::vector<std::string> presses;
        int frames;
    };
    const Case cases[] = {
        {"ShapeBoard",
         {"GameObject/Board/SideA/circle", "GameObject/Board/SideA/cube", "GameObject/Board/SideA/oval",
          "GameObject/Board/SideA/triangle", "GameObject/Board/SideA/star"},
         90},
        {"FourButtons", {"Board/button0", "Board/button1"}, 90},
    };
    for (const Case& c : cases)
        for (glm::vec2 size : {glm::vec2(720, 1280), glm::vec2(1280, 720), glm::vec2(1080, 2400)}) {
            SCOPED_TRACE(std::string(c.scene) + " " + str(size));
            Fit f(c.scene, size, true);
            const glm::vec3 camAt = f.cam().transform().position();
            const std::string board = c.scene == std::string("ShapeBoard") ? "GameObject/Board" : "Board";
            const glm::quat rest = f.e.findPath(board)->transform().rotation();
            for (const std::string& p : c.presses) ASSERT_EQ(f.run.runLine("hold " + p + " 2"), "");
            float turned = 0.0f;
            for (int i = 0; i < c.frames; ++i) {
                f.run.frames(1);
                const glm::quat now = f.e.findPath(board)->transform().rotation();
                turned = std::max(turned, glm::degrees(glm::angle(glm::inverse(rest) * now)));
                const Box b = f.board();
                ASSERT_GE(b.min.x, -1) << "frame " << i;
                ASSERT_GE(b.min.y, -1) << "frame " << i;
                ASSERT_LE(b.max.x, size.x + 1) << "frame " << i;
                ASSERT_LE(b.max.y, size.y + 1) << "frame " << i;
                ASSERT_EQ(f.cam().transform().position(), camAt) << "frame " << i;
            }
            EXPECT_GT(turned, 150.0f);  // the board did turn over
        }
}

TEST(CameraFit, ACanvasClearOfTheBannerLaysItsBottomAboveIt) {
    const glm::vec2 size{720, 1280};
    const char* panel = "Canvas/UIGroup/BasePanel";
    const char* coins = "Canvas/UIGroup/CoinPanel";
    const auto rectIn = [&](Fit& f, const char* p) { return qb::Ui::screenRect(*f.e.findPath(p), size); };
    qb::ScreenRect panelBare, coinsBare;
    {
        Fit bare("ShapeBoard", size, false);
        panelBare = rectIn(bare, panel);
        coinsBare = rectIn(bare, coins);
    }
    Fit f("ShapeBoard", size, true);
    qb::ScreenRect banner;
    ASSERT_TRUE(qb::Ui::bannerStrip(size, banner));
    const float h = banner.max.y - banner.min.y;
    EXPECT_NEAR(h, 80.0f, 0.01f);  // 120 units of the reference canvas
    // Bottom-anchored panels move up by the banner; top-anchored ones stay.
    EXPECT_NEAR(rectIn(f, panel).max.y, panelBare.max.y - h, 0.01f);
    EXPECT_LE(rectIn(f, panel).max.y, banner.min.y);
    EXPECT_EQ(rectIn(f, coins).min, coinsBare.min);
    // A banner at the top pushes the top down instead.
    f.e.ads().showBanner(qb::BannerKind::SmartBanner, qb::BannerPosition::Top);
    EXPECT_NEAR(rectIn(f, coins).min.y, coinsBare.min.y + h, 0.01f);
    EXPECT_NEAR(rectIn(f, panel).max.y, panelBare.max.y, 0.01f);
}

// In landscape a toy canvas lays its portrait layout out in a column at the right edge, 1080
// units wide, so each piece keeps its place in the column and the board gets the rest; a
// screen barely wider than tall has no room for both and lays out as portrait.
TEST(CameraFit, ALandscapeCanvasLaysItsLayoutOutInAColumnAtTheRight) {
    const char* pieces[] = {"Canvas/HomeButton", "Canvas/UIGroup/CoinPanel", "Canvas/UIGroup/BasePanel"};
    const auto units = [](Fit& f, const char* p) {
        const glm::vec2 screen = f.e.screenSize();
        const float s = f.e.findPath("Canvas")->getComponent<qb::Canvas>()->scaleFor(screen);
        const qb::ScreenRect r = qb::Ui::screenRect(*f.e.findPath(p), screen);
        return std::make_pair(r.min / s, r.max / s);
    };
    Fit portrait("ShapeBoard", {1080, 1920}, false);
    Fit wide("ShapeBoard", {1920, 1080}, false);
    const float columnLeft = 1920.0f - 1080.0f;
    for (const char* p : pieces) {
        SCOPED_TRACE(p);
        const auto [pmin, pmax] = units(portrait, p);
        const auto [wmin, wmax] = units(wide, p);
        EXPECT_NEAR(wmin.x, pmin.x + columnLeft, 0.01f);
        EXPECT_NEAR(wmax.x, pmax.x + columnLeft, 0.01f);
        EXPECT_GE(wmin.y, 0.0f);
        EXPECT_LE(wmax.y, 1080.0f);
    }
    // Top pieces keep their distance from the top, bottom pieces from the bottom.
    EXPECT_NEAR(units(wide, pieces[0]).first.y, units(portrait, pieces[0]).first.y, 0.01f);
    EXPECT_NEAR(1080.0f - units(wide, pieces[2]).second.y, 1920.0f - units(portrait, pieces[2]).second.y, 0.01f);
    // The board keeps out of the whole column, also where the column holds only a few
    // buttons and there would be room between them.
    for (const char* scene : {"FourButtons", "MidButton", "Rubber", "ShapeBoard"}) {
        Fit f(scene, {1280, 720}, true);
        qb::ScreenRect column;
        ASSERT_TRUE(qb::Ui::columnRect(*f.e.findPath("Canvas")->getComponent<qb::Canvas>(), {1280, 720}, column));
        EXPECT_NEAR(column.min.x, 560.0f, 0.5f);  // 1080 units at 2/3 px a unit from the right
        EXPECT_LE(f.board().max.x, column.min.x + 1) << scene;
    }
    // 1000x900 would leave the board less than half a column: laid out across the screen.
    Fit squarish("ShapeBoard", {1000, 900}, false);
    const auto [smin, smax] = units(squarish, pieces[0]);
    EXPECT_NEAR(smin.x, units(portrait, pieces[0]).first.x, 0.01f);
}

TEST(CameraFit, ANegativeLandscapeColumnIsRefused) {
    const std::string all = qbtest::contractProblems("ShapeBoard", [](qb::Scene& s) {
        for (auto& r : s.roots())
            if (auto* c = r->getComponent<qb::Canvas>()) c->landscapeColumn = -1;
    });
    EXPECT_NE(all.find("landscapeColumn"), std::string::npos) << all;
    EXPECT_NE(all.find("must not be negative"), std::string::npos) << all;
}

}  // namespace
