// The redraw rule: the drawn revision moves exactly when something drawn changed, so an idle
// toy is not redrawn and every visible change is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/app/Headless.h"
#include "quibbet/Components.h"
#include "quibbet/Drawn.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace {

// Checks the counter behind qb::drawnRevision() from two sides. The first test builds a small
// two-object tree, applies one edit and compares the counter before and after; the constructor
// fixes the starting values, such as text "3" and position 1, 2, 3, that the same-value edits
// write again. The second test opens whole scenes in an engine and lets them settle, idle, take
// taps and animate. The counter belongs to no board or engine, so its baseline is read just before
// the step under test.
struct Board {
    qb::ObjectPtr root = qb::GameObject::create("root");
    qb::ObjectPtr child = qb::GameObject::create("child");
    qb::Text* text;
    qb::Image* image;
    qb::MeshRenderer* renderer;
    // Held here as well as by the renderer, so a case can edit the shared object without touching
    // the renderer. It exists before the constructor body runs, which hands it over.
    qb::MaterialPtr material = std::make_shared<qb::Material>();
    Board() {
        root->addChild(child);
        text = &child->addComponent<qb::Text>();
        image = &child->addComponent<qb::Image>();
        renderer = &root->addComponent<qb::MeshRenderer>();
        renderer->setMaterial(material);
        text->text = "3";
        child->transform().setLocalPosition({1, 2, 3});
    }
};

TEST(Redraw, DrawnRevisionMovesOnChangesOnly) {
    struct Case {
        const char* what;
        std::function<void(Board&)> change;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"text to the same value", [](Board& b) { b.text->text = "3"; }, false},
        {"text to a new value", [](Board& b) { b.text->text = "4"; }, true},
        {"fill grows", [](Board& b) { b.image->fillAmount += 0.01f; }, true},
        {"opacity to the same value", [](Board& b) { b.image->setOpacity(1.0f); }, false},
        {"opacity fades", [](Board& b) { b.image->setOpacity(0.5f); }, true},
        {"one channel of a tint", [](Board& b) { b.image->color.edit().r = 0.2f; }, true},
        {"a shared material's colour", [](Board& b) { b.material->color = glm::vec4(1, 0, 0, 1); }, true},
        {"the same material again", [](Board& b) { b.renderer->setMaterial(b.material); }, false},
        {"position to the same value", [](Board& b) { b.child->transform().setLocalPosition({1, 2, 3}); }, false},
        {"position moves", [](Board& b) { b.child->transform().setLocalPosition({1, 2, 4}); }, true},
        {"parent turns", [](Board& b) { b.root->transform().setLocalEulerAngles({0, 90, 0}); }, true},
        {"object hidden", [](Board& b) { b.child->setActive(false); }, true},
        {"component switched off", [](Board& b) { b.text->setEnabled(false); }, true},
        {"reading everything", [](Board& b) {
             // The volatile sink keeps these reads from being optimised away. The colour is read
             // through get(); edit() is the writing access used by the tint case.
             volatile float sink = b.image->fillAmount + b.text->text.size() + b.material->color.get().a;
             (void)sink;
             (void)b.child->transform().localToWorld();
         }, false},
    };
    for (const Case& c : cases) {
        Board b;
        // Read after the board is built, because building it sets text, material and position too.
        // A new board per case keeps one edit out of the next.
        const std::uint64_t before = qb::drawnRevision();
        c.change(b);
        EXPECT_EQ(qb::drawnRevision() != before, c.moves) << c.what;
    }
}

// Whole scenes: once settled, frames of a toy left alone change nothing drawn; a press and the
// animation it starts do, frame after frame.
TEST(Redraw, IdleSceneKeepsItsRevisionAndAPressMovesIt) {
    for (const char* scene : {"ShapeBoard", "QuibbetMainMenu"}) {
        qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
        ASSERT_TRUE(e.openScene(scene).empty()) << scene;
        qb::ScriptRunner run(e);
        run.frames(120);
        const std::uint64_t settled = qb::drawnRevision();
        // One more second's worth of idle frames; a single stray change in any of them would show,
        // since the baseline was taken before them.
        run.frames(60);
        EXPECT_EQ(qb::drawnRevision(), settled) << scene;
    }
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    ASSERT_TRUE(e.openScene("ShapeBoard").empty());
    qb::ScriptRunner run(e);
    run.frames(120);
    for (const char* s : {"circle", "cube", "oval", "triangle"})
        ASSERT_EQ(run.runLine(std::string("tap GameObject/Board/SideA/") + s), "");
    // Taken after the four other taps, so the star tap alone has to move the counter.
    std::uint64_t last = qb::drawnRevision();
    ASSERT_EQ(run.runLine("tap GameObject/Board/SideA/star"), "");
    EXPECT_NE(qb::drawnRevision(), last);
    run.frames(6);  // the flip has begun
    for (int f = 0; f < 20; ++f) {
        // Retaken for every frame: compared with one early value, a frame that drew nothing new
        // would go unnoticed.
        last = qb::drawnRevision();
        run.frames(1);
        EXPECT_NE(qb::drawnRevision(), last) << "flip frame " << f;
    }
}

}  // namespace
