// The rubber board: a tap sinks the tapped dimple over twelve frames and pays a coin; lifting
// the finger anywhere makes the six dimples pop back up at once.
#pragma once
#include "quibbet/AudioSource.h"
#include "quibbet/GameObject.h"
#include "quibbet/Routine.h"
#include "quibbet/Ui.h"

class RUBBERDIMPLEMANAGER : public qb::Component {
public:
    qb::Ref<qb::AudioSource> sound;     // a coin tap on a dimple tagged "hit"
    qb::Ref<qb::Text> counterText;      // the coin label
    qb::Ref<qb::AudioSource> popsound;  // every tap that hits anything
    qb::ObjectRef parent;               // the board; children 0 to 5 are the dimples

    /// The dimples a release resets.
    static constexpr int kDimples = 6;

    RUBBERDIMPLEMANAGER() { hitinfo.setLabel("hitinfo"); }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    qb::Routine WaitForBlend(qb::ObjectRef obj);

    qb::ObjectRef hitinfo;  // the dimple tapped last; nothing reads it
    int counter = 0;        // not used
    int assign_val = 0;     // not used
};
