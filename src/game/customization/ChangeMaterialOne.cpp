#include "customization/ChangeMaterialOne.h"

#include <string>

#include "customization/CustomizerKit.h"
#include "quibbet/Registry.h"

namespace {

constexpr int kBalls = 12;

qb::MeshRenderer& rendererOf(const std::vector<qb::ObjectRef>& objects, int i) {
    auto* r = objects.at(static_cast<std::size_t>(i))->getComponent<qb::MeshRenderer>();
    if (!r) throw qb::EmptyReference("mesh renderer of _gameObjects " + std::to_string(i));
    return *r;
}

}  // namespace

void ChangeMaterialOne::Start() {
    for (int i = 1; i <= kBalls; ++i) _objectOwnMaterial = rendererOf(_gameObjects, i).sharedMaterial();
    if (auto* r = _gameObjects.at(0)->getComponent<qb::MeshRenderer>()) _baseSkMeRe = r->ref<qb::MeshRenderer>();
    for (int i = 1; i <= kBalls; ++i)
        if (auto* s = _gameObjects.at(static_cast<std::size_t>(i))->getComponent<qb::SkinnedMeshRenderer>())
            _ballSkMeRe[static_cast<std::size_t>(i)] = s->ref<qb::SkinnedMeshRenderer>();
    swatch::cache(miniButtons, swatch::kChangeMaterialOne.swatches(), _uIOutline, _uIImage);
}

void ChangeMaterialOne::BaseSelection(int v) {
    if (v >= 0 && v <= 3) swatch::tab(v, baseButtons, miniButtons, swatch::kChangeMaterialOne);
}

void ChangeMaterialOne::DimpleChildSelection(int v) {
    const auto c = swatch::choice(v, swatch::kChangeMaterialOne);
    if (!c) return;
    if (c->board) ActiveMiniBoardButton(c->k);
    else ActiveMiniMaterialButton(c->k);
}

void ChangeMaterialOne::ActiveMiniBoardButton(int k) {
    _objectOwnMaterial = _newBoardMaterials.at(static_cast<std::size_t>(k));
    rendererOf(_gameObjects, 0).setSharedMaterial(_objectOwnMaterial);
    swatch::mark(_uIOutline, _uIImage, 0, swatch::kChangeMaterialOne.boardSwatches, k);
}

void ChangeMaterialOne::ActiveMiniMaterialButton(int k) {
    const SwatchRules& r = swatch::kChangeMaterialOne;
    _materialOptionOn.assign(static_cast<std::size_t>(r.ballSwatches), false);
    _materialOptionOn[static_cast<std::size_t>(k)] = true;
    swatch::mark(_uIOutline, _uIImage, r.boardSwatches, r.swatches(), r.boardSwatches + k);
    _objectOwnMaterial = _newBallMaterials.at(static_cast<std::size_t>(k));
    for (int i = 1; i <= kBalls; ++i) rendererOf(_gameObjects, i).setSharedMaterial(_objectOwnMaterial);
}

QB_REGISTER(ChangeMaterialOne) {
    t.field("_gameObjects", &ChangeMaterialOne::_gameObjects)
        .field("baseButtons", &ChangeMaterialOne::baseButtons)
        .field("miniButtons", &ChangeMaterialOne::miniButtons)
        .field("_newBoardMaterials", &ChangeMaterialOne::_newBoardMaterials)
        .field("_newBallMaterials", &ChangeMaterialOne::_newBallMaterials);
    swatch::describeOperations(t);
    t.contract([](ChangeMaterialOne& c, qb::Contract& k) {
        const SwatchRules& r = swatch::kChangeMaterialOne;
        if (kit::requireObjects(k, "_gameObjects", c._gameObjects, kBalls + 1)) {
            auto* board = c._gameObjects[0]->getComponent<qb::MeshRenderer>();
            k.require(board && !c._gameObjects[0]->getComponent<qb::SkinnedMeshRenderer>(), "_gameObjects/0",
                      kit::describe(*c._gameObjects[0]) + " must be the board, with a plain mesh renderer");
            for (int i = 1; i <= kBalls; ++i)
                k.require(c._gameObjects[static_cast<std::size_t>(i)]->getComponent<qb::SkinnedMeshRenderer>() != nullptr,
                          "_gameObjects/" + std::to_string(i),
                          kit::describe(*c._gameObjects[static_cast<std::size_t>(i)]) + " must be a ball with a skinned mesh");
        }
        swatch::checkPanel(c, c.baseButtons, c.miniButtons, c._newBoardMaterials, c._newBallMaterials, r, k);
    });
}
