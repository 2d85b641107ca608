/*
 * Tells the player on screen when progress is not being saved, and shows single messages for a set
 * time. watchSaving hangs a pill on a panel; its SavingNotice component checks the store's health
 * on each Update, and savingNoticeText turns that into words, with empty text meaning hidden.
 * showSettingsNotice builds the same kind of pill under a canvas of its own, where TimedNotice
 * destroys the whole root once its time is up.
 */
#include "quibbet/SettingsNotice.h"

#include "platform/scene/SceneHost.h"
#include "quibbet/FieldCodec.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"
#include "quibbet/Ui.h"

namespace qb {

namespace {

constexpr const char* kPanelNotice = "SavingNotice";

// A dark pill with light text; both halves go off together.
struct NoticeParts {
    Image* back = nullptr;
    Text* text = nullptr;
};

NoticeParts buildNotice(GameObject& o, float fontSize) {
    o.setLayer(layerFromName("UI"));
    NoticeParts p;
    p.back = &o.addComponent<Image>();
    p.back->picture = "roundrect";
    p.back->color = glm::vec4(0.55f, 0.1f, 0.15f, 0.92f);
    p.back->raycastTarget = false;
    auto child = GameObject::create("Text");
    child->setLayer(layerFromName("UI"));
    auto& r = child->addComponent<UiRect>();
    r.anchorMin = glm::vec2(0, 0);
    r.anchorMax = glm::vec2(1, 1);
    // With the anchors stretched over the parent, negative sizes are margins: a pill of 640 by 96
    // leaves 616 by 84 for the text.
    r.size = glm::vec2(-24, -12);
    p.text = &child->addComponent<Text>();
    p.text->fontSize = fontSize;
    p.text->color = glm::vec4(1, 1, 1, 1);
    o.addChild(child);
    return p;
}

void setShown(NoticeParts& p, const std::string& text) {
    p.text->text = text;
    p.back->setEnabled(!text.empty());
    p.text->setEnabled(!text.empty());
}

class SavingNotice : public Component {
public:
    NoticeParts parts;
    std::string many;

    void Update() override { refresh(); }
    void refresh() {
        SceneHost* e = SceneHost::current();
        if (!e) return;
        const SettingsHealth h = e->settings().health();
        // The text is rebuilt only when the revision moves. started_ forces the first pass, since
        // a first revision of 0 would equal the initial shown_ and leave the pill unset.
        if (h.revision == shown_ && started_) return;
        started_ = true;
        shown_ = h.revision;
        setShown(parts, savingNoticeText(h, many));
    }

private:
    std::uint64_t shown_ = 0;
    bool started_ = false;
};

class TimedNotice : public Component {
public:
    float left = 0;
    void Update() override {
        SceneHost* e = SceneHost::current();
        if (!e) return;
        left -= e->deltaTime();
        if (left <= 0) e->destroy(gameObject());
    }
};

}  // namespace

std::string savingNoticeText(const SettingsHealth& h, const std::string& many) {
    // Coins kept unsaved were counted on a balance that was read: what is unreadable is another key.
    if (h.unreadable && h.unsavedAmount <= 0)
        return "Your " + many + " cannot be read right now:\nnone are counted until they can";
    if (h.unsavedChanges == 0 && !h.failing) return {};
    // With many as "coins", an amount of 30 gives "30 coins"; 0 or less, as when only other
    // settings wait, gives "progress".
    const std::string amount = h.unsavedAmount > 0 ? std::to_string(h.unsavedAmount) + " " + many : "progress";
    if (!h.failing) return "Saving waits for the settings file:\n" + amount + " kept until it is free";
    return amount + " not saved (" + h.reason + "):\nlost if the game is closed now";
}

void watchSaving(GameObject& panel, const std::string& many) {
    // A panel already watched keeps its notice, with the wording of the first call.
    for (auto& c : panel.children())
        if (c->name() == kPanelNotice) return;
    auto o = GameObject::create(kPanelNotice);
    auto& r = o->addComponent<UiRect>();
    // Just below the panel, wider than it so two short lines fit.
    r.anchorMin = glm::vec2(0.5f, 1);
    r.anchorMax = glm::vec2(0.5f, 1);
    r.pivot = glm::vec2(0.5f, 0);
    r.position = glm::vec2(0, 12);
    r.size = glm::vec2(640, 96);
    NoticeParts parts = buildNotice(*o, 30);
    auto& n = o->addComponent<SavingNotice>();
    n.parts = parts;
    n.many = many;
    panel.addChild(o);
    // Under an inactive panel the notice is attached but not activated here.
    if (SceneHost* e = SceneHost::current(); e && panel.activeInHierarchy()) EngineAccess::activateTree(*e, *o);
    // Sets text and visibility at once instead of at the first Update; parts and many must be
    // filled by now.
    n.refresh();
}

void showSettingsNotice(SceneHost& e, const std::string& text, float seconds) {
    auto root = GameObject::create("SettingsNotice");
    root->setLayer(layerFromName("UI"));
    auto& canvas = root->addComponent<Canvas>();
    canvas.sortingOrder = 1000;  // over every scene's own UI
    auto box = GameObject::create("Box");
    auto& r = box->addComponent<UiRect>();
    r.anchorMin = glm::vec2(0.5f, 0);
    r.anchorMax = glm::vec2(0.5f, 0);
    r.pivot = glm::vec2(0.5f, 0);
    r.position = glm::vec2(0, 320);
    r.size = glm::vec2(960, 150);
    NoticeParts parts = buildNotice(*box, 36);
    // Empty text would hide the pill, but its root would still live out the given seconds.
    setShown(parts, text);
    root->addChild(box);
    root->addComponent<TimedNotice>().left = seconds;
    e.persistentScene().addRoot(root);
    EngineAccess::activateTree(e, *root);
}

}  // namespace qb
