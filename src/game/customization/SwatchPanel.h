// The swatch panel that the twelve-ball board's customizer and the two-ball board share: two
// tabs (board and ball) in a closed and an open look, a board row and a ball row of swatches,
// and the highlight of the chosen swatch (outline on, tinted yellow; the rest of its row off
// and white). What differs between the two is data (SwatchRules).
#pragma once
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Registry.h"
#include "quibbet/Material.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

struct SwatchRules {
    int boardSwatches;  // swatches 0 .. boardSwatches-1
    int ballSwatches;   // then the ball row
    int hiddenByBoardTab;  // swatches 0 .. n-1 hidden before the board row shows
    int hiddenByBallTab;
    int hiddenByClose;     // by either close operation
    int swatches() const { return boardSwatches + ballSwatches; }
};

namespace swatch {

inline constexpr glm::vec4 kChosen{1.0f, 0.9215686f, 0.0156863f, 1.0f};
inline constexpr glm::vec4 kPlain{1.0f, 1.0f, 1.0f, 1.0f};

/// The tab operations ActiveBaseButton0 .. 3: tab looks in their order, then the swatches
/// (hidden in increasing order, then the shown row in increasing order).
void tab(int which, const std::vector<qb::ObjectRef>& baseButtons, const std::vector<qb::ObjectRef>& miniButtons,
         const SwatchRules& rules);

/// Marks swatch `chosen` of the row [first, end): outline and tint, swatch by swatch.
void mark(const std::vector<qb::Ref<qb::Outline>>& outlines, const std::vector<qb::Ref<qb::Image>>& images, int first,
          int end, int chosen);

/// Fills the outline and image caches from the first `n` swatch buttons.
void cache(const std::vector<qb::ObjectRef>& miniButtons, int n, std::vector<qb::Ref<qb::Outline>>& outlines,
           std::vector<qb::Ref<qb::Image>>& images);

/// A DimpleChildSelection value: the board swatch or ball swatch it chooses, or nothing.
struct Choice {
    bool board;
    int k;
};
std::optional<Choice> choice(int childValue, const SwatchRules& rules);

/// What a scene must give the panel's fields: the four tab looks, the swatch buttons (each
/// with an outline effect and an image), and a material per swatch of a row.
qb::FieldRule tabsRule();
qb::FieldRule swatchesRule(const SwatchRules& rules);
qb::FieldRule materialsRule(int n);
/// The panel's part of a contract: every button calling its dispatchers passes a value in range.
void checkArguments(const qb::Component& owner, const SwatchRules& rules, qb::Contract& k);

/// The panel's public operations, the same in both controllers.
template <class T>
void describeOperations(qb::TypeBuilder<T>& t) {
    t.op("BaseSelection", &T::BaseSelection)
        .op("DimpleChildSelection", &T::DimpleChildSelection)
        .op("ActiveBaseButton0", &T::ActiveBaseButton0)
        .op("ActiveBaseButton1", &T::ActiveBaseButton1)
        .op("ActiveBaseButton2", &T::ActiveBaseButton2)
        .op("ActiveBaseButton3", &T::ActiveBaseButton3);
}

}  // namespace swatch
