// What the panel customizers share: children by position, the outline-marker rule, the camera
// pair and the UI toggle, and the content rules of panels and object lists.
#pragma once
#include <string>

#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"

namespace kit {

/// Child `i` of `o`; throws (the engine logs and abandons the call) when there is none.
qb::GameObject& childAt(const qb::GameObject& o, int i);

/// Marker rule over positions 0 to n-1: swatch i shown exactly when i is not `chosen`, its
/// marker shown exactly when it is. A choice outside the range shows every swatch, no marker.
void mark(const qb::GameObject& panel, const qb::GameObject& markers, int n, int chosen);
/// Flips `isFront`; the rear camera is on exactly when the front one was.
void switchCamera(bool& isFront, qb::GameObject& front, qb::GameObject& rear);
/// Flips `isShown`; the UI and its hide button follow it, the show button the opposite.
void toggleUi(bool& isShown, qb::GameObject& ui, qb::GameObject& showButton, qb::GameObject& hideButton);

/// "'Path/To/Object'", for contract messages.
std::string describe(const qb::GameObject& o);
/// The rule of a field that names an object with at least `n` children.
qb::FieldRule panel(int n);
/// The rule of a list of at least `n` entries, each naming an object.
qb::FieldRule objects(std::size_t n);

}  // namespace kit
