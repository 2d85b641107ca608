// Marks the chosen swatch of the shape board's two panels. The board's customizer (BaseButton)
// only recolours; its swatch buttons call this too, so the choice shows on the panel. Marker n
// (counted from 1, as the buttons pass it) is child n-1 of its marker parent; the choice is
// kept and restored like the board's own.
#pragma once
#include "customization/StoredChoices.h"
#include "quibbet/GameObject.h"

class SwatchMarkers : public qb::Component {
public:
    qb::ObjectRef baseMarkers;   // child n-1 marks base swatch n
    qb::ObjectRef shapeMarkers;  // child n-1 marks colour swatch n

    void Start() override;
    void MarkBase(int n);
    void MarkShape(int n);

private:
    static void mark(qb::GameObject& markers, int n);
    StoredChoices choices_{*this};
};
