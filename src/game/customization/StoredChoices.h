// A customizer's choices, kept in the stored settings and replayed when its scene opens, so
// a board looks the way the player left it, while the player's "Remember board looks" switch
// is on (comfort::rememberLooks). It is off by default: then nothing is recorded or replayed,
// and a board opens as authored, its choices lost when the scene is left.
//
// One string setting per customizer, "choices/<scene>/<customizer type>", holds the latest
// argument of each recorded operation in the order they were last made, for example
// "change_color=2;change_basecolor=7". Replaying the latest call of each operation in that
// order ends in the look the full history gave, since each choice overrides the last one of
// its kind. Nothing is stored until the player chooses, so a fresh install looks as authored.
//
// Use, in a customizer:
//
//     class MyCustomizer : public qb::Component {
//         StoredChoices choices_{*this};
//         void Start() override {
//             ...the class's own scene-start work first...
//             choices_.replay({{"change_basecolor", 0, 5, [this](int k) { change_basecolor(k); }},
//                              {"change_color", 0, 5, [this](int k) { change_color(k); }}});
//         }
//     public:
//         void change_color(int k) {
//             ...the operation's own work...
//             choices_.record("change_color", k);  // last, so a failed call stores nothing
//         }
//     };
//
// The replay runs inside the scene-start step, after the class's own start work and before
// the first frame, with haptics and sounds held back (qb::MuteScope). Operations that are
// not choices of a look (tabs, camera, show/hide) are not recorded. Stored entries that name
// an unknown operation or an argument outside [first, last] (content changed, or a setting
// edited by hand) are skipped with a diagnostic line; the rest still replay.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "quibbet/Component.h"

class StoredChoices {
public:
    /// An operation the replay may call, with the arguments it accepts.
    struct Choice {
        std::string op;
        int first = 0;
        int last = 0;
        std::function<void(int)> apply;
    };

    explicit StoredChoices(qb::Component& owner) : owner_(owner) {}

    /// Notes that `op` was chosen with `arg` (a no-op while replaying).
    void record(const std::string& op, int arg);
    /// Calls the stored choices in the order they were made, muted. Call once, from Start.
    void replay(const std::vector<Choice>& choices);
    bool replaying() const { return replaying_; }

    /// The settings key of this customizer in its scene.
    std::string key() const;
    /// The stored entries, in order (entries that cannot be read are left out).
    std::vector<std::pair<std::string, int>> stored() const;

private:
    qb::Component& owner_;
    bool replaying_ = false;
};
