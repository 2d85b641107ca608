// Euler angles in degrees, applied Z then X then Y, the convention of scene files and tweens.
#pragma once
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace qb {

glm::quat quatFromEuler(const glm::vec3& degrees);
/// Angles in [0, 360), with X in [0, 90] or [270, 360).
glm::vec3 eulerFromQuat(const glm::quat& q);
/// The same angle in [0, 360).
float wrap360(float degrees);
/// The same angle in (-180, 180].
float wrap180(float degrees);

}  // namespace qb
