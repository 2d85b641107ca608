/*
 * Fades the loading screen by tweening the opacity of two images found by path below the
 * component's own object. Both public fades go through fadeTo, differing only in target opacity,
 * and the registered contract checks the same paths with the same lookup. The remaining fields do
 * not influence the fade.
 */
#include "shell/FadeScreenLodingScreen.h"

#include "quibbet/Game.h"
#include "quibbet/Registry.h"
#include "quibbet/Ui.h"

namespace {
// Paths are relative to this component's transform. fadeTo has room for exactly two images, so
// another path here also needs its array and loop bound enlarged.
constexpr const char* kImagePaths[] = {"Panel/LoadingImg", "Panel/LoadingImg/Image"};

// Gives nullptr both when the path leads nowhere and when the object there has no image, so
// callers need one test.
qb::Image* imageAt(const qb::Transform& root, const std::string& path) {
    qb::Transform* t = root.find(path);
    return t ? t->gameObject().getComponent<qb::Image>() : nullptr;
}
}  // namespace

void FadeScreenLodingScreen::Start() {
    isFilling = true;
    qb::log(fillbar->name());
}

void FadeScreenLodingScreen::fadeTo(float opacity, float time) {
    // Both images are found before either tween starts, so a broken screen never half-fades.
    qb::Image* images[2];
    for (int i = 0; i < 2; ++i) {
        images[i] = imageAt(transform(), kImagePaths[i]);
        // The path goes into the error, so the log tells which of the two images is missing.
        if (!images[i]) throw qb::EmptyReference(std::string("image at \"") + kImagePaths[i] + "\"");
    }
    for (qb::Image* img : images) qb::engine().tweens().fade(*img, opacity, time);
}

// Opacity 0 is fully transparent and 1 fully opaque.
void FadeScreenLodingScreen::FadeOutLoadingScreen(float time) { fadeTo(0.0f, time); }
void FadeScreenLodingScreen::FadeInLoadingScreen(float time) { fadeTo(1.0f, time); }
void FadeScreenLodingScreen::SetSceneName(const std::string& name) { sceneName = name; }

QB_REGISTER(FadeScreenLodingScreen) {
    t.field("fillbar", &FadeScreenLodingScreen::fillbar, qb::required("needs the loading bar (its name is logged at start)"))
        .field("speed", &FadeScreenLodingScreen::speed)
        .field("sceneName", &FadeScreenLodingScreen::sceneName)
        .field("isFilling", &FadeScreenLodingScreen::isFilling)
        .field("isStep", &FadeScreenLodingScreen::isStep);
    t.op("FadeOutLoadingScreen", &FadeScreenLodingScreen::FadeOutLoadingScreen)
        .op("FadeInLoadingScreen", &FadeScreenLodingScreen::FadeInLoadingScreen)
        .op("SetSceneName", &FadeScreenLodingScreen::SetSceneName);
    // Reports a missing image when the content is checked, where fadeTo would only throw once a
    // fade is asked for.
    t.contract([](FadeScreenLodingScreen& f, qb::Contract& k) {
        for (const char* p : kImagePaths)
            k.require(imageAt(f.transform(), p) != nullptr, "(object)",
                      std::string("needs a UI image at \"") + p + "\" under its own object");
    });
}
