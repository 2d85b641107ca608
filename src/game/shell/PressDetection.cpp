/*
 * Casts a physics ray from the main camera through a screen point; without a camera it returns
 * false and leaves `hit` untouched.
 */
#include "shell/PressDetection.h"

namespace press {

bool cast(glm::vec2 p, qb::RaycastHit& hit, Form form, float rayLength, std::uint32_t layerMask) {
    qb::Camera* cam = qb::Camera::main();
    if (!cam) return false;
    const qb::Ray ray = cam->screenPointToRay(p, qb::engine().screenSize());
    // Only SceneLimited uses rayLength and layerMask; the other forms ignore them.
    switch (form) {
        case Form::Unlimited: return qb::Physics::raycast(ray, hit);
        case Form::SceneLimited: return qb::Physics::raycast(ray, hit, rayLength, layerMask);
        case Form::Fixed1000: return qb::Physics::raycast(ray, hit, 1000.0f);
    }
    return false;
}

}  // namespace press
