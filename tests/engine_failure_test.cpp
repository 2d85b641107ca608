// One failure reporter: whatever game code throws inside a step, a routine, a tween completion,
// an invocation, an operation or a service callback becomes one log line, and the game goes on.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"

namespace {

// What the next failure throws.
std::function<void()> gThrow;

class Thrower : public qb::Component {
public:
    bool failInUpdate = false;
    void Update() override {
        if (failInUpdate) {
            failInUpdate = false;
            gThrow();
        }
    }
    void Boom() { gThrow(); }
};

qb::Routine failsAfterAFrame() {
    co_await qb::nextFrame();
    gThrow();
}

}  // namespace

QB_REGISTER(Thrower) { t.op("Boom", &Thrower::Boom); }

namespace {

TEST(FailureReporter, EveryPathReportsEveryKindOfFailureInOneLine) {
    struct Kind {
        const char* name;
        std::function<void()> raise;
        const char* says;
    };
    const std::vector<Kind> kinds = {
        {"empty reference", [] { throw qb::EmptyReference("target"); }, "reference 'target' is empty"},
        {"standard exception", [] { throw std::runtime_error("boom"); }, "boom"},
        {"anything else", [] { throw 7; }, "unknown failure"},
    };
    struct Path {
        const char* name;
        // Makes game code fail on that path, then lets the frames run.
        std::function<void(qb::Engine&, Thrower&)> provoke;
        const char* line;  // the log line, with %s for what went wrong
    };
    const std::vector<Path> paths = {
        {"per-frame step", [](qb::Engine&, Thrower& t) { t.failInUpdate = true; }, "Thrower: %s; per-frame step abandoned"},
        {"routine", [](qb::Engine&, Thrower& t) { t.StartCoroutine(failsAfterAFrame()); }, "Thrower: %s; routine abandoned"},
        {"tween completion",
         [](qb::Engine& e, Thrower& t) { e.tweens().localMove(t.gameObject(), {1, 0, 0}, 0.05f, qb::Ease::Linear, [] { gThrow(); }); },
         "tween completion: %s; completion abandoned"},
        {"invocation", [](qb::Engine&, Thrower& t) { t.InvokeRepeating("Boom", 0.0f, 100.0f); }, "Thrower: %s; Boom abandoned"},
        {"operation", [](qb::Engine&, Thrower& t) { qb::Registry::instance().call(t, "Boom", {}); }, "Thrower: %s; Boom abandoned"},
        {"service callback",
         [](qb::Engine& e, Thrower&) {
             e.ads().showRewardedVideo(qb::AdNetwork::Any, [](bool) { gThrow(); });
             e.recordingAds()->endRewarded(true);
         },
         "ads: %s; rewarded video callback abandoned"},
        {"game callback through the engine",
         [](qb::Engine& e, Thrower& t) { e.guarded(t, "CompleteMethod", [] { gThrow(); }); },
         "Thrower: %s; CompleteMethod abandoned"},
    };
    for (const Path& p : paths)
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(p.name) + ", " + k.name);
            qb::Engine e;
            qb::ObjectPtr obj = qb::GameObject::create("thrower");
            e.persistentScene().addRoot(obj);  // live without a scene file
            auto& t = obj->addComponent<Thrower>();
            e.step(1.0f / 60);
            e.log().clear();
            gThrow = k.raise;
            EXPECT_NO_THROW({
                p.provoke(e, t);
                for (int f = 0; f < 6; ++f) e.step(1.0f / 60);
            });
            std::string want = p.line;
            want.replace(want.find("%s"), 2, k.says);
            EXPECT_EQ(e.log().lines(), std::vector<std::string>{want});
        }
}

}  // namespace
