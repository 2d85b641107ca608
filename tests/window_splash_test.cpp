// The window's first frame: its look read from the content, the opened scene's background and
// the loading panel at every screen shape, painted and drawn with GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/app/WindowSplash.h"
#include "platform/content/Content.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"
#include "support/TempDir.h"
#include "platform/render/Offscreen.h"

namespace {

// Takes the nearest pixel of a tightly packed picture, three bytes each, row 0 at the top: in a
// 720 wide picture (2, 1) starts at byte (720 + 2) * 3 = 2166. The point must round to a pixel
// inside the picture.
glm::ivec3 at(const qb::SplashImage& img, float x, float y) {
    const auto i = (static_cast<std::size_t>(std::lround(y)) * img.size.x + static_cast<std::size_t>(std::lround(x))) * 3;
    return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

// Rounds instead of truncating, so a channel read from "#20" (32 / 255) comes back as exactly 32.
glm::ivec3 bytes(glm::vec3 c) { return glm::ivec3(glm::round(c * 255.0f)); }
// The channel differences are summed, so a limit of 3 lets each channel be one step off, while
// more than 30 means plainly another colour.
int distance(glm::ivec3 a, glm::ivec3 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z); }

// Alpha is dropped, so comparing a pixel with a piece's colour holds only where the piece is
// painted opaque.
glm::ivec3 bytes(glm::vec4 c) { return bytes(glm::vec3(c)); }

// The loading screen and the first scene as the engine builds them, to hold the look against.
struct Built {
    // Must stay the first member: the two builds below use it, and members are initialised in the
    // order they are declared.
    qb::Content content{QUIBBET_CONTENT_DIR};
    qb::BuildResult panel = content.build(content.read("LoadingCanvas", content.resourcePath("LoadingCanvas")), -1);
    qb::BuildResult menu =
        content.build(content.read(content.buildList().at(0), content.scenePath(content.buildList().at(0))), 0);

    // Walks the first scene depth first and returns the first enabled camera tagged MainCamera, or
    // null. It reads menu.scene, so check menu.ok() before calling.
    const qb::Camera* mainCamera() const {
        // The type is spelled out as std::function because the lambda calls itself through the
        // captured name, which auto would not allow.
        std::function<const qb::Camera*(const qb::GameObject&)> walk = [&](const qb::GameObject& o) -> const qb::Camera* {
            // An inactive object ends the walk for its whole subtree, so a camera under a
            // switched-off parent is not found either.
            if (!o.activeSelf()) return nullptr;
            if (auto* c = o.getComponent<qb::Camera>(); c && c->enabled() && o.compareTag("MainCamera")) return c;
            for (auto& k : o.children())
                if (auto* c = walk(*k)) return c;
            return nullptr;
        };
        for (auto& r : menu.scene->roots())
            if (auto* c = walk(*r)) return c;
        return nullptr;
    }
};

struct Size {
    int w, h;
};
// A 9:16 phone, a taller one, a 3:4 tablet and a landscape screen, so both width-bound and
// height-bound placement are tried.
const Size kShapes[] = {{720, 1280}, {1080, 2400}, {1536, 2048}, {1280, 720}};

// Holds two independent readings of the same content against each other: the look read straight
// from the files, and the objects the engine builds from them.
TEST(WindowSplash, TheLookFromTheContentIsWhatTheLoadingScreenAndTheMenuCameraDraw) {
    const qb::SplashLook look = qb::readSplashLook(QUIBBET_CONTENT_DIR, "");
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(look.problems.empty()) << look.problems.front();
    Built built;
    ASSERT_TRUE(built.panel.ok() && built.menu.ok());
    const qb::Camera* cam = built.mainCamera();
    ASSERT_TRUE(cam);
    // Compared exactly, with no tolerance, since both sides come from the same text in the scene
    // file.
    EXPECT_EQ(look.top, glm::vec3(cam->backgroundTop.get()));
    EXPECT_EQ(look.bottom, glm::vec3(cam->backgroundBottom.get()));
    struct Piece {
        const char* path;
        const qb::SplashPiece& piece;
    };
    for (const Piece& p : {Piece{"LoadingCanvas/Panel/LoadingImg", look.card}, Piece{"LoadingCanvas/Panel/LoadingImg/Image", look.circle},
                           Piece{"LoadingCanvas/Panel/Title", look.title}, Piece{"LoadingCanvas/Panel/BarBack", look.track},
                           Piece{"LoadingCanvas/Panel/BarBack/bar", look.bar}}) {
        SCOPED_TRACE(p.path);
        const qb::GameObject* o = built.panel.scene->find(p.path);
        ASSERT_TRUE(o && p.piece.shown);
        // A piece with a Text is checked for its words, size and colour; any other must carry an
        // Image, and a picture that is not a circle must be read as a rounded rectangle.
        if (const auto* t = o->getComponent<qb::Text>()) {
            EXPECT_EQ(p.piece.text, t->text.get());
            EXPECT_EQ(p.piece.fontSize, t->fontSize.get());
            EXPECT_EQ(p.piece.color, t->color.get());
        } else {
            const auto* i = o->getComponent<qb::Image>();
            ASSERT_TRUE(i);
            EXPECT_EQ(p.piece.color, i->color.get());
            EXPECT_EQ(p.piece.shape, i->picture->shape() == qb::Picture::Shape::Circle ? qb::SplashShape::Circle : qb::SplashShape::RoundRect);
        }
        for (const Size size : kShapes) {
            const qb::ScreenRect want = qb::Ui::screenRect(*o, glm::vec2(size.w, size.h));
            const qb::SplashBox got = qb::splashPlace(look, p.piece, {size.w, size.h});
            // The offsets of both corners together must stay under a hundredth of a pixel.
            EXPECT_LT(glm::length(got.min - want.min) + glm::length(got.max - want.max), 0.01f) << size.w << "x" << size.h;
        }
    }
}

// Inside a piece's rectangle at a fraction of its size (0..1 each way).
glm::ivec3 in(const qb::SplashLook& look, const qb::SplashPiece& p, const qb::SplashImage& s, float fx, float fy) {
    // A fraction above 1 looks just outside the piece, as the overfilled bar's test does with
    // 1.02.
    const qb::SplashBox r = qb::splashPlace(look, p, s.size);
    return at(s, r.min.x + (r.max.x - r.min.x) * fx, r.min.y + (r.max.y - r.min.y) * fy);
}

// Pixels of the title's colour in its box.
int ink(const qb::SplashLook& look, const qb::SplashImage& s) {
    const qb::SplashBox r = qb::splashPlace(look, look.title, s.size);
    // The limit of 6 counts pixels in nearly full colour and leaves out the blended edges of the
    // letters.
    int n = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) n += distance(at(s, x, y), bytes(look.title.color)) <= 6 ? 1 : 0;
    return n;
}

TEST(WindowSplash, ThePanelIsPaintedWhereItsPiecesSitAtEveryShape) {
    const qb::SplashLook look = qb::readSplashLook(QUIBBET_CONTENT_DIR, "");
    for (const Size size : kShapes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const qb::SplashImage s = qb::paintSplash(look, {size.w, size.h}, 0.5f);
        ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(size.w) * size.h * 3);
        // Pixels per layout unit, the geometric mean of the width and height ratios to 1080x1920:
        // 720x1280 gives 0.667, and so does 1280x720 (sqrt(1.185 * 0.375)).
        const float k = std::sqrt(size.w / 1080.0f * size.h / 1920.0f);
        // Column 2 lies beside the panel's pieces, so it shows the bare background; the first and
        // last rows are the ends of its gradient.
        EXPECT_LE(distance(at(s, 2, 0), bytes(look.top)), 3);
        EXPECT_LE(distance(at(s, 2, size.h - 1), bytes(look.bottom)), 3);
        EXPECT_LE(distance(in(look, look.circle, s, 0.5f, 0.5f), bytes(look.circle.color)), 3);
        EXPECT_LE(distance(in(look, look.card, s, 0.08f, 0.5f), bytes(look.card.color)), 3);  // beside the circle
        EXPECT_LE(distance(in(look, look.card, s, 0.5f, 0.04f), bytes(look.card.color)), 3);  // above it
        const qb::SplashBox card = qb::splashPlace(look, look.card, s.size);
        EXPECT_GT(distance(at(s, card.center().x, card.min.y - 3), bytes(look.card.color)), 30);  // nothing above its top
        EXPECT_LE(distance(in(look, look.bar, s, 0.1f, 0.5f), bytes(look.bar.color)), 3);      // the left half filled
        EXPECT_LE(distance(in(look, look.track, s, 0.9f, 0.5f), bytes(look.track.color)), 3);  // the right half empty
        // At 3% of the track's height the point is above the bar, so the track's colour shows
        // though this column is within the filled half.
        EXPECT_LE(distance(in(look, look.track, s, 0.2f, 0.03f), bytes(look.track.color)), 3); // the rim round the fill
        // Ink is an area, so the bound grows with the square of the scale: at 720x1280 it is 2000
        // * 0.444, about 889 pixels.
        EXPECT_GT(ink(look, s), 2000 * k * k);  // the title in full ink
        const qb::SplashBox track = qb::splashPlace(look, look.track, s.size);
        const float below = track.max.y + 60.0f * k;  // nothing of the bar below it: the background
        // The background changes only from top to bottom, so column 2 of the same row gives the
        // colour to expect.
        EXPECT_LE(distance(at(s, size.w * 0.5f, below), at(s, 2, below)), 3);
    }
}

TEST(WindowSplash, TheBarFillsFromTheLeftAndStaysInItsTrack) {
    const qb::SplashLook look = qb::readSplashLook(QUIBBET_CONTENT_DIR, "");
    // The bar's box is placed without regard to the fill, so the same fractions can be probed in
    // all three pictures.
    const qb::SplashImage empty = qb::paintSplash(look, {720, 1280}, 0.0f), full = qb::paintSplash(look, {720, 1280}, 1.0f),
                          over = qb::paintSplash(look, {720, 1280}, 3.0f);
    for (float x : {0.03f, 0.5f, 0.97f}) {
        SCOPED_TRACE(x);
        EXPECT_LE(distance(in(look, look.bar, empty, x, 0.5f), bytes(look.track.color)), 3);
        EXPECT_LE(distance(in(look, look.bar, full, x, 0.5f), bytes(look.bar.color)), 3);
    }
    EXPECT_LE(distance(in(look, look.bar, over, 0.99f, 0.5f), bytes(look.bar.color)), 3);
    EXPECT_GT(distance(in(look, look.bar, over, 1.02f, 0.5f), bytes(look.bar.color)), 30);  // a fill past 1 stops at the track's end
}

// A content folder of a menu scene and the loading screen, edited from the real ones.
class SplashContent : public ::testing::Test {
public:
    // Writes every file afresh, so besides running before each test it can be called again to undo
    // whatever a case spoiled.
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "scenes");
        std::filesystem::create_directories(dir.path() / "resources");
        write("build.json", R"({"scenes": ["Menu", "Other"]})");
        // The switched-off camera comes first, so a reader that took the first tagged camera would
        // get black for the top.
        write("scenes/Menu.json", R"({"objects": [{"name": "Rig", "children": [
            {"name": "Off", "tag": "MainCamera", "active": false, "components": [{"type": "Camera", "backgroundTop": "#000000"}]},
            {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "backgroundTop": "#204060", "backgroundBottom": "#ff0000"}]}]}]})");
        write("scenes/Other.json", R"({"objects": [{"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "backgroundTop": "#00ff00", "backgroundBottom": "#00ff00"}]}]})");
        std::ifstream in(std::string(QUIBBET_CONTENT_DIR) + "/resources/LoadingCanvas.json");
        panel = nlohmann::json::parse(in);
        savePanel();
    }
    // The stream is a temporary: it replaces the old file and is flushed and closed at the end of
    // the statement, so a look() right after reads the whole text.
    void write(const std::string& file, const std::string& text) { std::ofstream(dir.path() / file) << text; }
    // Edits to panel reach look() only through this call.
    void savePanel() { write("resources/LoadingCanvas.json", panel.dump()); }
    // Follows child indices down from the panel object: {} is the panel itself, {1} the title, {2}
    // BarBack and {2, 0} its bar. SetUp replaces the whole document, so don't keep the reference
    // across it.
    nlohmann::json& panelObject(std::initializer_list<int> kids) {
        nlohmann::json* o = &panel["objects"][0]["children"][0];
        for (int k : kids) o = &(*o)["children"][k];
        return *o;
    }
    // Reads the folder again on each call, so looks taken before and after an edit can be
    // compared.
    qb::SplashLook look(const std::string& scene = "") const { return qb::readSplashLook(dir.path().string(), scene); }

    qbtest::TempDir dir{"splash"};
    nlohmann::json panel;
};

TEST_F(SplashContent, AnotherBackgroundTitleOrBarPlaceChangesTheFrame) {
    const qb::SplashLook before = look();
    EXPECT_TRUE(before.problems.empty()) << before.problems.front();
    EXPECT_EQ(bytes(before.top), glm::ivec3(0x20, 0x40, 0x60));  // the active camera, not the one switched off
    EXPECT_EQ(bytes(before.bottom), glm::ivec3(255, 0, 0));
    EXPECT_EQ(bytes(look("Other").top), glm::ivec3(0, 255, 0));  // --scene's camera
    const qb::SplashImage a = qb::paintSplash(before, {720, 1280}, 0.5f);
    EXPECT_LE(distance(at(a, 2, 0), glm::ivec3(0x20, 0x40, 0x60)), 3);

    panelObject({1})["components"][1]["text"] = "Wait";        // Title
    panelObject({1})["components"][1]["color"] = "#00ff00";
    // Positions count from the screen's centre with y downwards, so the bar's middle should land
    // at 640 + 700 * 0.667, about row 1107.
    panelObject({2})["components"][0]["position"] = {0, 700};  // BarBack, lower down
    panelObject({2, 0})["components"][1]["color"] = "#ff0000"; // its bar
    savePanel();
    const qb::SplashLook after = look();
    EXPECT_EQ(after.title.text, "Wait");
    const qb::SplashImage b = qb::paintSplash(after, {720, 1280}, 1.0f);
    EXPECT_GT(ink(after, b), 200);
    // Each count uses its own look's title colour, so the change to green doesn't matter and only
    // the amount of lettering does.
    EXPECT_LT(ink(after, b), ink(before, a) * 3 / 4);  // fewer letters
    const float k = std::sqrt(720.0f / 1080.0f * 1280.0f / 1920.0f);
    EXPECT_LE(distance(at(b, 360, 640 + 700 * k), glm::ivec3(255, 0, 0)), 3);                 // the bar where it went
    EXPECT_LE(distance(at(b, 360, 640 + 340 * k), at(b, 2, 640 + 340 * k)), 3);              // and not where it was
}

TEST_F(SplashContent, WhatCannotBeReadIsLeftOutWithoutFailing) {
    struct Case {
        const char* name;
        std::function<void(SplashContent&)> spoil;
        // What must survive the damage: the panel, judged by its track, and the camera, judged by
        // a top colour other than the neutral one.
        bool panel, camera;
    };
    // Each entry must report a problem, yet some lose neither part: a bad colour costs only its
    // own piece, and odd names or tags are passed over.
    const Case cases[] = {
        {"no loading screen", [](SplashContent& t) { std::filesystem::remove(t.dir.path() / "resources/LoadingCanvas.json"); }, false, true},
        {"broken loading screen", [](SplashContent& t) { t.write("resources/LoadingCanvas.json", "{\"objects\": [{"); }, false, true},
        {"no canvas", [](SplashContent& t) { t.write("resources/LoadingCanvas.json", R"({"objects": [{"name": "x"}]})"); }, false, true},
        {"a bad colour", [](SplashContent& t) { t.panelObject({0})["components"][1]["color"] = "pink"; t.savePanel(); }, true, true},
        {"no scene file", [](SplashContent& t) { std::filesystem::remove(t.dir.path() / "scenes/Menu.json"); }, true, false},
        {"no build list", [](SplashContent& t) { std::filesystem::remove(t.dir.path() / "build.json"); }, true, false},
        {"odd names and tags", [](SplashContent& t) { t.write("scenes/Menu.json", R"({"objects": [{"name": [], "tag": 5, "components": [{"type": 7}]},
            {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "backgroundTop": "#204060"}]}]})"); t.panelObject({})["children"][0]["name"] = 5; t.savePanel(); }, true, true},
        {"objects not a list", [](SplashContent& t) { t.write("scenes/Menu.json", R"({"objects": 3})"); t.write("resources/LoadingCanvas.json", R"({"objects": [{"components": 5, "children": "no"}]})"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the files and the panel document, so no case inherits the damage of the one
        // before.
        SetUp();
        c.spoil(*this);
        const qb::SplashLook l = look();
        EXPECT_FALSE(l.problems.empty());
        EXPECT_EQ(l.track.shown, c.panel);
        EXPECT_EQ(l.top == qb::kSplashNeutral, !c.camera);
        const qb::SplashImage s = qb::paintSplash(l, {90, 160}, 0.5f);
        if (!c.panel) {
            // Without a panel the middle row is halfway down the gradient: from #204060 to #ff0000
            // that is about (144, 32, 48).
            EXPECT_LE(distance(at(s, 45, 80), bytes(l.top + (l.bottom - l.top) * 0.5f)), 3);  // the plain background
        }
    }
    // A piece whose colour is bad is the one left out.
    SetUp();
    panelObject({0})["components"][1]["color"] = "pink";
    savePanel();
    const qb::SplashLook l = look();
    EXPECT_FALSE(l.card.shown);
    // The circle is a child of the card, so losing a parent's own picture must not take its
    // children away.
    EXPECT_TRUE(l.circle.shown && l.title.shown && l.bar.shown);
    // The reason names the file and the place, as the engine's content errors do.
    EXPECT_TRUE(std::any_of(l.problems.begin(), l.problems.end(), [](const std::string& m) {
        // The place runs through the root, the panel and the card by index, then names the
        // component by its type.
        return m.find("LoadingCanvas.json: /objects/0/children/0/children/0/Image/color: expected a colour") != std::string::npos;
    }));
}

TEST(WindowSplash, TinyAndOddSizesArePaintedWholeAndNeverBlack) {
    const qb::SplashLook look = qb::readSplashLook(QUIBBET_CONTENT_DIR, "");
    for (const Size size : {Size{0, 0}, Size{1, 1}, Size{7, 5}, Size{40, 300}, Size{333, 97}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const qb::SplashImage s = qb::paintSplash(look, {size.w, size.h}, 0.7f);
        // Checked against the size the picture reports, not the one asked for, since the request
        // includes 0x0.
        ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(s.size.x) * s.size.y * 3);
        int black = 0;
        // One pixel of pure black is enough to fail, which would show an edge or corner left
        // unpainted at these sizes.
        for (int y = 0; y < s.size.y; ++y)
            for (int x = 0; x < s.size.x; ++x) black += at(s, x, y) == glm::ivec3(0) ? 1 : 0;
        EXPECT_EQ(black, 0);
    }
}

// In a GL framebuffer, as a window without X shows it: the same picture, the right way up.
TEST(WindowSplash, DrawnWithGlItIsThePaintedPictureTheRightWayUp) {
    std::string why;
    // A machine without offscreen GL skips the test; once it is reported available, failing to get
    // a context is an error.
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << "no offscreen OpenGL ES here: " << why;
    auto context = qb::EglContext::create(why);
    ASSERT_TRUE(context && context->makeCurrent()) << why;
    const qb::SplashImage want = qb::paintSplash(qb::readSplashLook(QUIBBET_CONTENT_DIR, ""), {90, 160}, 0.4f);
    // Declared after the context, so it is destroyed before it, while its GL objects can still be
    // released.
    qb::RenderTarget target;
    ASSERT_EQ(target.bind(want.size, 0), "");
    EXPECT_EQ(qb::drawSplashGl(want), "");
    std::vector<std::uint8_t> got;
    target.read(got);
    ASSERT_EQ(got.size(), want.rgb.size());
    int differ = 0;
    // One step per channel is allowed for rounding in GL. Counting the misses gives a single
    // failure instead of up to 43200, and a flipped picture would differ in most rows of the
    // gradient.
    for (std::size_t i = 0; i < got.size(); ++i) differ += std::abs(got[i] - want.rgb[i]) > 1 ? 1 : 0;
    EXPECT_EQ(differ, 0);
}

}  // namespace
