// A toy scene of the real content, opened headless and driven by script lines, with readers
// for what toy tests look at.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "quibbet/AudioSource.h"
#include "platform/content/Content.h"
#include "quibbet/Components.h"
#include "quibbet/Ui.h"

namespace qbtest {

class ToyScene {
public:
    explicit ToyScene(const std::string& scene, std::uint64_t seed = 1)
        : e{[seed] {
              qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
              o.seed = seed;
              return o;
          }()} {
        const auto errs = e.openScene(scene);
        if (!errs.empty()) throw std::runtime_error(errs.front());
    }

    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    void frames(int n) { run.frames(n); }
    qb::GameObject& obj(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        if (!o) throw std::runtime_error("no object " + p);
        return *o;
    }
    template <class T>
    T& get(const std::string& p) {
        T* c = obj(p).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + p);
        return *c;
    }
    /// "X Y" of an object's collider centre on the screen, for pointer lines.
    std::string at(const std::string& path) {
        glm::vec2 p;
        std::string err;
        if (!run.screenPointOf(path, p, err)) throw std::runtime_error(err);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    void down(const std::string& path) { line("pointer down " + at(path)); }
    /// A point that hits nothing (the top-right corner is clear in every toy scene).
    void downOnNothing() { line("pointer down " + std::to_string(e.screenSize().x - 8) + " 300"); }
    void up() { line("pointer up"); }

    float weight(const std::string& p) { return qb::firstBlendWeight(obj(p)); }
    std::vector<float> weights(const std::string& parent) {
        std::vector<float> out;
        for (auto& c : obj(parent).children()) out.push_back(qb::firstBlendWeight(*c));
        return out;
    }
    int coins() { return e.settings().getInt("counter"); }
    std::string text(const std::string& p) { return get<qb::Text>(p).text; }
    int starts(const std::string& p) { return get<qb::AudioSource>(p).startCount(); }
    std::vector<std::string> haptics() {
        std::vector<std::string> out;
        for (auto& r : e.recordingHaptics()->requests()) out.push_back(r.describe());
        return out;
    }
    int logged(const std::string& l) {
        int n = 0;
        for (auto& x : e.log().lines()) n += x == l;
        return n;
    }

    qb::Engine e;
    qb::ScriptRunner run{e};
};

/// Paths of the scene's objects that carry a T, in tree order.
template <class T>
std::vector<std::string> pathsWith(const qb::Scene& scene) {
    std::vector<std::string> out;
    std::function<void(qb::GameObject&)> walk = [&](qb::GameObject& o) {
        if (o.getComponent<T>()) out.push_back(qb::pathOf(o));
        for (auto& k : o.children()) walk(*k);
    };
    for (auto& r : scene.roots()) walk(*r);
    return out;
}

/// Builds a scene of the real content, breaks it, and returns every build and contract problem,
/// one a line ("" when there is none).
inline std::string contractProblems(const std::string& scene, const std::function<void(qb::Scene&)>& breakIt) {
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::Content& c = e.content();
    qb::BuildResult r = c.build(c.read(scene, c.scenePath(scene)), c.buildIndexOf(scene));
    std::string all;
    for (auto& p : r.errors) all += p + "\n";
    if (!r.ok()) return all;
    breakIt(*r.scene);
    for (auto& p : c.checkContracts(*r.scene)) all += p + "\n";
    return all;
}

/// Each case: a scene, how to break it, and a problem expected among its contract problems
/// ("" when the scene, so broken, must still pass).
struct ContractCase {
    const char* scene;
    std::function<void(qb::Scene&)> breakIt;
    const char* expected;
};

inline void expectContracts(const std::vector<ContractCase>& cases) {
    for (const ContractCase& c : cases) {
        const std::string all = contractProblems(c.scene, c.breakIt);
        if (std::string(c.expected).empty()) EXPECT_EQ(all, "") << c.scene;
        else EXPECT_NE(all.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << all;
    }
}

}  // namespace qbtest
