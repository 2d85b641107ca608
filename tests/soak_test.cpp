// The soak: random taps, holds, slides, two-finger touches, UI clicks and scene changes over
// every scene of the build list, with the engine's records bounded as in the window. No step
// may fault (the sanitizer builds run it too), no transform may hold a NaN, and the live heap
// must stay flat after a warm-up. Bounded for CI; QUIBBET_SOAK_SECONDS=S runs longer by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Declared here rather than through the runtime's header, which not every compiler package ships.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define QB_SOAK_SANITIZED 1
#else
#include <malloc.h>
#endif

#include "platform/app/Headless.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"
#include "quibbet/Ui.h"

namespace {

std::size_t liveHeapBytes() {
#ifdef QB_SOAK_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class Soak {
public:
    explicit Soak(unsigned seed) : rng_(seed) {
        qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
        o.boundedRecords = true;
        e_ = std::make_unique<qb::Engine>(o);
        run_ = std::make_unique<qb::ScriptRunner>(*e_);
    }

    qb::Engine& engine() { return *e_; }

    std::string open(const std::string& scene) {
        const auto errs = e_->openScene(scene);
        return errs.empty() ? "" : errs.front();
    }

    // One random thing a player does, then a few frames.
    std::string act() {
        const glm::vec2 size = e_->screenSize();
        auto point = [&] {
            return std::to_string(static_cast<int>(uni(0, size.x))) + " " + std::to_string(static_cast<int>(uni(0, size.y)));
        };
        const int kind = pick(100);
        std::vector<std::string> lines;
        if (kind < 30) {  // tap
            lines = {"pointer down " + point(), "frames 1", "pointer up"};
        } else if (kind < 45) {  // hold
            lines = {"pointer down " + point(), "frames " + std::to_string(1 + pick(90)), "pointer up"};
        } else if (kind < 60) {  // slide
            lines = {"pointer down " + point()};
            for (int i = 0, n = 2 + pick(12); i < n; ++i) {
                lines.push_back("pointer move " + point());
                lines.push_back("frames 1");
            }
            lines.push_back("pointer up");
        } else if (kind < 75) {  // two fingers, one of them maybe cancelled
            lines = {"touch begin 1 " + point(), "touch begin 2 " + point(), "frames 1", "touch move 1 " + point(),
                     "frames " + std::to_string(1 + pick(20)), "touch end 1",
                     pick(2) ? "touch end 2" : "touch cancel 2"};
        } else if (kind < 92) {  // a button of the UI, whatever it does
            std::vector<std::string> buttons;
            for (qb::GameObject* o : e_->liveObjects())
                if (o->getComponent<qb::Button>() && o->activeInHierarchy() && o->scene() == e_->activeScene())
                    buttons.push_back(qb::pathOf(*o));
            if (!buttons.empty()) lines = {"click " + buttons[static_cast<std::size_t>(pick(static_cast<int>(buttons.size())))]};
        } else {  // straight to another scene, by name or in the background
            const auto& list = e_->content().buildList();
            const int i = pick(static_cast<int>(list.size()));
            if (pick(2)) e_->loadScene(list[static_cast<std::size_t>(i)]);
            else e_->loadSceneAsync(i);
        }
        lines.push_back("frames " + std::to_string(1 + pick(8)));
        for (const auto& l : lines)
            if (std::string err = run_->runLine(l); !err.empty()) return l + ": " + err;
        return {};
    }

    // The first object whose transform holds something not finite, or "".
    std::string badTransform() {
        for (qb::GameObject* o : e_->liveObjects()) {
            const qb::Transform& t = o->transform();
            if (!finite(t.position()) || !finite(t.rotation()) || !finite(t.localEulerAngles()))
                return qb::pathOf(*o);
        }
        return {};
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    float uni(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

    std::mt19937 rng_;
    std::unique_ptr<qb::Engine> e_;
    std::unique_ptr<qb::ScriptRunner> run_;
};

TEST(Soak, RandomPlayOverEverySceneStaysSoundAndFlat) {
#ifdef QB_SOAK_SANITIZED
    const double defaultSeconds = 100;
#else
    const double defaultSeconds = 20;
#endif
    const char* env = std::getenv("QUIBBET_SOAK_SECONDS");
    const double seconds = env ? std::atof(env) : defaultSeconds;
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    qb::setDiagQuiet(true);
    Soak soak(seed);
    const auto& list = soak.engine().content().buildList();
    ASSERT_FALSE(list.empty());

    // Warm-up: every scene once, so each one's meshes, sounds and pictures are made.
    for (const auto& scene : list) {
        ASSERT_EQ(soak.open(scene), "") << scene;
        for (int i = 0; i < 20; ++i) ASSERT_EQ(soak.act(), "") << scene;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::size_t heapAtStart = liveHeapBytes();
    std::size_t actions = 0, sceneVisits = 0, peak = heapAtStart;
    std::string scene = soak.engine().activeSceneName();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        ASSERT_EQ(soak.act(), "") << "in " << soak.engine().activeSceneName();
        ++actions;
        if (soak.engine().activeSceneName() != scene) {
            scene = soak.engine().activeSceneName();
            ++sceneVisits;
        }
        if (actions % 16 == 0) {
            const std::string bad = soak.badTransform();
            ASSERT_EQ(bad, "") << "a transform that is not finite in " << scene;
            peak = std::max(peak, liveHeapBytes());
        }
    }
    // Back in the menu, as a player who keeps playing would be, before the heap is compared.
    ASSERT_EQ(soak.open(list.front()), "");
    const std::size_t heapAtEnd = liveHeapBytes();
    qb::setDiagQuiet(false);
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
    std::printf("soak: %.2f min, %zu actions, %zu scene changes; live heap %.1f MB after warm-up, %.1f MB at the "
                "end, %.1f MB at most (seed %u)\n",
                minutes, actions, sceneVisits, heapAtStart / 1048576.0, heapAtEnd / 1048576.0, peak / 1048576.0, seed);
    EXPECT_LT(static_cast<double>(heapAtEnd), heapAtStart + 4.0 * 1048576.0) << "the heap grows while playing";
}

}  // namespace
