// The loading screen's fader: fades the two images under "Panel/LoadingImg" in or out.
#pragma once
#include <string>

#include "quibbet/Component.h"
#include "quibbet/GameObject.h"

class FadeScreenLodingScreen : public qb::Component {
public:
    qb::ObjectRef fillbar;  // its name goes to the log at scene start
    float speed = 0.0f;     // read by no operation
    std::string sceneName;  // stored by SetSceneName, read by no operation
    bool isFilling = false; // set at scene start, read by no operation
    int isStep = 0;         // read by no operation

    void Start() override;

    void FadeOutLoadingScreen(float time);
    void FadeInLoadingScreen(float time);
    void SetSceneName(const std::string& name);

private:
    void fadeTo(float opacity, float time);
};
