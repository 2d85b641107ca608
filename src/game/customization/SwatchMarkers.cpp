/*
 * Shows the chosen marker of a panel by switching its child on and the siblings off, then records
 * the number so that Start can replay it.
 */
#include "customization/SwatchMarkers.h"

#include "quibbet/Registry.h"

void SwatchMarkers::Start() {
    // The upper limit is the current child count, so a stored number beyond the markers present is
    // skipped.
    choices_.replay({{"MarkBase", 1, baseMarkers->transform().childCount(), [this](int n) { MarkBase(n); }},
                     {"MarkShape", 1, shapeMarkers->transform().childCount(), [this](int n) { MarkShape(n); }}});
}

// With n = 2, child 1 turns on and the others off.
void SwatchMarkers::mark(qb::GameObject& markers, int n) {
    for (int i = 0; i < markers.transform().childCount(); ++i) markers.transform().child(i)->gameObject().setActive(i == n - 1);
}

void SwatchMarkers::MarkBase(int n) {
    mark(*baseMarkers, n);
    choices_.record("MarkBase", n);
}

void SwatchMarkers::MarkShape(int n) {
    mark(*shapeMarkers, n);
    choices_.record("MarkShape", n);
}

QB_REGISTER(SwatchMarkers) {
    t.field("baseMarkers", &SwatchMarkers::baseMarkers, qb::required("must name the base panel's markers"))
        .field("shapeMarkers", &SwatchMarkers::shapeMarkers, qb::required("must name the colour panel's markers"));
    t.op("MarkBase", &SwatchMarkers::MarkBase).op("MarkShape", &SwatchMarkers::MarkShape);
}
