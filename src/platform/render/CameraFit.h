// Keeps a board in view whatever the screen's shape: on the camera's object, it moves the
// camera along its view and shifts its lens until the renderers under the framed objects lie
// inside the part of the screen the UI leaves free, seen head-on as authored. A pose that
// already frames them on a screen taller than wide is left exactly as authored, so a layout
// made for one screen stays as it is there. On a wider screen the camera may also come closer,
// so the board is not left small beside the UI.
//
// It fits again only when the screen's size, the banner or what is drawn under the framed
// objects (which renderers, which meshes) changes, never because something moved: a press or
// a turn does not make the camera breathe.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Component.h"
#include "quibbet/Ref.h"
#include "quibbet/Ui.h"

namespace qb {

class Camera;
class GameObject;
struct Mesh;

/// The world axis a framed object turns about (through its own origin), if it turns.
enum class FitTurn : std::uint8_t { None, X, Y, Z };
template <class E>
struct EnumNames;
/// "none", "x", "y", "z" in a scene file.
const EnumNames<FitTurn>& namesOf(FitTurn);

class CameraFit : public Component {
public:
    /// Roots whose active renderers are kept in view.
    std::vector<Ref<GameObject>> frame;
    /// UI objects the board must stay clear of, whether shown or hidden (a panel that opens
    /// does not move the board). The ads banner, while on screen, is always kept clear.
    std::vector<Ref<GameObject>> clearOf;
    /// Space kept around the board, as a share of the free part's smaller side.
    float margin = 0.04f;
    /// When the framed objects turn about a world axis, every pose of the turn stays on
    /// screen (it may pass under the UI, never out of the view); at rest they stay clear of it.
    FitTurn turn = FitTurn::None;

    void Start() override;
    void Update() override;
    void OnEnable() override;

    /// Fits now for the engine's screen, whatever changed or not.
    void refit();
    /// The camera's offset from its authored pose in its own axes (z back, negative when it
    /// came closer); the sideways part of a fit is the camera's lens shift.
    glm::vec3 offset() const { return offset_; }
    /// What the board keeps clear of on a screen of this size, in pixels (origin top-left).
    std::vector<ScreenRect> blocks(glm::vec2 screen) const;
    /// The free rectangle the last fit framed the board in (the whole screen when the
    /// authored pose was kept).
    ScreenRect room() const { return room_; }

    /// The world points that stand for the framed renderers as they are now (their hull).
    std::vector<glm::vec3> restPoints() const;
    /// The same points swept through a whole turn (the rest points when nothing turns).
    std::vector<glm::vec3> turnPoints() const;

private:
    struct Key {
        glm::vec2 screen{0};
        std::vector<glm::vec4> blocks;
        std::uint64_t drawn = 0;  // the stamp of drawnShapes()
        bool operator==(const Key& o) const { return screen == o.screen && blocks == o.blocks && drawn == o.drawn; }
    };
    Key currentKey() const;
    /// A stamp of the framed renderers and their meshes, which changes only when they do; they
    /// are walked again only when the tree or a shape changed.
    std::uint64_t drawnShapes() const;
    void captureAuthored();

    bool haveAuthored_ = false;
    glm::vec3 authoredPos_{0};  // world
    glm::vec3 offset_{0};
    ScreenRect room_;
    bool fitted_ = false;
    Key key_;
    std::uint64_t seenRevision_ = 0;
    mutable std::vector<std::pair<const void*, const Mesh*>> shapes_;
    mutable std::uint64_t shapesStructure_ = 0, shapesRevision_ = 0, shapesStamp_ = 0;
};

}  // namespace qb
