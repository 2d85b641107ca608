/*
 * Lets the player restyle a toy board from one list of swatches split into three rows: board
 * material, ball material option and ball set. A swatch position goes through DimpleChildSelection
 * to its row's handler, which applies the change, highlights the swatch and records the choice;
 * Start gives the stored choices the same route. The handlers share _balls, the flags of the shown
 * balls, _materialOptionOn, the chosen option, and _ballsMaterial, a working list that Start must
 * fill before a set rule writes to it. Update deals with presses on the toy separately.
 */
#include "customization/QuibbetToyThreeChange.h"

#include <stdexcept>
#include <string>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "customization/CustomizerKit.h"
#include "customization/SwatchWiring.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"
#include "shell/PressDetection.h"

namespace {
using Q = QuibbetToyThreeChange;
constexpr glm::vec4 kYellow{1.0f, 0.9215686f, 0.0156863f, 1.0f};
constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// applySetRule counts in literal fours and handles balls 0 to 3 of a set, so this quotient has to
// stay 4.
constexpr int kBallsPerSet = Q::kBalls / Q::kSets;

// Throws with the object's path instead of returning null, so callers can use the result directly.
template <class T>
T& componentOf(const qb::GameObject& o, const char* what) {
    T* c = o.getComponent<T>();
    if (!c) throw std::runtime_error("'" + qb::pathOf(o) + "' has no " + what);
    return *c;
}
}  // namespace

void Q::Start() {
    // Each pass overwrites the working list, so the last ball's materials remain, while a ball
    // without a skinned mesh throws.
    for (const qb::ObjectRef& ball : ballsObject)
        _ballsMaterial = componentOf<qb::SkinnedMeshRenderer>(*ball, "skinned mesh").sharedMaterials();
    // Marks set 0 as shown before the replay, because MaterialOption applies an option only to a
    // set whose flags are all true. Only the flags change here, not the objects.
    for (int b = 0; b < kBallsPerSet; ++b) _balls.at(static_cast<std::size_t>(b)) = true;
    // Turns a choice counted within its row back into a list position, which DimpleChildSelection
    // then splits again.
    const auto pick = [this](int first) { return [this, first](int k) { DimpleChildSelection(first + k); }; };
    choices_.replay({{"ActiveMiniBoardButton", 0, kOptionRow - kBoardRow - 1, pick(kBoardRow)},
                     {"ActiveMiniMaterialButton", 0, kSetRow - kOptionRow - 1, pick(kOptionRow)},
                     {"ActiveMiniBallButton", 0, kSwatches - kSetRow - 1, pick(kSetRow)}});
}

// Every new press ticks; a press that lands on the toy also pays.
void Q::Update() {
    const qb::InputSnapshot& in = press::input();
    if (!in.pointerDown) return;
    qb::RaycastHit hit;
    // The cast comes first because it fills hit. Comparing the topmost ancestor lets a hit on any
    // part below the toy's root count.
    if (press::cast(in.pointerPosition, hit, press::Form::Unlimited) && press::topmostAncestor(hit).name() == kToyRoot)
        coins::AwardCoin(counterText);
    // Outside the condition above, so a press that misses the toy vibrates too.
    VibrationManager::Instance().MediumVibration();
}

// At most one flag is true, since ActiveMiniMaterialButton clears them all before setting one. The
// result -1 means no option has been chosen yet.
int Q::chosenOption() const {
    for (int k = 0; k < kOptions; ++k)
        if (_materialOptionOn[static_cast<std::size_t>(k)]) return k;
    return -1;
}

void Q::BaseSelection(int ballValue) {
    // ActiveBaseButton indexes its table unchecked, so other values are dropped here.
    if (ballValue >= 0 && ballValue < kTabLooks) ActiveBaseButton(ballValue);
}

void Q::DimpleChildSelection(int childValue) {
    // Each handler receives the position counted from the start of its own row; a value outside
    // all three rows does nothing.
    if (childValue >= kBoardRow && childValue < kOptionRow) ActiveMiniBoardButton(childValue - kBoardRow);
    else if (childValue >= kOptionRow && childValue < kSetRow) ActiveMiniMaterialButton(childValue - kOptionRow);
    else if (childValue >= kSetRow && childValue < kSwatches) ActiveMiniBallButton(childValue - kSetRow);
}

void Q::setTab(int look, bool on) { baseButtons.at(static_cast<std::size_t>(look))->setActive(on); }

// Tabs 0 to 2 open a row (closing the other two); 3 to 5 close their own row.
void Q::ActiveBaseButton(int n) {
    struct Tab {
        int first, last;             // swatches shown; first > last for none
        std::vector<std::pair<int, bool>> looks;
    };
    // Looks i and i + 3 belong to one tab, one on while the other is off. Entry 1 shows swatches 6
    // to 11, turns look 1 off and look 4 on, and puts the other two tabs back to closed. Entry 4
    // shows no swatch and swaps only looks 1 and 4 back.
    static const Tab kTabs[kTabLooks] = {
        {0, 5, {{0, false}, {3, true}, {1, true}, {4, false}, {2, true}, {5, false}}},
        {6, 11, {{0, true}, {3, false}, {1, false}, {4, true}, {2, true}, {5, false}}},
        {12, 16, {{0, true}, {3, false}, {1, true}, {4, false}, {2, false}, {5, true}}},
        {0, -1, {{0, true}, {3, false}}},
        {0, -1, {{1, true}, {4, false}}},
        {0, -1, {{2, true}, {5, false}}},
    };
    const Tab& tab = kTabs[n];
    // Hiding all swatches first is what closes a row: for 0 to -1 the next loop runs zero times.
    for (const qb::ObjectRef& swatch : miniButtons) swatch->setActive(false);
    for (int i = tab.first; i <= tab.last; ++i) miniButtons.at(static_cast<std::size_t>(i))->setActive(true);
    for (const auto& [look, on] : tab.looks) setTab(look, on);
}

// The chosen swatch of a row gets its outline and the yellow tint; the rest of the row neither.
void Q::highlight(int first, int last, int chosen) {
    for (int j = first; j <= last; ++j) {
        const qb::GameObject& swatch = *miniButtons.at(static_cast<std::size_t>(j));
        componentOf<qb::Outline>(swatch, "outline effect").setEnabled(j == chosen);
        componentOf<qb::Image>(swatch, "image").color = j == chosen ? kYellow : kWhite;
    }
}

void Q::ActiveMiniBoardButton(int k) {
    // Done first so that an index without a material throws before the highlight moves or the
    // choice is recorded.
    componentOf<qb::MeshRenderer>(*boardObject, "mesh renderer").setMaterial(boardMaterials.at(static_cast<std::size_t>(k)));
    highlight(kBoardRow, kOptionRow - 1, kBoardRow + k);
    choices_.record("ActiveMiniBoardButton", k);
}

void Q::ActiveMiniMaterialButton(int k) {
    // Clearing all flags keeps the choice single, which chosenOption relies on when it returns the
    // first true one.
    for (std::size_t i = 0; i < _materialOptionOn.size(); ++i) _materialOptionOn[i] = false;
    _materialOptionOn.at(static_cast<std::size_t>(k)) = true;
    MaterialOption(k);
    highlight(kOptionRow, kSetRow - 1, kOptionRow + k);
    choices_.record("ActiveMiniMaterialButton", k);
}

// Applies option k to the first set whose four balls are all shown.
void Q::MaterialOption(int k) {
    for (int s = 0; s < kSets; ++s) {
        bool shown = true;
        // Set s owns flags 4s to 4s + 3, so set 2 is tested through flags 8 to 11.
        for (int b = 0; b < kBallsPerSet; ++b) shown = shown && _balls[static_cast<std::size_t>(kBallsPerSet * s + b)];
        if (!shown) continue;
        if (s == 0) {
            // Set 0 takes its own pair of defaults, in the first slot only.
            const auto& first = defaultMaterials.at(static_cast<std::size_t>(2 * k));
            // Two defaults per option: k = 2 takes elements 4 and 5, the first for balls 0 and 2,
            // the second for balls 1 and 3.
            const auto& second = defaultMaterials.at(static_cast<std::size_t>(2 * k + 1));
            for (int b : {0, 2}) componentOf<qb::SkinnedMeshRenderer>(*ballsObject.at(b), "skinned mesh").setMaterial(first);
            for (int b : {1, 3}) componentOf<qb::SkinnedMeshRenderer>(*ballsObject.at(b), "skinned mesh").setMaterial(second);
        } else {
            applySetRule(s, k);
        }
        // Stops at the first shown set, so hidden sets are untouched here; ActiveMiniBallButton
        // brings them up to date when it runs.
        return;
    }
}

void Q::ActiveMiniBallButton(int K) {
    // Set 0 is the starting set and has no swatch, so K = 0 shows set 1, balls 4 to 7.
    const int s = K + 1;
    for (const qb::ObjectRef& ball : ballsObject) ball->setActive(false);
    for (int b = 0; b < kBallsPerSet; ++b) ballsObject.at(static_cast<std::size_t>(kBallsPerSet * s + b))->setActive(true);
    // The flags must follow the objects switched above, because MaterialOption decides by the
    // flags which set to dress.
    for (std::size_t i = 0; i < _balls.size(); ++i) _balls[i] = false;
    for (int b = 0; b < kBallsPerSet; ++b) _balls.at(static_cast<std::size_t>(kBallsPerSet * s + b)) = true;
    // Covers hidden sets as well, so the newly shown one carries an option picked while another
    // set was visible.
    for (int set = 0; set < kSets; ++set) AppliedMaterialBallSet(set);
    for (const qb::ObjectRef& entry : ScriptEnabler) entry->setActive(false);
    // ScriptEnabler runs parallel to the sets, with exactly one entry left on.
    ScriptEnabler.at(static_cast<std::size_t>(s))->setActive(true);
    highlight(kSetRow, kSwatches - 1, kSetRow + K);
    choices_.record("ActiveMiniBallButton", K);
}

// The chosen option, if any, with the set rule (set 0 included).
void Q::AppliedMaterialBallSet(int s) {
    const int k = chosenOption();
    // Before any option is chosen the balls keep the materials they have.
    if (k >= 0) applySetRule(s, k);
}

// Balls 1 and 3 of a set share one pair of materials, balls 2 and 4 the next pair; slots past
// the second keep what the working list holds.
void Q::applySetRule(int s, int k) {
    // Each option owns four materials, two per pair. For s = 1 and k = 2, pair 0 puts elements 8
    // and 9 on balls 4 and 6, and pair 1 puts 10 and 11 on balls 5 and 7.
    const auto assign = [&](int pair, std::initializer_list<int> balls) {
        _ballsMaterial.at(0) = ballsNewMaterials.at(static_cast<std::size_t>(4 * k + 2 * pair));
        _ballsMaterial.at(1) = ballsNewMaterials.at(static_cast<std::size_t>(4 * k + 2 * pair + 1));
        for (int b : balls)
            componentOf<qb::SkinnedMeshRenderer>(*ballsObject.at(static_cast<std::size_t>(4 * s + b)), "skinned mesh")
                .setSharedMaterials(_ballsMaterial);
    };
    assign(0, {0, 2});
    assign(1, {1, 3});
}

// --- registration and content contract -----------------------------------------------------

namespace {

qb::FieldRule materials(std::size_t n) {
    return qb::optional().atLeast(n, "needs " + std::to_string(n) + " materials, has {count}");
}

void ballBoardContract(Q& c, qb::Contract& k) {
    // Each tab look and each swatch passes its own position to its dispatcher.
    if (k.holds(c.baseButtons)) swatches::checkListWiring(c, c.baseButtons, "BaseSelection", 0, k.name(c.baseButtons), k);
    swatches::checkListWiring(c, c.miniButtons, "DimpleChildSelection", 0, k.name(c.miniButtons), k);
}

}  // namespace

QB_REGISTER(QuibbetToyThreeChange) {
    t.field("baseButtons", &Q::baseButtons, kit::objects(Q::kTabLooks))
        .field("miniButtons", &Q::miniButtons,
               kit::objects(Q::kSwatches)
                   .carrying<qb::Outline>("{object} needs an outline effect")
                   .carrying<qb::Image>("{object} needs an image"))
        .field("DimpleObject", &Q::DimpleObject)
        .field("boardObject", &Q::boardObject,
               qb::required("must name the board").carrying<qb::MeshRenderer>("{object} needs a mesh renderer"))
        .field("boardRing", &Q::boardRing)
        .field("ballsObject", &Q::ballsObject,
               kit::objects(Q::kBalls).passing(
                   [](const qb::GameObject& b) {
                       const auto* skin = b.getComponent<qb::SkinnedMeshRenderer>();
                       // Two slots are required because applySetRule writes elements 0 and 1 of
                       // the list that Start takes from a ball.
                       return skin && skin->materials.size() >= 2;
                   },
                   "{object} needs a skinned mesh with two material slots"))
        .field("ScriptEnabler", &Q::ScriptEnabler, kit::objects(Q::kSets))
        .field("boardMaterials", &Q::boardMaterials, materials(Q::kOptionRow - Q::kBoardRow))
        .field("ballsNewMaterials", &Q::ballsNewMaterials, materials(4 * Q::kOptions))
        .field("defaultMaterials", &Q::defaultMaterials, materials(2 * Q::kOptions))
        .field("counterText", &Q::counterText, qb::required("must name the coin label"));
    // Only the two dispatchers are registered, so calls by operation name pass their range checks
    // before reaching a row handler.
    t.op("BaseSelection", &Q::BaseSelection).op("DimpleChildSelection", &Q::DimpleChildSelection);
    t.contract(ballBoardContract);
}
