// Ray casts against box colliders, and the camera's rays through screen points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"

namespace {

// Shared by the ray and camera tests. Each test gets its own engine with the Empty scene open, and
// tests that loop over cases reopen that scene to drop the objects of the case before.
class EnginePhysics : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(e.openScene("Empty").empty()); }

    // pos is local: relative to the parent when there is one, otherwise a world position, as the
    // object becomes a root of the active scene. The reference stays usable after o is gone
    // because the tree holds the object.
    qb::GameObject& object(const std::string& name, glm::vec3 pos, qb::GameObject* parent = nullptr) {
        qb::ObjectPtr o = qb::GameObject::create(name);
        o->transform().setLocalPosition(pos);
        if (parent) parent->addChild(o);
        else e.activeScene()->addRoot(o);
        return *o;
    }
    // The collider keeps its default size, one unit per side, so a box placed at z = -5 has its
    // near face at -4.5. Tests that need another shape set size or center on the result.
    qb::BoxCollider& box(const std::string& name, glm::vec3 pos, qb::GameObject* parent = nullptr) {
        return object(name, pos, parent).addComponent<qb::BoxCollider>();
    }

    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/engine_empty", "", true}};
};

// An empty name stands for no hit, the same convention as the expected column of the cases.
std::string hitName(const qb::RaycastHit& h) { return h.collider ? h.collider->gameObject().name() : ""; }

TEST_F(EnginePhysics, ARayCastReportsTheNearestBoxItMayReach) {
    using Setup = std::function<void(EnginePhysics&)>;
    struct Case {
        const char* what;
        Setup setup;
        glm::vec3 origin, direction;
        // Measured in lengths of direction, as is distance below; the two match world units only
        // when direction has length one.
        float maxDistance;
        std::uint32_t mask;
        const char* expected;  // "" for no hit
        float distance;
    };
    const glm::vec3 o(0.0f), ahead(0, 0, -1);
    const float inf = qb::Physics::kInfinity;
    const std::uint32_t all = qb::Physics::kDefaultRaycastLayers;
    // Two unit boxes straight ahead, their near faces 4.5 and 9.5 away.
    auto inLine = [](EnginePhysics& t) {
        t.box("Near", {0, 0, -5});
        t.box("Far", {0, 0, -10});
    };
    // Builds a setup that places the two boxes and then alters the near one. The returned lambda
    // runs long after andThen() has returned, so it captures inLine and change by value.
    auto andThen = [inLine](std::function<void(qb::GameObject& nearBox)> change) -> Setup {
        return [inLine, change](EnginePhysics& t) {
            inLine(t);
            change(*t.e.findPath("Near"));
        };
    };
    // Expected distances follow from the box geometry. Scaling by 3 gives a half size of 1.5, so
    // the face of a box at -5 lies 3.5 away. The oblique ray meets the corner edge at x 4.5, z
    // -4.5, which is 4.5 times the square root of 2. With direction 0,0,-2 the face 4.5 units away
    // is 2.25 lengths away, so a limit of 2.2 falls short.
    const Case cases[] = {
        {"the nearer of two boxes", inLine, o, ahead, inf, all, "Near", 4.5f},
        {"a box just beyond the length is missed", inLine, o, ahead, 4.49f, all, "", 0},
        {"a box just within the length is hit", inLine, o, ahead, 4.51f, all, "Near", 4.5f},
        {"the far box is missed when the length ends between them",
         andThen([](qb::GameObject& n) { n.getComponent<qb::BoxCollider>()->setEnabled(false); }), o, ahead, 9.0f, all, "",
         0},
        {"a nearer box on a layer outside the mask",
         andThen([](qb::GameObject& n) { n.setLayer(9); }), o, ahead, inf, 1u << 0, "Far", 9.5f},
        {"only the masked layer", andThen([](qb::GameObject& n) { n.setLayer(8); }), o, ahead, inf, 1u << 8, "Near", 4.5f},
        {"the default layers skip layer 2", andThen([](qb::GameObject& n) { n.setLayer(2); }), o, ahead, inf, all, "Far",
         9.5f},
        {"layer 2 is hit when the mask names it", andThen([](qb::GameObject& n) { n.setLayer(2); }), o, ahead, inf, 1u << 2,
         "Near", 4.5f},
        {"a disabled collider is skipped",
         andThen([](qb::GameObject& n) { n.getComponent<qb::BoxCollider>()->setEnabled(false); }), o, ahead, inf, all,
         "Far", 9.5f},
        {"an inactive object is skipped", andThen([](qb::GameObject& n) { n.setActive(false); }), o, ahead, inf, all, "Far",
         9.5f},
        {"a box under an inactive parent is skipped",
         [](EnginePhysics& t) {
             // The parent sits at the origin, so both boxes stand where the other cases have them.
             // Only the parent is switched off; Near itself stays active and has to be skipped
             // because of its ancestor.
             qb::GameObject& p = t.object("Off", {0, 0, 0});
             t.box("Near", {0, 0, -5}, &p);
             t.box("Far", {0, 0, -10});
             p.setActive(false);
         },
         o, ahead, inf, all, "Far", 9.5f},
        {"a box behind the ray's origin is missed", [](EnginePhysics& t) { t.box("Behind", {0, 0, 5}); }, o, ahead, inf, all,
         "", 0},
        {"a thin bar misses a ray above it", [](EnginePhysics& t) { t.box("Bar", {0, 0, -5}).size = {4, 0.2f, 0.2f}; },
         {0, 1.5f, 0}, ahead, inf, all, "", 0},
        {"the same bar turned upright is hit",
         [](EnginePhysics& t) {
             // Turned by 90 degrees about Z, the 4-unit side stands upright and reaches y = 2, so
             // the ray at y = 1.5 now hits. The bar is 0.2 deep, which puts its front face 4.9
             // away.
             qb::BoxCollider& b = t.box("Bar", {0, 0, -5});
             b.size = {4, 0.2f, 0.2f};
             b.transform().setLocalEulerAngles({0, 0, 90});
         },
         {0, 1.5f, 0}, ahead, inf, all, "Bar", 4.9f},
        {"a scaled box reaches further out",
         [](EnginePhysics& t) { t.box("Big", {0, 0, -5}).transform().setLocalScale(glm::vec3(3)); }, {0, 1.2f, 0}, ahead, inf,
         all, "Big", 3.5f},
        {"a box under a scaled, turned parent (distances stay in world units)",
         [](EnginePhysics& t) {
             // The parent's scale makes the unit box 2 wide, and the 45 degree turn points an edge
             // at the ray. That edge is half a diagonal, the square root of 2, in front of the
             // centre 10 away, giving about 8.59.
             qb::GameObject& p = t.object("Holder", {0, 0, -10});
             p.transform().setLocalScale(glm::vec3(2));
             p.transform().setLocalEulerAngles({0, 45, 0});
             t.box("Diamond", {0, 0, 0}, &p);
         },
         o, ahead, inf, all, "Diamond", 10.0f - std::sqrt(2.0f)},
        {"a collider centre offset from its object", [](EnginePhysics& t) { t.box("Offset", {0, 0, -5}).center = {0, 0, 1}; },
         o, ahead, inf, all, "Offset", 3.5f},
        {"an oblique ray", [](EnginePhysics& t) { t.box("Corner", {5, 0, -5}); }, o, glm::normalize(glm::vec3(1, 0, -1)),
         inf, all, "Corner", 4.5f * std::sqrt(2.0f)},
        // Far from its centre, a stretched box is still hit: a quick test of the boxes near
        // the ray must reach as far as the box does.
        {"the tip of a bar stretched by its parent",
         [](EnginePhysics& t) {
             // Stretched to 10 units, the bar reaches 5 from its centre along a line tilted by 30
             // degrees. The ray passes 4.8 along that line, at about x 4.16, y 2.4: inside the
             // bar, yet far from the centre.
             qb::GameObject& p = t.object("Stretch", {0, 0, -5});
             p.transform().setLocalScale({10, 1, 1});
             p.transform().setLocalEulerAngles({0, 0, 30});
             t.box("Bar", {0, 0, 0}, &p);
         },
         {4.8f * std::cos(glm::radians(30.0f)), 4.8f * std::sin(glm::radians(30.0f)), 0}, ahead, inf, all, "Bar", 4.5f},
        {"a direction longer than one counts distance in its own lengths",
         [](EnginePhysics& t) { t.box("Near", {0, 0, -5}); }, o, {0, 0, -2}, inf, all, "Near", 2.25f},
        {"a length in those units ends before the box",
         [](EnginePhysics& t) { t.box("Near", {0, 0, -5}); }, o, {0, 0, -2}, 2.2f, all, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(e.openScene("Empty").empty());
        c.setup(*this);
        qb::RaycastHit hit;
        const bool got = qb::Physics::raycast(qb::Ray{c.origin, c.direction}, hit, c.maxDistance, c.mask);
        // hit is read only after a successful cast; a miss compares as "".
        EXPECT_EQ(got ? hitName(hit) : "", c.expected);
        // A hit where none was expected has already failed on the line above, and such a case has
        // no distance to compare with.
        if (got && *c.expected) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
            // Uses direction as given, without normalizing: 2.25 lengths of 0,0,-2 end at z =
            // -4.5, on the face of the box.
            const glm::vec3 p = c.origin + c.direction * c.distance;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(hit.point[k], p[k], 1e-4f);
            // Without a rigid body above it, the hit's transform is that of the collider's own
            // object.
            EXPECT_EQ(hit.transform, &hit.collider->transform());
        }
    }
}

// Past a few dozen colliders a cast looks only at the boxes it passes near: across moves of a
// box, of its parent, a new centre or size, hiding, switching off and a box added, it still
// answers what testing every box in turn does (the nearest; a tie to the first in the list).
TEST_F(EnginePhysics, ABoardOfManyBoxesAnswersAsEveryBoxTestedInTurn) {
    // The boxes are children of the board with unit spacing, so unit boxes fill a 12 by 12 sheet
    // without gaps, and turning the board moves all of them at once.
    qb::GameObject& board = object("Board", {0, 0, -10});
    std::vector<qb::BoxCollider*> boxes;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            boxes.push_back(&box("d" + std::to_string(i) + "_" + std::to_string(j), {i - 5.5f, j - 5.5f, 0}, &board));
    // The reference answer: tests each live collider in list order and returns the name of the
    // nearest, or "" for none. Names are unique on the board, so comparing names is enough to tell
    // boxes apart.
    auto exhaustive = [&](const qb::Ray& ray, float maxDistance) {
        std::string name;
        float best = maxDistance;
        bool found = false;
        for (qb::BoxCollider* c : e.liveColliders()) {
            float d;
            if (!c->enabled() || !c->gameObject().activeInHierarchy()) continue;
            // best doubles as the length limit, shrinking with each nearer hit. The strict
            // comparison leaves a tie with the box found first, and !found lets the first hit
            // count even when it lies exactly at maxDistance.
            if (qb::Physics::intersect(ray, *c, best, d) && (!found || d < best)) best = d, found = true, name = c->gameObject().name();
        }
        return name;
    };
    auto agree = [&](const char* after) {
        SCOPED_TRACE(after);
        int hits = 0;
        for (float x = -7.0f; x <= 7.0f; x += 0.37f)
            for (float y = -7.0f; y <= 7.0f; y += 0.41f)
                for (float maxDistance : {qb::Physics::kInfinity, 9.6f}) {
                    // Starts at 0.3 of x and y and aims at the full x and y on the plane z = -15,
                    // so the rays fan out and most meet the boxes at a slant: for x = -7 a ray
                    // runs from -2.1 to -7.
                    const qb::Ray ray{{x * 0.3f, y * 0.3f, 5}, glm::normalize(glm::vec3(x, y, -15) - glm::vec3(x * 0.3f, y * 0.3f, 5))};
                    qb::RaycastHit hit;
                    const bool got = qb::Physics::raycast(ray, hit, maxDistance);
                    const std::string want = exhaustive(ray, maxDistance);
                    // The assertion leaves only this lambda, so after a mismatch the later layouts
                    // are still changed and compared.
                    ASSERT_EQ(got ? hitName(hit) : "", want) << "ray through " << x << "," << y << " within " << maxDistance;
                    hits += got;
                }
        // Two casts that both found nothing would agree as well; this makes sure the comparison
        // rests on real hits.
        EXPECT_GT(hits, 100);
    };
    agree("as laid out");
    // The index is i * 12 + j, so 13 is i = 1, j = 1, laid out at -4.5,-4.5. Only its depth
    // changes, to 2 in front of the sheet.
    boxes[13]->transform().setLocalPosition({-4.5f, -4.5f, 2});  // stands out in front
    agree("a box moved");
    // No box is touched here: their world positions change through the parent alone, and the cast
    // has to notice that.
    board.transform().setLocalEulerAngles({0, 25, 10});
    agree("the board turned");
    // size and center change the collider without moving any object, so watching transforms would
    // not be enough to keep a cast right.
    boxes[40]->size = {3, 3, 0.5f};
    boxes[41]->center = {0, 0, 1.5f};
    agree("a box grown and one moved off its object");
    boxes[50]->gameObject().setActive(false);
    boxes[51]->setEnabled(false);
    agree("one hidden, one switched off");
    // Has no parent, so its position is in world space: z = -6, ahead of the board around z = -10.
    box("stray", {0.3f, 0.2f, -6});
    agree("a box added in front");
}

TEST_F(EnginePhysics, TheRigidBodysObjectIsTheHitObject) {
    struct Case {
        const char* what;
        // The search for a body starts at the collider's object and goes up through its parents,
        // never down, so a body on Tip leaves the hit with Part.
        const char* bodyOn;  // path of the object carrying the rigid body, "" for none
        const char* expected;
    };
    const Case cases[] = {
        {"no rigid body: the collider's object", "", "Root/Body/Part"},
        {"on the collider's own object", "Root/Body/Part", "Root/Body/Part"},
        {"on its parent", "Root/Body", "Root/Body"},
        {"on a grandparent", "Root", "Root"},
        {"on a child of the collider's object (does not own it)", "Root/Body/Part/Tip", "Root/Body/Part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(e.openScene("Empty").empty());
        // Only the root is offset. Everything below it sits at local zero, so the box of Part is
        // centred 5 units ahead of the ray.
        qb::GameObject& root = object("Root", {0, 0, -5});
        qb::GameObject& body = object("Body", {0, 0, 0}, &root);
        qb::BoxCollider& part = box("Part", {0, 0, 0}, &body);
        object("Tip", {0, 0, 0}, &part.gameObject());
        if (*c.bodyOn) e.findPath(c.bodyOn)->addComponent<qb::Rigidbody>();
        qb::RaycastHit hit;
        ASSERT_TRUE(qb::Physics::raycast(qb::Ray{{0, 0, 0}, {0, 0, -1}}, hit));
        // A rigid body changes only the transform that is reported; the collider remains the box
        // that was struck.
        EXPECT_EQ(hit.collider, &part);
        EXPECT_EQ(hit.transform, &e.findPath(c.expected)->transform());
    }
}

// Adds a camera helper to the physics fixture, so camera rays can be cast at boxes built the same
// way.
class EngineCamera : public EnginePhysics {
public:
    qb::Camera& camera(glm::vec3 pos, glm::vec3 euler, const std::string& tag = "MainCamera") {
        qb::GameObject& o = object("Cam", pos);
        o.setTag(tag);
        o.transform().setLocalEulerAngles(euler);
        return o.addComponent<qb::Camera>();
    }
    // Passed to each conversion explicitly, so the pixel numbers in these tests depend on this
    // size and not on the engine's options.
    const glm::vec2 screen{720, 1280};
};

// Euler angles are in degrees, and a camera without rotation looks down -Z. Turning 90 about Y
// swings that to -X, and -90 about X swings it straight down, which is where each target stands.
TEST_F(EngineCamera, TheRayThroughTheScreenCentreHitsWhatIsStraightAhead) {
    struct Case {
        const char* what;
        glm::vec3 camPos, camEuler, target;
    };
    const Case cases[] = {
        {"looking down -Z", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}},
        {"turned to look down -X", {3, 0, 0}, {0, 90, 0}, {-7, 0, 0}},
        {"tilted down", {0, 5, 0}, {-90, 0, 0}, {0, -5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(e.openScene("Empty").empty());
        qb::Camera& cam = camera(c.camPos, c.camEuler);
        box("Target", c.target);
        ASSERT_EQ(qb::Camera::main(), &cam);
        const qb::Ray ray = qb::Camera::main()->screenPointToRay(screen * 0.5f, screen);
        qb::RaycastHit hit;
        ASSERT_TRUE(qb::Physics::raycast(ray, hit));
        EXPECT_EQ(hitName(hit), "Target");
        // The near face of a unit box is half a unit before its centre, so a target 10 away is hit
        // at 9.5. This also needs the ray to start at the camera's position with a direction of
        // length one.
        EXPECT_NEAR(hit.distance, glm::length(c.target - c.camPos) - 0.5f, 1e-3f);
    }
}

// Each pixel becomes a ray, and points at several depths along it must project back to the same
// pixel. The camera is moved and turned so that an error in either transform can't cancel out
// unseen.
TEST_F(EngineCamera, ScreenPointsAndRaysAreInverses) {
    qb::Camera& cam = camera({1, 2, 12}, {10, -20, 0});
    const glm::vec2 pixels[] = {{0, 0}, {720, 1280}, {360, 640}, {100, 900}, {719, 3}};
    for (glm::vec2 px : pixels) {
        const qb::Ray ray = cam.screenPointToRay(px, screen);
        for (float d : {1.0f, 7.5f, 40.0f}) {
            SCOPED_TRACE("pixel " + std::to_string(px.x) + "," + std::to_string(px.y) + " at " + std::to_string(d));
            const glm::vec3 p = cam.worldToScreenPoint(ray.origin + ray.direction * d, screen);
            EXPECT_NEAR(p.x, px.x, 1e-2f);
            EXPECT_NEAR(p.y, px.y, 1e-2f);
            EXPECT_GT(p.z, 0.0f);  // in front of the camera
        }
    }
    // Pixels count from the top-left corner; the field of view is vertical.
    const qb::Camera& straight = camera({0, 0, 0}, {0, 0, 0}, "Untagged");
    const qb::Ray topLeft = straight.screenPointToRay({0, 0}, screen);
    // Pixel y grows downward while world y grows upward, so pixel 0,0 lies to the left (negative
    // x) and up (positive y).
    EXPECT_LT(topLeft.direction.x, 0.0f);
    EXPECT_GT(topLeft.direction.y, 0.0f);
    const qb::Ray top = straight.screenPointToRay({360, 0}, screen);
    // Column 360 is the middle of the 720 wide screen, so the angle to the view axis is purely
    // vertical and equals half the field of view. Taking acos of the dot product relies on the
    // ray's direction having length one.
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(top.direction, glm::vec3(0, 0, -1)))), straight.fieldOfView / 2, 1e-2f);
    // The z of a screen point is its depth in front of the camera in world units, not a value
    // scaled to 0..1.
    EXPECT_NEAR(straight.worldToScreenPoint({0, 0, -6}, screen).z, 6.0f, 1e-4f);
}

// Each camera that must be passed over fails just one condition: the tag, the active object or the
// enabled component. main() is null while no camera meets all three.
TEST_F(EngineCamera, TheMainCameraIsTheActiveEnabledOneTaggedMainCamera) {
    EXPECT_EQ(qb::Camera::main(), nullptr);
    qb::Camera& untagged = camera({0, 0, 0}, {0, 0, 0}, "Untagged");
    qb::Camera& off = camera({0, 0, 0}, {0, 0, 0});
    off.gameObject().setActive(false);
    qb::Camera& disabled = camera({0, 0, 0}, {0, 0, 0});
    disabled.setEnabled(false);
    EXPECT_EQ(qb::Camera::main(), nullptr);
    qb::Camera& tagged = camera({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(qb::Camera::main(), &tagged);
    // Swapping which object is active must change the answer at once, so main() can't hold on to
    // the camera it returned before.
    tagged.gameObject().setActive(false);
    off.gameObject().setActive(true);
    EXPECT_EQ(qb::Camera::main(), &off);
    (void)untagged;
}

}  // namespace
