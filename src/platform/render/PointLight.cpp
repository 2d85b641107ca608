#include "quibbet/PointLight.h"

#include "quibbet/Registry.h"

using namespace qb;

QB_REGISTER(PointLight) {
    t.engine()
        .field("color", &PointLight::color)
        .field("intensity", &PointLight::intensity)
        .field("range", &PointLight::range);
    t.contract([](PointLight& l, Contract& k) {
        k.require(l.range > 0.0f, "range", "must be more than 0, or the light reaches nothing");
        k.require(l.intensity >= 0.0f, "intensity", "must not be negative");
    });
}
