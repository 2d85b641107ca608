// A scene component that asks the window to deliver the mouse's first button as a finger
// while its scene runs, for toys that read fingers only (see InputSystem::mouseActsAsFinger).
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneHost.h"
#include "quibbet/Registry.h"
#include "quibbet/Component.h"

namespace qb {

class MouseAsFinger : public Component {
public:
    void OnEnable() override { set(true); }
    void OnDisable() override { set(false); }
    void OnDestroy() override { set(false); }

private:
    static void set(bool on) {
        if (SceneHost* e = SceneHost::current()) e->inputSystem().setMouseActsAsFinger(on);
    }
};

QB_REGISTER(MouseAsFinger) { t.engine(); }

}  // namespace qb
