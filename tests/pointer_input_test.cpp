// The pointer translator every platform shares: one press per tap, small finger ids that stay
// while a finger is down, the mouse as a finger, and everything let go on focus loss.
#include <gtest/gtest.h>

#include "platform/input/PointerInput.h"

namespace {

using K = qb::PointerEvent::Kind;

// Feeds hand-made pointer events through a PointerTranslator into an InputSystem and checks the
// snapshot of the next frame. Events gather between frames: feed() hands one over and tells
// whether it was taken, then frame() starts a frame and shows the result. Phases depend on that
// order, since a finger that began in one frame is stationary or moved in the next. The last test
// checks TouchEcho alone, with times passed in by hand.
qb::PointerEvent ev(K kind, std::int64_t finger = 0, glm::vec2 at = {0, 0}, bool madeUp = false) {
    qb::PointerEvent e;
    e.kind = kind;
    e.finger = finger;
    e.at = at;
    e.madeUp = madeUp;
    return e;
}

// gtest builds a new fixture for each test, so finger ids start again from 0 and no held button
// carries over.
struct Pointer : ::testing::Test {
    qb::InputSystem in;
    qb::PointerTranslator t;
    bool feed(const qb::PointerEvent& e) { return t.handle(e, in); }
    // Every call moves the input on by a frame, so a second call does not show the same phases
    // again. The tests finish reading one snapshot before they ask for the next.
    const qb::InputSnapshot& frame() {
        in.beginFrame();
        return in.snapshot();
    }
    // Also runs a frame, through frame(). The pairs keep the snapshot's order, which need not be
    // the order of the ids.
    std::vector<std::pair<int, qb::TouchPhase>> touches() {
        std::vector<std::pair<int, qb::TouchPhase>> out;
        for (const qb::Touch& x : frame().touches) out.emplace_back(x.fingerId, x.phase);
        return out;
    }
};

using P = qb::TouchPhase;
using Touches = std::vector<std::pair<int, qb::TouchPhase>>;

TEST_F(Pointer, ATapIsOnePressAndMadeUpMouseIsDropped) {
    EXPECT_TRUE(feed(ev(K::FingerDown, 4242, {30, 40})));
    EXPECT_FALSE(feed(ev(K::MouseDown, 0, {30, 40}, true)));
    const auto& down = frame();
    ASSERT_EQ(down.touches.size(), 1u);
    EXPECT_EQ(down.touches[0].fingerId, 0);
    EXPECT_EQ(down.touches[0].position, glm::vec2(30, 40));
    EXPECT_TRUE(down.pointerDown);  // from the finger
    EXPECT_TRUE(feed(ev(K::FingerUp, 4242, {31, 40})));
    EXPECT_FALSE(feed(ev(K::MouseUp, 0, {31, 40}, true)));
    EXPECT_FALSE(feed(ev(K::MouseMove, 0, {90, 90}, true)));
    // The lift shows in this frame; the call below starts another one, where the pointer is at
    // rest.
    EXPECT_TRUE(frame().pointerUp);
    const auto& after = frame();
    EXPECT_FALSE(after.pointerDown);
    EXPECT_EQ(after.pointerPosition, glm::vec2(31, 40));  // the made-up move went nowhere
    EXPECT_FALSE(t.mouseHeld());
}

TEST_F(Pointer, FingersGetTheLowestFreeSmallIdAndKeepIt) {
    feed(ev(K::FingerDown, 900001));
    feed(ev(K::FingerDown, 900002));
    EXPECT_EQ(touches(), (Touches{{0, P::Began}, {1, P::Began}}));
    // A lifted finger is still listed for one frame, as Ended, before its id is given out again
    // below.
    feed(ev(K::FingerUp, 900001));
    EXPECT_EQ(touches(), (Touches{{0, P::Ended}, {1, P::Stationary}}));
    feed(ev(K::FingerDown, 900003));  // takes the freed 0; the second finger stays 1
    feed(ev(K::FingerMove, 900002, {5, 5}));
    // The new finger has the lower id but comes second, so a touch has to be found by its id and
    // not by its index.
    EXPECT_EQ(touches(), (Touches{{1, P::Moved}, {0, P::Began}}));
    EXPECT_EQ(t.fingerCount(), 2);
}

TEST_F(Pointer, UnknownOrRepeatedFingerEventsAddNoFinger) {
    EXPECT_FALSE(feed(ev(K::FingerMove, 7)));
    EXPECT_FALSE(feed(ev(K::FingerUp, 7)));
    EXPECT_FALSE(feed(ev(K::FingerCancel, 7)));
    EXPECT_TRUE(frame().touches.empty());
    feed(ev(K::FingerDown, 7, {1, 1}));
    // Uses up the Began frame, so that the repeated start below is judged on a finger already
    // down.
    frame();
    EXPECT_TRUE(feed(ev(K::FingerDown, 7, {2, 2})));  // a second start without an end: a move
    EXPECT_EQ(touches(), (Touches{{0, P::Moved}}));
    EXPECT_TRUE(feed(ev(K::FingerCancel, 7)));
    EXPECT_EQ(touches(), (Touches{{0, P::Cancelled}}));
    EXPECT_EQ(t.fingerCount(), 0);
}

TEST_F(Pointer, TheMouseAsAFingerTakesAFreeIdAndEndsAsAFinger) {
    feed(ev(K::FingerDown, 55));
    frame();
    in.setMouseActsAsFinger(true);
    EXPECT_TRUE(feed(ev(K::MouseDown, 0, {10, 20})));
    EXPECT_FALSE(feed(ev(K::MouseDown, 0, {10, 20})));  // no second finger from a repeat
    EXPECT_EQ(touches(), (Touches{{0, P::Stationary}, {1, P::Began}}));
    feed(ev(K::MouseMove, 0, {30, 20}));
    EXPECT_EQ(touches(), (Touches{{0, P::Stationary}, {1, P::Moved}}));
    in.setMouseActsAsFinger(false);  // the scene that asked left mid-press
    // The press began as a finger, so it ends as one, although the setting is off by now.
    // Otherwise touch 1 would never get its Ended.
    EXPECT_TRUE(feed(ev(K::MouseUp, 0, {40, 20})));
    const auto& up = frame();
    ASSERT_EQ(up.touches.size(), 2u);
    EXPECT_EQ(up.touches[1].phase, P::Ended);
    EXPECT_EQ(up.touches[1].position, glm::vec2(40, 20));
    feed(ev(K::MouseDown, 0, {5, 5}));  // a mouse again
    const auto& click = frame();
    // The one touch left is finger 55, still down; this click adds none.
    EXPECT_EQ(click.touches.size(), 1u);
    EXPECT_TRUE(t.mouseHeld());
}

TEST_F(Pointer, FocusLossCancelsEveryFingerAndLiftsTheMouse) {
    feed(ev(K::MouseDown, 0, {5, 5}));
    feed(ev(K::FingerDown, 1));
    feed(ev(K::FingerDown, 2));
    EXPECT_TRUE(frame().pointerHeld);
    EXPECT_TRUE(feed(ev(K::FocusLost)));
    EXPECT_EQ(touches(), (Touches{{0, P::Cancelled}, {1, P::Cancelled}}));
    // Reads the snapshot touches() has just made; calling frame() here would check a later frame
    // instead.
    EXPECT_FALSE(in.snapshot().pointerHeld);
    EXPECT_EQ(t.fingerCount(), 0);
    EXPECT_FALSE(t.mouseHeld());
    EXPECT_FALSE(feed(ev(K::FingerUp, 1)));  // its end, arriving late, is nobody's
}

// The window is open at its end: 10.99 is still within a second of the touch at 10, while 11.0 is
// exactly one second later and counts as a real mouse. Before the first touch nothing is an echo,
// not even at time 0.
TEST(TouchEcho, MouseWithinASecondOfATouchIsItsEcho) {
    qb::TouchEcho echo;
    EXPECT_FALSE(echo.isEcho(0.0));
    echo.touched(10.0);
    EXPECT_TRUE(echo.isEcho(10.0));
    EXPECT_TRUE(echo.isEcho(10.99));
    EXPECT_FALSE(echo.isEcho(11.0));
}

}  // namespace
