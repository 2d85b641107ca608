// Rendering: the shape board drawn offscreen, checked by its pixels (the board where the camera
// looks, a pressed dimple that still shows and reads as pushed in, text, fill, visibility and
// materials the frame they change, the background drawn again), the procedural pictures, and
// screenshots from scripts, the command line and the demo.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/app/Headless.h"
#include "quibbet/Components.h"
#include "platform/render/Offscreen.h"
#include "quibbet/GameObject.h"
#include "platform/ui/Font.h"
#include "quibbet/Pictures.h"
#include "quibbet/Ui.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// One pixel, or the mean of several, with channels 0 to 255. luma weighs them by 299, 587 and 114,
// which add up to 1000, so white gives 255 and pure red gives 255 * 299 / 1000 = 76 after
// truncation.
struct Rgb {
    int r, g, b;
    int luma() const { return (r * 299 + g * 587 + b * 114) / 1000; }
};

// A drawn frame held as three bytes per pixel, row by row, with no padding between rows. rgb must
// hold w * h * 3 bytes before any of the readers below is called, and neither w nor h may be 0,
// since the clamps need an upper bound of at least 0.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    // Coordinates outside the picture read the nearest edge pixel, so mean and darkIn may reach
    // past the border without a check of their own.
    Rgb at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Truncates to the pixel that holds the point: (200.9, 10.2) reads pixel (200, 10).
    Rgb at(glm::vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
    // Mean over a square of side 2r+1 around p.
    Rgb mean(glm::vec2 p, int r) const {
        // With r = 3 this averages 7 * 7 = 49 pixels. Near a border the clamped reads count edge
        // pixels more than once, but n still counts every read, so the division holds.
        long sr = 0, sg = 0, sb = 0, n = 0;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const Rgb c = at(static_cast<int>(p.x) + x, static_cast<int>(p.y) + y);
                sr += c.r, sg += c.g, sb += c.b, ++n;
            }
        return {static_cast<int>(sr / n), static_cast<int>(sg / n), static_cast<int>(sb / n)};
    }
    // Pixels of a rectangle darker than `luma`.
    int darkIn(const qb::ScreenRect& r, int luma) const {
        // The bounds are truncated and the max side is left out, so a rectangle from 10.6 to 20.2
        // covers columns 10 to 19.
        int n = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) n += at(x, y).luma() < luma ? 1 : 0;
        return n;
    }
};

// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
// The limits in the tests are on this sum, not on a single channel.
int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Opens the ShapeBoard scene in a fresh engine for each test, so a test may change objects without
// putting them back. Tests look objects up with obj, turn paths into pixels with onScreen and draw
// the current state with shot.
class RenderShapeBoard : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A skip here, or a failed assertion below, ends SetUp and keeps the test body from
        // running, so the bodies can count on a working renderer and an open scene.
        if (!qb::offscreenAvailable(why)) GTEST_SKIP() << "no offscreen OpenGL ES here: " << why;
        const auto errs = e.openScene("ShapeBoard");
        ASSERT_TRUE(errs.empty()) << errs.front();
        run.frames(1);
    }
    // Draws the engine as it stands, without running a frame first, so a change made just before
    // the call has to show in the picture. The picture takes the engine's screen size, which lets
    // points from onScreen be used as pixel positions in it.
    Picture shot() {
        Picture p;
        p.w = static_cast<int>(e.screenSize().x);
        p.h = static_cast<int>(e.screenSize().y);
        const std::string why = qb::renderOffscreen(e, {p.w, p.h}, p.rgb);
        EXPECT_EQ(why, "");
        return p;
    }
    // Returns a reference so that callers need no null check. A wrong path throws, which
    // GoogleTest reports as a failure of that test.
    qb::GameObject& obj(const std::string& path) {
        qb::GameObject* o = e.findPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // A path that cannot be placed on the screen marks the test as failed but does not stop it, so
    // later failures in the same test may only follow from this one.
    glm::vec2 onScreen(const std::string& path) {
        glm::vec2 p;
        std::string err;
        EXPECT_TRUE(run.screenPointOf(path, p, err)) << err;
        return p;
    }
    // run is built from e, so e has to stay declared before it: members are constructed in this
    // order and destroyed in reverse.
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::ScriptRunner run{e};
};

TEST_F(RenderShapeBoard, TheBoardIsWhereTheCameraLooks) {
    const Picture p = shot();
    const auto* cam = qb::Camera::main();
    ASSERT_NE(cam, nullptr);
    // The top corner is the camera's background; the board's face between the dimples is lilac.
    const Rgb corner = p.mean({4, 4}, 3);
    // The background colour is in 0 to 1 and is scaled to bytes for the comparison. The limit of
    // 30 leaves room for the gradient and for rounding.
    const glm::vec4 top = cam->backgroundTop;
    EXPECT_LT(distance(corner, {int(top.r * 255), int(top.g * 255), int(top.b * 255)}), 30);
    // The point is given in the board's own space and carried through its transform, so the sample
    // stays on the same spot of the face if the board is moved or turned in the scene.
    const glm::vec3 face = obj("GameObject/Board").transform().transformPoint({0, 1.2f, 0.3f});
    const glm::vec2 facePx(cam->worldToScreenPoint(face, e.screenSize()));
    const Rgb board = p.mean(facePx, 3);
    EXPECT_GT(distance(board, corner), 30) << "the board is not drawn over the background";
    EXPECT_GT(board.b, board.g + 15) << "lilac board";
    EXPECT_GT(board.r, board.g + 5) << "lilac board";
    // Each dimple shows its own colour at its centre.
    const std::pair<const char*, int> dominant[] = {{"circle", 0}, {"oval", 1}, {"triangle", 2}};
    // channel is an index into v: 0 red, 1 green, 2 blue. The circle must therefore be mostly red,
    // the oval green and the triangle blue, each strictly above both other channels.
    for (const auto& [shape, channel] : dominant) {
        const Rgb c = p.mean(onScreen(std::string("GameObject/Board/SideA/") + shape), 2);
        const int v[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
            if (k != channel) {
                EXPECT_GT(v[channel], v[k]) << shape;
            }
        }
    }
}

TEST_F(RenderShapeBoard, APressedDimpleStaysInSightAndReadsAsPushedIn) {
    // Taken once, before the press, so that both pictures are sampled at the same pixels.
    const glm::vec2 at = onScreen("GameObject/Board/SideA/oval");
    const Picture up = shot();
    obj("GameObject/Board/SideA/oval").getComponent<qb::SkinnedMeshRenderer>()->setBlendShapeWeight(0, 100);
    const Picture down = shot();
    // A radius of 6 averages 13 * 13 = 169 pixels, so the comparison rests on the dimple's surface
    // and not on one highlight or edge.
    const Rgb u = up.mean(at, 6), d = down.mean(at, 6);
    EXPECT_GT(distance(u, d), 25) << "weight 100 must change the dimple's pixels";
    EXPECT_LT(d.luma(), u.luma()) << "the pressed inside is shaded";
    // Still the green dimple, not the board it would sink into.
    EXPECT_GT(d.g, d.r + 20);
    EXPECT_GT(d.g, d.b + 10);
    // The other dimples did not move.
    const glm::vec2 star = onScreen("GameObject/Board/SideA/star");
    // This also shows that the change measured above comes from the pressed dimple and not from
    // the whole picture shifting or darkening.
    EXPECT_LT(distance(up.mean(star, 4), down.mean(star, 4)), 4);
}

TEST_F(RenderShapeBoard, TheCoinLabelDrawsItsText) {
    qb::GameObject& label = obj("Canvas/UIGroup/CoinPanel/CoinLabel");
    const qb::ScreenRect r = qb::Ui::screenRect(label, e.screenSize());
    auto* text = label.getComponent<qb::Text>();
    text->text = "";
    // The count with no text is the baseline. It has to be close to zero, or the dark pixels
    // counted below could belong to the panel behind the label instead of the digits.
    const int blank = shot().darkIn(r, 140);
    text->text = "1";
    const int one = shot().darkIn(r, 140);
    text->text = "88888";
    const int many = shot().darkIn(r, 140);
    EXPECT_LT(blank, 5);
    EXPECT_GT(one, 100) << "a label of one digit draws ink";
    // Five wide digits against a single narrow one: the ink has to grow with the text, so a label
    // that drew only its first character would fail here.
    EXPECT_GT(many, 3 * one);
}

TEST_F(RenderShapeBoard, HorizontalFillCropsTheImageFromTheRight) {
    qb::GameObject& panel = obj("Canvas/UIGroup/CoinPanel");
    const qb::ScreenRect r = qb::Ui::screenRect(panel, e.screenSize());
    auto* img = panel.getComponent<qb::Image>();
    img->color = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f);
    img->fillMethod = qb::FillMethod::Horizontal;
    // With half the width filled, the sample at 30% lies in the part that is kept and the one at
    // 80% in the part that is cropped. The dark tint set above makes the two easy to tell apart by
    // luma.
    img->fillAmount = 0.5f;
    const Picture p = shot();
    const float y = r.min.y + (r.max.y - r.min.y) * 0.85f;  // below the icon and the digits
    const float w = r.max.x - r.min.x;
    EXPECT_LT(p.at(glm::vec2(r.min.x + w * 0.3f, y)).luma(), 60);
    EXPECT_GT(p.at(glm::vec2(r.min.x + w * 0.8f, y)).luma(), 150);
    // At zero nothing of the image may remain, so the point at 30% that was dark a moment ago must
    // now show the light scene behind it.
    img->fillAmount = 0.0f;
    EXPECT_GT(shot().at(glm::vec2(r.min.x + w * 0.3f, y)).luma(), 150);
}

TEST_F(RenderShapeBoard, TheOutlineEffectRingsImagesAndTextWhileItIsOn) {
    qb::GameObject& panel = obj("Canvas/UIGroup/CoinPanel");
    qb::GameObject& label = obj("Canvas/UIGroup/CoinPanel/CoinLabel");
    label.getComponent<qb::Text>()->text = "8";
    const qb::ScreenRect r = qb::Ui::screenRect(panel, e.screenSize());
    // Two pixels below the middle of the bottom edge: outside the image itself, but well within
    // the outline's distance of 8.
    const glm::vec2 justOutside((r.min.x + r.max.x) * 0.5f, r.max.y + 2.0f);
    // Drawn after the label's text is set and before the outlines are added, so the outlines are
    // the only difference from the next picture.
    const Picture plain = shot();
    auto& ring = panel.addComponent<qb::Outline>();
    ring.effectColor = glm::vec4(1, 0, 0, 1);
    ring.distance = 8.0f;
    auto& textRing = label.addComponent<qb::Outline>();
    textRing.effectColor = glm::vec4(1, 0, 0, 1);
    textRing.distance = 4.0f;
    const Picture ringed = shot();
    const Rgb out = ringed.at(justOutside);
    EXPECT_GT(out.r, out.g + 120) << "the image's outline shows just outside its rectangle";
    // Without this check a scene that was already red at that point would pass the one above.
    EXPECT_LT(plain.at(justOutside).r, plain.at(justOutside).b) << "nothing red there without it";
    // Around the digit: red pixels inside the label where the plain label had none.
    const qb::ScreenRect lr = qb::Ui::screenRect(label, e.screenSize());
    // Counts label pixels whose red is more than 100 above both green and blue. A half-covered
    // edge of red over white, about (255, 128, 128), still counts because 255 > 228, while grey
    // and white never do.
    auto reds = [&](const Picture& p) {
        int n = 0;
        for (int y = static_cast<int>(lr.min.y); y < static_cast<int>(lr.max.y); ++y)
            for (int x = static_cast<int>(lr.min.x); x < static_cast<int>(lr.max.x); ++x) {
                const Rgb c = p.at(x, y);
                n += c.r > c.g + 100 && c.r > c.b + 100 ? 1 : 0;
            }
        return n;
    };
    EXPECT_EQ(reds(plain), 0);
    EXPECT_GT(reds(ringed), 50);
    // The components stay attached and are only switched off, so this tests the enabled flag and
    // not their removal.
    ring.setEnabled(false);
    textRing.setEnabled(false);
    const Picture off = shot();
    EXPECT_LT(distance(off.at(justOutside), plain.at(justOutside)), 6) << "an outline that is off draws nothing";
    EXPECT_EQ(reds(off), 0);
}

TEST_F(RenderShapeBoard, VisibilityRenderersAndMaterialsShowTheFrameTheyChange) {
    // The points are worked out while everything is still shown, and serve for both pictures.
    const glm::vec2 star = onScreen("GameObject/Board/SideA/star");
    const glm::vec2 circle = onScreen("GameObject/Board/SideA/circle");
    const glm::vec2 cube = onScreen("GameObject/Board/SideA/cube");
    const Picture before = shot();
    obj("GameObject/Board/SideA/star").setActive(false);
    obj("GameObject/Board/SideA/circle").getComponent<qb::SkinnedMeshRenderer>()->setEnabled(false);
    auto* cubeRenderer = obj("GameObject/Board/SideA/cube").getComponent<qb::SkinnedMeshRenderer>();
    // The cube takes over the triangle's material, so its pixels should go from yellow to the
    // triangle's blue.
    cubeRenderer->setMaterial(obj("GameObject/Board/SideA/triangle").getComponent<qb::SkinnedMeshRenderer>()->material());
    const Picture after = shot();
    const glm::vec3 face = obj("GameObject/Board").transform().transformPoint({0, 1.2f, 0.3f});
    // The bare board in the same picture is the reference: where a dimple is hidden, the board's
    // colour has to show through.
    const Rgb board = after.mean(glm::vec2(qb::Camera::main()->worldToScreenPoint(face, e.screenSize())), 2);
    EXPECT_LT(distance(after.mean(star, 3), board), 40) << "an inactive dimple is not drawn";
    // The star must have stood out from the board before, otherwise matching the board afterwards
    // would prove nothing.
    EXPECT_GT(distance(before.mean(star, 3), board), 60);
    EXPECT_LT(distance(after.mean(circle, 3), board), 40) << "a disabled renderer is not drawn";
    const Rgb blue = after.mean(cube, 3), yellow = before.mean(cube, 3);
    EXPECT_GT(yellow.r, yellow.b + 60);
    EXPECT_GT(blue.b, blue.r + 40) << "the new material shows at once";
}

// A background that stands still is kept and copied on later frames: those frames must show the
// very bytes of a shaded one, and a new colour or a new size must show at once.
TEST_F(RenderShapeBoard, TheBackgroundDrawnAgainIsTheSameAndFollowsItsColoursAndSize) {
    // The three draws happen in this order, with no frame run and nothing changed between them, so
    // every byte has to match.
    const Picture first = shot(), second = shot(), third = shot();
    EXPECT_TRUE(second.rgb == first.rgb) << "the second frame differs from the first";
    EXPECT_TRUE(third.rgb == first.rgb) << "the kept background differs from the shaded one";
    qb::Camera* cam = qb::Camera::main();
    ASSERT_NE(cam, nullptr);
    // Copies of the colours, put back at the end so that the last frames can be compared with the
    // first picture byte for byte.
    const glm::vec4 top = cam->backgroundTop, bottom = cam->backgroundBottom;
    cam->backgroundTop = glm::vec4(0.9f, 0.1f, 0.1f, 1);
    cam->backgroundBottom = glm::vec4(0.1f, 0.1f, 0.9f, 1);
    // Red above and blue below, at the first size and then at half of it.
    const auto redOverBlue = [](const Picture& p) {
        // Samples 7 by 7 squares just inside the left corners. At a height of 1280 the lower one
        // is centred on row 1275 and covers rows 1272 to 1278, so no read is clamped, and the same
        // holds at half the size.
        const Rgb high = p.mean({4, 4}, 3), low = p.mean({4, p.h - 5}, 3);
        return high.r > 150 && high.g < 80 && low.b > 150 && low.r < 80;
    };
    // Several frames in a row, because the first draw after a change and the repeated ones can
    // take different paths: an old background could come back on the second or third.
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(redOverBlue(shot())) << "frame " << frame << " after the change";
    Picture small;
    small.w = first.w / 2;
    small.h = first.h / 2;
    for (int frame = 0; frame < 3; ++frame) {
        // Calls the renderer directly, since shot always uses the engine's own screen size. It has
        // to be fatal, as redOverBlue would otherwise read from a buffer that may not be filled.
        ASSERT_EQ(qb::renderOffscreen(e, {small.w, small.h}, small.rgb), "");
        EXPECT_TRUE(redOverBlue(small)) << "frame " << frame << " at half the size";
    }
    cam->backgroundTop = top;
    cam->backgroundBottom = bottom;
    // Both the colours and the size return to their first values here, so a background kept from
    // the red and blue frames or from the smaller size would show as a difference.
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(shot().rgb == first.rgb) << "frame " << frame << " back as it was";
}

TEST_F(RenderShapeBoard, TheScriptScreenshotCommandWritesAPngOfTheScreenSize) {
    const fs::path dir = fs::temp_directory_path() / "quibbet-render-test";
    fs::create_directories(dir);
    const std::string file = (dir / "script.png").string();
    // A file left by an earlier run would otherwise let the test pass without anything being
    // written.
    fs::remove(file);
    // runLine returns an empty string on success and the error message otherwise.
    ASSERT_EQ(run.runLine("screenshot " + file), "");
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    // The stream is false both when the file could not be opened and when it holds fewer than 24
    // bytes, so the header bytes read below are all there.
    ASSERT_TRUE(in) << "no PNG written";
    EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
    // PNG stores numbers with the highest byte first. The width starts at byte 16, after the
    // 8-byte signature and the 4-byte length and 4-byte type of the first chunk, and the height
    // follows at 20. For 720 the bytes are 0, 0, 2, 208, and 2 * 256 + 208 = 720.
    auto be32 = [&](int o) { return (head[o] << 24) | (head[o + 1] << 16) | (head[o + 2] << 8) | head[o + 3]; };
    EXPECT_EQ(be32(16), 720);
    EXPECT_EQ(be32(20), 1280);
    EXPECT_EQ(run.runLine("screenshot"), "screenshot takes one FILE (a .png path)");
    const std::string err = run.runLine("screenshot /no/such/folder/x.png");
    EXPECT_NE(err.find("/no/such/folder"), std::string::npos) << err;
}

// ---------------------------------------------------------------------------------------------
// The program: --screenshot at the end of a run, and the demo's pictures
// ---------------------------------------------------------------------------------------------

TEST(RenderProgram, ScreenshotAndDemoWritePictures) {
    std::string why;
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << "no offscreen OpenGL ES here: " << why;
    // A folder of its own: parallel runs of this test must not delete each other's pictures.
    std::string tmpl = (fs::temp_directory_path() / "quibbet-render-program-XXXXXX").string();
    // mkdtemp writes the final name over the six X characters in place, so it needs the string's
    // own buffer, and dir may only be taken from tmpl after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << "mkdtemp failed";
    const fs::path dir = tmpl;
    // Removes the folder when the test returns, also after a failed ASSERT. The error_code form
    // reports a failure to delete without throwing, which a destructor must not do.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};
    {
        // The stream is a temporary that ends with the statement, so the script is flushed and
        // closed before the program is started to read it.
        std::ofstream(dir / "s.txt") << "frames 2\n";
    }
    auto r = qbtest::runQuibbet("--headless --scene ShapeBoard --size 360x640 --script " + (dir / "s.txt").string() +
                                " --screenshot " + (dir / "end.png").string());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_GT(fs::file_size(dir / "end.png"), 10000u);

    // The folder "missing" is never created, so the picture cannot be written. The run has to
    // report that through its exit code as well as in its output.
    r = qbtest::runQuibbet("--headless --scene ShapeBoard --script " + (dir / "s.txt").string() + " --screenshot " +
                           (dir / "missing" / "end.png").string());
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("screenshot: cannot write"), std::string::npos) << r.output;

    r = qbtest::runQuibbet("--headless --demo --size 360x640 --screenshot " + (dir / "demo").string());
    EXPECT_EQ(r.code, 0) << r.output;
    const std::string& out = r.output;
    // For the demo the --screenshot value is a prefix and not a file name: "demo" becomes
    // demo-1-start.png and so on.
    for (const char* stage : {"1-start", "3-all-pressed", "4-flipping", "5-flipped"}) {
        const fs::path f = dir / (std::string("demo-") + stage + ".png");
        EXPECT_TRUE(fs::exists(f)) << f << "\n" << out;
        EXPECT_NE(out.find("demo: wrote " + f.string()), std::string::npos) << out;
    }
    EXPECT_NE(out.find("demo: 7 coins earned"), std::string::npos) << out;

    // Without --screenshot nothing lands where the player stands: the pictures go to a new
    // folder under the temporary folder, and the output names it.
    const fs::path here = dir / "here", tmp = dir / "tmp";
    fs::create_directories(here);
    fs::create_directories(tmp);
    // The program is started from the empty folder "here" with TMPDIR pointing at "tmp", so it can
    // be checked afterwards which of the two received files.
    r = qbtest::runShell("cd " + here.string() + " && TMPDIR=" + tmp.string() + " " + QUIBBET_BINARY +
                         " --headless --demo --size 180x320");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::is_empty(here)) << r.output;
    const std::string mark = "demo: pictures in ";
    const auto at = r.output.find(mark);
    ASSERT_NE(at, std::string::npos) << r.output;
    // Takes the text from the end of the mark to the end of its line. The mark is 18 characters
    // long, so with the mark at 10 and the newline at 50 the path starts at 28 and has 50 - 10 -
    // 18 = 22 characters.
    const fs::path folder = r.output.substr(at + mark.size(), r.output.find('\n', at) - at - mark.size());
    EXPECT_EQ(folder.parent_path(), tmp) << r.output;
    int pictures = 0;
    // The comparison adds 1 for a .png file and 0 for anything else.
    for (const auto& f : fs::directory_iterator(folder)) pictures += f.path().extension() == ".png";
    EXPECT_EQ(pictures, 6) << r.output;

    // A display named but not there: the game's own line comes first, no library's complaint.
    r = qbtest::runShell("cd " + here.string() + " && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "
                         "DISPLAY=:4321 TMPDIR=" + tmp.string() + " " + QUIBBET_BINARY + " --size 180x320 --data-dir " +
                         (dir / "data").string());
    EXPECT_EQ(r.code, 0) << r.output;
    // rfind with position 0 can only match at the very start, so this asks that the output begins
    // with the line and not merely that it contains it.
    EXPECT_EQ(r.output.rfind("quibbet: no display available; running the headless demo instead\n", 0), 0u) << r.output;
    EXPECT_TRUE(fs::is_empty(here)) << r.output;
}

// A picture that cannot be written fails its script line as a dump does, with the file and the
// reason, exit 2 (a full disk may say so only when the file is closed).
TEST(RenderProgram, AScreenshotThatCannotBeWrittenFailsAsADumpDoes) {
    std::string why;
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << "no offscreen OpenGL ES here: " << why;
    const qbtest::TempDir dir("quibbet-render-full");
    std::ofstream(dir.path() / "s.txt") << "frames 1\nscreenshot /dev/full\n";
    std::ofstream(dir.path() / "d.txt") << "frames 1\ndump /dev/full\n";
    // The reason comes from strerror so that it matches the platform's own wording. The closing
    // quote belongs to the dump message, which puts the file name in quotes while the screenshot
    // message does not.
    const std::string full = std::string("/dev/full\": ") + std::strerror(ENOSPC);
    const struct { const char* script; std::string message; } cases[] = {
        {"s.txt", "s.txt:2: screenshot: cannot write /dev/full: " + std::string(std::strerror(ENOSPC))},
        {"d.txt", "d.txt:2: dump: cannot write dump file \"" + full},
    };
    for (const auto& c : cases) {
        const auto r = qbtest::runQuibbet("--headless --scene ShapeBoard --size 90x160 --script " + (dir.path() / c.script).string() +
                                          " --data-dir " + (dir.path() / "data").string());
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures and text layout (no GL needed)
// ---------------------------------------------------------------------------------------------

float alphaAt(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    // Alpha is the last of the four bytes of a pixel, returned here as 0 to 1. Unlike Picture::at
    // this does not clamp, so x and y must lie inside the picture.
    return rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] / 255.0f;
}

TEST(RenderPictures, EveryNamedPictureDrawsSomethingAndUnknownNamesDrawARectangle) {
    for (const std::string& name : qb::pictures::allNames()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(qb::pictures::known(name));
        std::vector<std::uint8_t> rgba;
        qb::pictures::raster(name, 64, 48, 1.0f, rgba);
        ASSERT_EQ(rgba.size(), 64u * 48u * 4u);
        int covered = 0;
        // Starting at 3 in steps of 4 visits only the alpha bytes, and i - 1 is the blue byte of
        // the same pixel. The extra 1 in the comparison allows for rounding.
        for (std::size_t i = 3; i < rgba.size(); i += 4) {
            covered += rgba[i] > 128 ? 1 : 0;
            // Premultiplied: no channel above its alpha.
            ASSERT_LE(rgba[i - 1], rgba[i] + 1);
        }
        // More than 100 of the 64 * 48 = 3072 pixels must be over half opaque, which an empty or
        // nearly empty picture cannot reach.
        EXPECT_GT(covered, 100);
    }
    EXPECT_FALSE(qb::pictures::known("icon:teapot"));
    std::vector<std::uint8_t> rgba;
    qb::pictures::raster("icon:teapot", 8, 8, 1.0f, rgba);
    // An unknown name still fills the buffer: each of the 64 pixels must be fully opaque, corners
    // included.
    for (std::size_t i = 3; i < rgba.size(); i += 4) EXPECT_EQ(rgba[i], 255);
}

TEST(RenderPictures, RoundPicturesFitTheShortSideAndIconsCarryInk) {
    std::vector<std::uint8_t> rgba;
    // The disc takes the short side as its diameter: 60 pixels wide around (50, 30), so it spans x
    // from 20 to 80. Pixel (2, 30) is left of that, and (23, 3) is inside the square around the
    // disc but about 37 from the centre, beyond the radius of 30. Pixel (50, 1) is just under the
    // top edge.
    qb::pictures::raster("circle", 100, 60, 1.0f, rgba);
    EXPECT_EQ(alphaAt(rgba, 100, 50, 30), 1.0f);
    EXPECT_EQ(alphaAt(rgba, 100, 2, 30), 0.0f) << "outside the disc on the long side";
    EXPECT_EQ(alphaAt(rgba, 100, 23, 3), 0.0f) << "a disc, not a square";
    EXPECT_GT(alphaAt(rgba, 100, 50, 1), 0.9f);
    qb::pictures::raster("roundrect", 200, 100, 1.0f, rgba);
    EXPECT_EQ(alphaAt(rgba, 200, 0, 0), 0.0f) << "rounded corner";
    EXPECT_EQ(alphaAt(rgba, 200, 100, 1), 1.0f);
    // An icon is a light disc with a dark glyph in the middle.
    qb::pictures::raster("icon:play", 100, 100, 1.0f, rgba);
    // Byte offsets of pixels (50, 50) and (10, 50), four bytes each: the first lies on the glyph,
    // the second on the disc 40 pixels to its left. Red and green are added, so the limits are out
    // of 510.
    const std::size_t centre = (50 * 100 + 50) * 4, rim = (50 * 100 + 10) * 4;
    EXPECT_LT(rgba[centre] + rgba[centre + 1], 300);
    EXPECT_GT(rgba[rim] + rgba[rim + 1], 450);
}

TEST(RenderText, LinesWrapAtWordsAndBreakOnNewlines) {
    qb::Font& f = qb::Font::ui();
    ASSERT_TRUE(f.ok());
    // A width of 0 turns wrapping off, so only newlines in the text can start a new line.
    const auto one = qb::layoutText(f, "Quibbet", 48, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_GT(one[0].width, 100.0f);
    // Just wide enough for the first two words: the 2 pixels of slack keep rounding from breaking
    // inside "pop every", while "dimple" cannot fit beside them.
    const float fits = qb::layoutText(f, "pop every", 48, 0)[0].width + 2.0f;
    const auto wrapped = qb::layoutText(f, "pop every dimple", 48, fits);
    ASSERT_EQ(wrapped.size(), 2u);
    // The space at which the line breaks belongs to neither line.
    EXPECT_EQ(wrapped[0].codepoints, qb::decodeUtf8("pop every"));
    EXPECT_EQ(wrapped[1].codepoints, qb::decodeUtf8("dimple"));
    for (const auto& l : wrapped) EXPECT_LE(l.width, fits);
    // A word longer than the line breaks where it must.
    const auto longWord = qb::layoutText(f, "Quibbet", 48, one[0].width * 0.5f);
    // Half of the word's own width leaves no room for it and no space to break at, so the break
    // has to fall inside the word.
    EXPECT_GE(longWord.size(), 2u);
    // The newline at the end opens a third, empty line after "a" and "b".
    EXPECT_EQ(qb::layoutText(f, "a\nb\n", 48, 0).size(), 3u);
    // Bad UTF-8 becomes a replacement character, never a crash or a lost line.
    const auto cps = qb::decodeUtf8(std::string("a\xC3") + "\xA9" + "\xFF" + "b");
    // C3 A9 is a valid pair: (0x03 << 6) | 0x29 = 0xE9. FF can never occur in UTF-8 and turns into
    // the single code point 0xFFFD, and the b after it is kept. The input is joined from pieces
    // because "\xFFb" in one literal would be read as one longer hex escape.
    EXPECT_EQ(cps, (std::vector<std::uint32_t>{'a', 0xE9, 0xFFFD, 'b'}));
}

}  // namespace
