/*
 * Recolours a board and its twelve balls from two rows of swatches, and switches between the tabs
 * that show those rows. A swatch press arrives in DimpleChildSelection, which resolves its number
 * to a row and a position, then paints the board or all the balls and marks the chosen swatch.
 * Start must run first, because it caches the outlines and images that the marking works on.
 */
#include "customization/ChangeMaterialOne.h"

#include <string>

#include "customization/CustomizerKit.h"
#include "quibbet/Registry.h"

namespace {

constexpr int kBalls = 12;

// Index 0 is the board and 1 to 12 are balls. A short list throws from at(), and an object without
// the renderer throws EmptyReference naming its index.
qb::MeshRenderer& rendererOf(const std::vector<qb::ObjectRef>& objects, int i) {
    auto* r = objects.at(static_cast<std::size_t>(i))->getComponent<qb::MeshRenderer>();
    if (!r) throw qb::EmptyReference("mesh renderer of _gameObjects " + std::to_string(i));
    return *r;
}

}  // namespace

void ChangeMaterialOne::Start() {
    // Each pass overwrites the last, so ball 12's material remains as the current one until a
    // swatch is chosen.
    for (int i = 1; i <= kBalls; ++i) _objectOwnMaterial = rendererOf(_gameObjects, i).sharedMaterial();
    if (auto* r = _gameObjects.at(0)->getComponent<qb::MeshRenderer>()) _baseSkMeRe = r->ref<qb::MeshRenderer>();
    for (int i = 1; i <= kBalls; ++i)
        if (auto* s = _gameObjects.at(static_cast<std::size_t>(i))->getComponent<qb::SkinnedMeshRenderer>())
            _ballSkMeRe[static_cast<std::size_t>(i)] = s->ref<qb::SkinnedMeshRenderer>();
    swatch::cache(miniButtons, swatch::kChangeMaterialOne.swatches(), _uIOutline, _uIImage);
}

void ChangeMaterialOne::BaseSelection(int v) {
    // Only tabs 0 to 3 exist; other values change nothing.
    if (v >= 0 && v <= 3) swatch::tab(v, baseButtons, miniButtons, swatch::kChangeMaterialOne);
}

void ChangeMaterialOne::DimpleChildSelection(int v) {
    // An empty result means the number selects no swatch, and the press is ignored. Otherwise k
    // counts from 0 within its own row.
    const auto c = swatch::choice(v, swatch::kChangeMaterialOne);
    if (!c) return;
    if (c->board) ActiveMiniBoardButton(c->k);
    else ActiveMiniMaterialButton(c->k);
}

void ChangeMaterialOne::ActiveMiniBoardButton(int k) {
    _objectOwnMaterial = _newBoardMaterials.at(static_cast<std::size_t>(k));
    rendererOf(_gameObjects, 0).setSharedMaterial(_objectOwnMaterial);
    // The range ends at the board row, so the ball row's mark is kept.
    swatch::mark(_uIOutline, _uIImage, 0, swatch::kChangeMaterialOne.boardSwatches, k);
}

void ChangeMaterialOne::ActiveMiniMaterialButton(int k) {
    const SwatchRules& r = swatch::kChangeMaterialOne;
    // Clearing all flags first leaves exactly one set. k indexes without a bounds check and must
    // be below ballSwatches.
    _materialOptionOn.assign(static_cast<std::size_t>(r.ballSwatches), false);
    _materialOptionOn[static_cast<std::size_t>(k)] = true;
    // Ball swatches follow the board's in the shared lists: with eight board swatches, ball swatch
    // 3 is entry 11.
    swatch::mark(_uIOutline, _uIImage, r.boardSwatches, r.swatches(), r.boardSwatches + k);
    _objectOwnMaterial = _newBallMaterials.at(static_cast<std::size_t>(k));
    for (int i = 1; i <= kBalls; ++i) rendererOf(_gameObjects, i).setSharedMaterial(_objectOwnMaterial);
}

QB_REGISTER(ChangeMaterialOne) {
    using C = ChangeMaterialOne;
    const SwatchRules& r = swatch::kChangeMaterialOne;
    t.field("_gameObjects", &C::_gameObjects, kit::objects(kBalls + 1))
        .field("baseButtons", &C::baseButtons, swatch::tabsRule())
        .field("miniButtons", &C::miniButtons, swatch::swatchesRule(r))
        .field("_newBoardMaterials", &C::_newBoardMaterials, swatch::materialsRule(r.boardSwatches))
        .field("_newBallMaterials", &C::_newBallMaterials, swatch::materialsRule(r.ballSwatches));
    swatch::describeOperations(t);
    t.contract([](C& c, qb::Contract& k) {
        // The entries are indexed and dereferenced below, so they are read only once the field's
        // own rule holds.
        if (k.holds(c._gameObjects)) {
            auto* board = c._gameObjects[0]->getComponent<qb::MeshRenderer>();
            k.require(board && !c._gameObjects[0]->getComponent<qb::SkinnedMeshRenderer>(), k.name(c._gameObjects, 0),
                      kit::describe(*c._gameObjects[0]) + " must be the board, with a plain mesh renderer");
            for (std::size_t i = 1; i <= static_cast<std::size_t>(kBalls); ++i)
                k.require(c._gameObjects[i]->getComponent<qb::SkinnedMeshRenderer>() != nullptr, k.name(c._gameObjects, i),
                          kit::describe(*c._gameObjects[i]) + " must be a ball with a skinned mesh");
        }
        swatch::checkArguments(c, swatch::kChangeMaterialOne, k);
    });
}
