// Each menu card shows its own toy: the picture is that toy's board as its renderer draws it
// now, the stamp beside it is current, --check names the input that went stale, and the menu
// draws the picture on the card (under the lock where there is one).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "platform/app/Program.h"
#include "platform/content/CardPictures.h"
#include "platform/core/ImageFile.h"
#include "platform/render/Offscreen.h"
#include "quibbet/Ui.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace cards = qb::cards;

// Mean absolute difference of two RGBA pictures of one size, over every channel, 0 to 255.
double difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // The largest value a mean can have, so an empty or differently sized picture fails the "as
    // rendered now" check; it also keeps the division below from dividing by zero.
    if (a.size() != b.size() || a.empty()) return 255.0;
    double sum = 0;
    // Alpha counts like the colours: one pixel that is 8 off in red alone gives 8 / 4 = 2.0, which
    // already fails a check for less than 2.0.
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// The list is read from the content itself, so a toy added there is covered by the tests below
// without an edit here.
std::vector<std::string> toys() {
    qb::Content c(QUIBBET_CONTENT_DIR);
    return cards::scenesWithPictures(c);
}

TEST(CardPictures, EachCardShowsItsOwnToysPictureAndItsStampIsCurrent) {
    qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
    const auto scenes = toys();
    // Without a lower bound an empty list would pass the loop below without checking anything.
    ASSERT_GE(scenes.size(), 17u);
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        qb::GameObject* card = e.findPath("Canvas/Toys/" + scene);
        ASSERT_NE(card, nullptr) << "every toy has a card";
        const auto* img = e.findPath("Canvas/Toys/" + scene + "/Picture")->getComponent<qb::Image>();
        EXPECT_EQ(img->picture.get().name(), cards::pictureName(scene));
        EXPECT_EQ(img->color.get(), glm::vec4(1)) << "drawn untinted";
        EXPECT_EQ(cards::staleness(QUIBBET_CONTENT_DIR, scene), "");
        const auto png = qb::loadImageFile(cards::picturePath(QUIBBET_CONTENT_DIR, scene), QUIBBET_CONTENT_DIR);
        ASSERT_TRUE(png->ok()) << png->error;
        EXPECT_EQ(png->width, cards::kPictureSize);
        EXPECT_EQ(png->height, cards::kPictureSize);
    }
}

TEST(CardPictures, EachPictureIsItsToyAsRenderedNowAndNoTwoToysLookAlike) {
    std::string why;
    // A skip here also drops the comparison between toys, since the stored pictures are gathered
    // in the same loop as the renders.
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << why;
    const auto scenes = toys();
    std::vector<std::vector<std::uint8_t>> stored;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        std::vector<std::uint8_t> now;
        ASSERT_EQ(qb::renderCardPicture(QUIBBET_CONTENT_DIR, scene, now), "");
        std::vector<std::uint8_t> file;
        int w = 0, h = 0;
        ASSERT_EQ(qb::readPng(cards::picturePath(QUIBBET_CONTENT_DIR, scene), "", w, h, file), "");
        EXPECT_LT(difference(now, file), 2.0) << "the stored picture is not the board as it renders now";
        // The move must come after the comparison. A failed ASSERT leaves the test, so stored[i]
        // is the picture of scenes[i] in the messages below.
        stored.push_back(std::move(file));
    }
    // Each pair is compared once. The limits work together: if two files differ by more than 6 and
    // each is within 2 of its own render, the renders differ by more than 2 as well.
    for (std::size_t i = 0; i < stored.size(); ++i)
        for (std::size_t j = i + 1; j < stored.size(); ++j)
            EXPECT_GT(difference(stored[i], stored[j]), 6.0) << scenes[i] << " and " << scenes[j] << " look alike";
}

TEST(CardPictures, TheStampNamesWhatWentStaleAndIgnoresTheUi) {
    qbtest::TempDir tmp("cards");
    const std::string dir = (tmp.path() / "content").string();
    fs::copy(QUIBBET_CONTENT_DIR, dir, fs::copy_options::recursive);
    const std::string scene = "Quibbet2";
    // The copy must start out current, so that what is reported later comes from the edits made
    // here.
    ASSERT_EQ(cards::staleness(dir, scene), "");
    // Replaces the first match only. An ASSERT in a lambda leaves just the lambda: when the text
    // is not found the failure is recorded, the file stays as it was and the test goes on.
    auto rewrite = [&](const std::string& file, const std::string& from, const std::string& to) {
        std::ifstream in(dir + "/" + file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before staleness reads it.
        std::ofstream(dir + "/" + file, std::ios::trunc) << text;
    };
    const std::string png = cards::picturePath(dir, scene);
    // The UI and comments are drawn over the board, never in its picture.
    rewrite("scenes/Quibbet2.json", "\"comment\": \"Two flip boards", "\"comment\": \"2 flip boards");
    rewrite("scenes/Quibbet2.json", "\"layer\": \"UI\"", "\"layer\": \"UI\", \"active\": true");
    // Checked once for both edits above.
    EXPECT_EQ(cards::staleness(dir, scene), "");
    struct Case {
        std::string file, from, to, says;
    };
    // One case for each kind of input: a material, a mesh and the board's objects, where a new
    // name alone is enough.
    const Case cases[] = {
        {"scenes/Quibbet2.json", "\"q2_red\": {\"color\": \"#ff6b8b\"", "\"q2_red\": {\"color\": \"#ff0000\"", "material q2_red changed"},
        {"scenes/Quibbet2.json", "\"size\": 1.25, \"height\": 0.34", "\"size\": 1.3, \"height\": 0.34", "mesh q2_dimple changed"},
        {"scenes/Quibbet2.json", "\"name\": \"Light\"", "\"name\": \"Lamp\"", "the board in scenes/Quibbet2.json"},
    };
    // Taken after the UI edits, so restoring it keeps those and undoes only the case's own change.
    const std::string clean = dir + "/scenes/Quibbet2.json.clean";
    fs::copy_file(dir + "/scenes/Quibbet2.json", clean);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        rewrite(c.file, c.from, c.to);
        const std::string why = cards::staleness(dir, scene);
        EXPECT_EQ(why.rfind(png + ": stale: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // Put back before the next case, so each message has a single cause.
        fs::copy_file(clean, dir + "/scenes/Quibbet2.json", fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(cards::staleness(dir, scene), "");
    // A picture changed by hand, then none at all; --check reports it and fails.
    std::ofstream(png, std::ios::app) << '\0';
    EXPECT_NE(cards::staleness(dir, scene).find("not the one its stamp was made with"), std::string::npos);
    fs::remove(png);
    EXPECT_EQ(cards::staleness(dir, scene).rfind(png + ": missing", 0), 0u);
    EXPECT_NE(qb::checkContent(dir), 0);
}

TEST(CardPictures, AStampThatCannotBeWrittenIsAFailureNamingTheFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    qbtest::TempDir tmp("cards");
    const std::string dir = (tmp.path() / "content").string();
    fs::copy(QUIBBET_CONTENT_DIR, dir, fs::copy_options::recursive);
    // A disk that is full: the stamp is short enough to sit in a write buffer until the close.
    const std::string stamp = dir + "/pictures/cards/Quibbet2.json";
    // create_symlink fails on a path that exists, so the copied stamp has to go first.
    fs::remove(stamp);
    // /dev/full opens normally but refuses written data with "No space left on device", hence the
    // search for "space" below. This relies on writeStamp writing through the stamp's own path: a
    // temporary file renamed over it would replace the link and succeed.
    fs::create_symlink("/dev/full", stamp);
    const std::string why = cards::writeStamp(dir, "Quibbet2", {{"mesh q2_dimple", "0"}});
    EXPECT_EQ(why.rfind("cannot write " + stamp + ": ", 0), 0u) << why;
    EXPECT_NE(why.find("space"), std::string::npos) << why;
}

TEST(CardPictures, TheMenuDrawsEachPictureOnItsCardAndUnderItsLock) {
    std::string why;
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << why;
    qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    const glm::vec2 screen(720, 1280);
    // Layout, render and the pixel index below share this size, so a rectangle's coordinates are
    // pixels of rgb.
    e.setScreenSize(screen);
    ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
    qb::ScriptRunner run(e);
    run.frames(1);
    std::vector<std::uint8_t> rgb;
    ASSERT_EQ(qb::renderOffscreen(e, glm::ivec2(screen), rgb), "");
    // A plain card and one under a coin lock (its veil #3a2d5a at 0x66, its padlock in the
    // card's corner), each in sight.
    for (const std::string scene : {"ShapeBoard", "Quibbet3"}) {
        SCOPED_TRACE(scene);
        // Tied to the menu's content: if the lock moves to another card, this name must follow.
        const bool locked = scene == "Quibbet3";
        const qb::ScreenRect r = qb::Ui::screenRect(*e.findPath("Canvas/Toys/" + scene + "/Picture"), screen);
        // The picture is taken as the largest centred square: in a 200 by 240 rectangle the side
        // is 200 and lo lies 20 below the top edge.
        const float side = std::min(r.max.x - r.min.x, r.max.y - r.min.y);
        const glm::vec2 lo = r.center() - side * 0.5f;
        const auto png = qb::loadImageFile(cards::picturePath(QUIBBET_CONTENT_DIR, scene), QUIBBET_CONTENT_DIR);
        ASSERT_TRUE(png->ok());
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // Cell centres run from 0.0125 to 0.9875 and never reach 1, so sx and sy stay
                // inside the picture.
                const float u = (x + 0.5f) / 40, v = (y + 0.5f) / 40;
                const int px = int(lo.x + u * side), py = int(lo.y + v * side);
                const int sx = int(u * png->width), sy = int(v * png->height);
                const std::uint8_t* want = &png->rgba[(std::size_t(sy) * png->width + sx) * 4];
                // Where the picture is not opaque the card shows through, and its colour is not
                // known here.
                if (want[3] < 255) continue;
                const std::uint8_t* got = &rgb[(std::size_t(py) * int(screen.x) + px) * 3];
                const float veil[3] = {0x3a, 0x2d, 0x5a};
                for (int k = 0; k < 3; ++k) {
                    // The veil's alpha is 0x66 / 255 = 0.4, so a white pixel's red becomes 255 *
                    // 0.6 + 58 * 0.4 = 176.2.
                    const float expect = locked ? want[k] * (1 - 0x66 / 255.0f) + veil[k] * 0x66 / 255.0f : want[k];
                    sum += std::abs(got[k] - expect);
                    ++n;
                }
            }
        // n counts channels, three a sample; it stays zero if no sample was opaque, and the mean
        // would then mean nothing.
        ASSERT_GT(n, 0);
        // The slack covers scaling and the padlock, which the expected colours leave out.
        EXPECT_LT(sum / n, 12.0) << "the card does not show its picture";
    }
}

}  // namespace
