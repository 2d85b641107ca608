// UI elements as scene objects: canvas, rectangles, text, images, outline, buttons.
//
// Layout is in canvas units of a 1080x1920 reference screen, origin top-left, y down.
// A canvas scales to the real screen by the geometric mean of the width and height ratios,
// so a layout keeps its proportions on any aspect ratio while anchors pin it to the edges.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/OpArg.h"
#include "quibbet/Component.h"
#include "quibbet/Drawn.h"
#include "quibbet/Ref.h"
#include "quibbet/Pictures.h"

namespace qb {

class GameObject;
struct OpInfo;

class Canvas : public Component {
public:
    Drawn<glm::vec2> referenceResolution{glm::vec2(1080, 1920)};
    Drawn<int> sortingOrder{0};
    /// Lays the canvas out in the screen less the ads banner's strip while a banner is on
    /// screen, so nothing anchored to that edge sits under it.
    bool clearOfBanner = false;
    /// Canvas units (0: off). On a screen wider than tall with room for a board beside it, the
    /// canvas lays out in a column this wide at the right edge, so a portrait layout keeps its
    /// shape there and leaves the rest of the screen to the board.
    float landscapeColumn = 0;
    /// Canvas units to screen pixels for a screen of the given size.
    float scaleFor(glm::vec2 screen) const;
};

/// The rectangle of a UI object relative to its parent's rectangle.
class UiRect : public Component {
public:
    Drawn<glm::vec2> anchorMin{glm::vec2(0.5f)};
    Drawn<glm::vec2> anchorMax{glm::vec2(0.5f)};
    Drawn<glm::vec2> pivot{glm::vec2(0.5f)};
    Drawn<glm::vec2> position{glm::vec2(0)};  // offset of the pivot from the anchor point
    Drawn<glm::vec2> size{glm::vec2(100)};    // added to the anchors' span
};

/// Beside a UiRect: the rectangle the object takes instead on a screen wider than tall, so one
/// layout serves a phone held either way (a header that stacks in portrait sits in one row).
class LandscapeRect : public Component {
public:
    Drawn<glm::vec2> anchorMin{glm::vec2(0.5f)};
    Drawn<glm::vec2> anchorMax{glm::vec2(0.5f)};
    Drawn<glm::vec2> pivot{glm::vec2(0.5f)};
    Drawn<glm::vec2> position{glm::vec2(0)};
    Drawn<glm::vec2> size{glm::vec2(100)};
};

struct ScreenRect {
    glm::vec2 min{0}, max{0};
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
};

/// "left", "center", "right" in a scene file.
enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class FillMethod : std::uint8_t { None, Horizontal };

class Text : public Component {
public:
    Drawn<std::string> text;
    Drawn<float> fontSize{48.0f};
    Drawn<glm::vec4> color{glm::vec4(0.15f, 0.12f, 0.25f, 1)};
    Drawn<TextAlign> alignment{TextAlign::Center};
    bool raycastTarget = false;
};

class Image : public Component {
public:
    /// Procedural picture: "rect", "roundrect", "pill", "circle", "ring", "chip", "coin",
    /// "icon:NAME" (a round button), "glyph:NAME" ("" = plain); the full list of names and
    /// glyphs is in ui/Pictures.h.
    Drawn<Picture> picture{Picture("roundrect")};
    Drawn<glm::vec4> color{glm::vec4(1)};  // tint (rgb) and opacity (a)
    Drawn<float> fillAmount{1.0f};
    /// How fillAmount crops the picture ("none" or "horizontal" in a scene file).
    Drawn<FillMethod> fillMethod{FillMethod::None};
    /// Draws the picture at its own shape, as large as fits and centred in the rectangle (an
    /// "image:" file at its width to height, any other picture square).
    Drawn<bool> preserveAspect{false};
    bool raycastTarget = true;

    float opacity() const { return color.get().a; }
    void setOpacity(float a) {
        if (color.get().a != a) color.edit().a = a;
    }
};

class Outline : public Component {
public:
    Drawn<glm::vec4> effectColor{glm::vec4(1, 0.85f, 0.2f, 1)};
    Drawn<float> distance{6.0f};
};

/// Calls a public operation of a component by name, with a fixed argument, when clicked.
class Button : public Component {
public:
    struct Call {
        std::string target;     // object path
        std::string component;  // registered type name
        std::string operation;
        std::string argument;   // "" for none; parsed as int, float or text
        // Filled when a scene file is built; a call made in code is looked up by name instead.
        Ref<Component> handle;
        const OpInfo* op = nullptr;
        OpArg arg;
    };
    std::vector<Call> onClick;
    bool interactable = true;
    /// Canvas units the touch target reaches past the button's own rectangle on each side (x
    /// left and right, y top and bottom), so a small picture can take a finger-sized press.
    glm::vec2 hitPadding{0};
    /// Held down by the mouse or a finger with the pointer still on it (set by the engine's
    /// UI dispatch). The button and everything on it then draw darker and a little smaller.
    Drawn<bool> pressed{false};
    static constexpr float kPressedScale = 0.93f;
    static constexpr float kPressedShade = 0.78f;

    /// Runs every wired call now, in order.
    void click();
};

namespace Ui {
/// The canvas a UI object lays out in: its own or its nearest ancestor's, if any.
Canvas* canvasOf(const GameObject& o);
/// Screen rectangle of a UI object (through its UiRect chain up to the canvas).
ScreenRect screenRect(const GameObject& o, glm::vec2 screen);
/// The same, with the canvas it is laid out on (canvasOf(o)) in `canvas`.
ScreenRect screenRect(const GameObject& o, glm::vec2 screen, const Canvas*& canvas);
/// Where a press reaches the object: its screen rectangle, grown by its button's hitPadding.
ScreenRect hitRect(const GameObject& o, glm::vec2 screen);
/// The column a canvas with a landscapeColumn lays out in on this screen, in pixels; false
/// where it lays out across the whole screen.
bool columnRect(const Canvas& c, glm::vec2 screen, ScreenRect& out);
/// The strip of the screen the ads banner covers; false while no banner is on screen.
bool bannerStrip(glm::vec2 screen, ScreenRect& out);
/// The rectangle a UI object is clipped to (its scrolling views' viewports); false if none.
bool clipRect(const GameObject& o, glm::vec2 screen, ScreenRect& out);
/// The topmost raycast-target UI element under a screen point in the running scenes.
GameObject* pick(glm::vec2 point, glm::vec2 screen);
/// The topmost interactable button under the point, if any.
Button* pickButton(glm::vec2 point, glm::vec2 screen);
/// Every canvas object of the running scenes in drawing order (later draws on top).
std::vector<GameObject*> drawOrder();

/// One UI object as it is drawn and picked: its parts and where it lies on the screen.
struct Placed {
    GameObject* object = nullptr;
    const Canvas* canvas = nullptr;  // on the object itself
    const Image* image = nullptr;
    const Text* text = nullptr;
    const Outline* outline = nullptr;
    const Button* button = nullptr;
    ScreenRect rect;   // screenRect()
    ScreenRect clip;   // clipRect(), when clipped
    bool clipped = false;
    float scale = 1.0f;  // its canvas's scaleFor()
    int parent = -1;     // index of the parent in the layout; -1 for an outermost canvas
};
/// The draw order with each object's parts and rectangles for a screen of this size. Kept
/// between calls while nothing drawn and nothing in the tree changed, so a frame that draws
/// and picks several times lays the UI out once. Valid until the next change of either.
const std::vector<Placed>& layout(glm::vec2 screen);
/// The pressed button `o` belongs to (itself or its nearest button ancestor), if that one is pressed.
const Button* heldButton(const GameObject& o);
}  // namespace Ui

}  // namespace qb
