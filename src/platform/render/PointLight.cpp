/*
 * Registers three named settings of PointLight with lower limits on two: an intensity of 0 passes,
 * a range of 0 does not.
 */
#include "quibbet/PointLight.h"

#include "quibbet/Registry.h"

using namespace qb;

QB_REGISTER(PointLight) {
    t.engine()
        .field("color", &PointLight::color)
        .field("intensity", &PointLight::intensity, optional().notBelow(0, "must not be negative"))
        .field("range", &PointLight::range, optional().above(0, "must be more than 0, or the light reaches nothing"));
}
