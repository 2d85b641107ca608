#include "quibbet/MathUtil.h"

namespace qb {

glm::quat quatFromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

float wrap360(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // Values a hair below a whole turn read better as 0.
    if (360.0f - r < 1e-4f) r = 0.0f;
    return r;
}

float wrap180(float a) {
    float r = wrap360(a);
    if (r > 180.0f) r -= 360.0f;
    return r;
}

glm::vec3 eulerFromQuat(const glm::quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]. R = Ry * Rx * Rz.
    const float r12 = m[2][1];
    const float sx = glm::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx);
    // cos X, read from the Z terms: it stays exact where the asin above does not, and Y and Z
    // can be told apart until it is tiny (folding them any earlier tilts the result by up to
    // half a degree for X between 89.2 and 90).
    const float cx = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
    float y, z;
    if (cx > 3e-4f) {
        if (std::abs(sx) >= 0.9999f) x = std::atan2(sx, cx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold Z into Y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

}  // namespace qb
