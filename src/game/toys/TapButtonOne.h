// The single button: pushing it moves it down, clicks, lights it, starts the background's
// animation and the water sound, moves the background to its next material and pays a coin;
// letting go over it moves it back up slowly, clicks, and stops the light, the animation and
// the water.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Animator.h"
#include "quibbet/AudioSource.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

class TapButtonOne : public qb::Component {
public:
    qb::ObjectRef _buttonObject;
    qb::ObjectRef _backgroundObject;
    qb::Ref<qb::AudioSource> _buttonAudioSource;  // the click, on press and on release
    qb::Ref<qb::AudioSource> _waterAudioSource;   // enabled while held; plays when enabled
    qb::ObjectRef _buttonLight;
    std::vector<qb::MaterialPtr> _backgroundNewMaterials;
    qb::Ref<qb::Text> counterText;

    static constexpr const char* kButtonTag = "button";
    static constexpr int kBackgrounds = 6;

    TapButtonOne();

    void Start() override;
    void Update() override;

    int index() const { return _index; }
    const glm::vec3& raisedPosition() const { return _buttonOldPosition; }
    const glm::vec3& pushedPosition() const { return _buttonNewPosition; }

private:
    void press();
    void release();

    glm::vec3 _buttonOldPosition;
    glm::vec3 _buttonNewPosition;
    qb::Ref<qb::Animator> _backgroundAnimator;
    qb::Ref<qb::SkinnedMeshRenderer> _backgroundSkMeRe;
    int _index = 0;
};
