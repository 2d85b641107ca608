// The animated board: a tap recolours the whole board with one of six random materials; a tap
// on a dimple under "root" also sinks it slowly (weight +2 a frame) with a looping press
// sound, a haptic tick and a coin. After the release the pressed dimples rise back in steps of
// 20 every 0.1 seconds until the next tap. A UI button switches the front and rear cameras.
#pragma once
#include <vector>

#include "quibbet/AudioSource.h"
#include "quibbet/Material.h"
#include "quibbet/GameObject.h"
#include "quibbet/Routine.h"
#include "quibbet/Ui.h"

class animationdimplemanager : public qb::Component {
public:
    qb::ObjectRef parent;                  // children recoloured: a skinned mesh, and a plain mesh on the first child
    std::vector<qb::MaterialPtr> randmats; // the random colours, entries 0 to 5
    qb::ObjectRef frontcam;
    qb::ObjectRef rarecam;
    qb::Ref<qb::AudioSource> sound;        // the looping press sound
    qb::Ref<qb::Text> amounttext;          // the coin label

    /// The name of the object the board's dimples sit under, the top of their hierarchy.
    static constexpr const char* kRoot = "root";
    static constexpr int kColours = 6;

    animationdimplemanager() { hitobj.setLabel("hitobj"); }

    void Start() override;
    void Update() override;

    void changecam();
    /// One step of the spring-back, run as the repeating invocation "changeVal".
    void changeVal();

    int depth() const { return val; }
    bool frontCameraActive() const { return isfrontcam; }

private:
    qb::Routine waitopenblend(qb::ObjectRef obj);
    void recolour(int h);

    qb::ObjectRef hitobj;   // the dimple tapped last; nothing reads it
    bool isfrontcam = true;
    int val = 0;            // the press depth, carried from the sinking to the spring-back
};
