// The offline test mediation's pictures: a persistent overlay canvas above every scene with a
// full-screen placeholder for interstitials and rewarded videos, and a banner strip.
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/scene/SceneHost.h"
#include "quibbet/FieldCodec.h"
#include "quibbet/Registry.h"
#include "platform/services/RecordingAds.h"
#include "quibbet/Scene.h"
#include "platform/core/Files.h"
#include "quibbet/Ui.h"

namespace qb {

/// The overlay's hook for its close button (UI buttons call registered operations).
class AdPlaceholder : public Component {
public:
    // Cleared by ~PlaceholderAds, since this component lives in the scene and may outlast the
    // service; a press then does nothing.
    PlaceholderAds* owner = nullptr;
    void Close() {
        if (owner) owner->closePressed();
    }
};

namespace {

constexpr int kOverlayOrder = 1000;  // above every scene canvas and the loading screen

// Anchors are fractions of the parent, with y 0 at the top and 1 at the bottom. On an axis where
// the anchors span 0 to 1, a size of 0 fills the parent, as the banner's width does.
ObjectPtr uiObject(const std::string& name, GameObject* parent, glm::vec2 amin, glm::vec2 amax, glm::vec2 pivot,
                   glm::vec2 pos, glm::vec2 size) {
    ObjectPtr o = GameObject::create(name);
    o->setLayer(layerFromName("UI"));
    auto& r = o->addComponent<UiRect>();
    r.anchorMin = amin;
    r.anchorMax = amax;
    r.pivot = pivot;
    r.position = pos;
    r.size = size;
    if (parent) parent->addChild(o);
    return o;
}

Image& image(GameObject& o, const std::string& picture, glm::vec4 color, bool target) {
    auto& i = o.addComponent<Image>();
    i.picture = picture;
    i.color = color;
    i.raycastTarget = target;
    return i;
}

Text& text(GameObject& o, const std::string& s, float size, glm::vec4 color) {
    auto& t = o.addComponent<Text>();
    t.text = s;
    t.fontSize = size;
    t.color = color;
    return t;
}

// Gives null both for a path that leads nowhere and for an object without a Text, so callers test
// just once.
Text* textAt(GameObject& root, const std::string& path) {
    GameObject* o = root.transform().find(path) ? &root.transform().find(path)->gameObject() : nullptr;
    return o ? o->getComponent<Text>() : nullptr;
}

}  // namespace

PlaceholderAds::PlaceholderAds(SceneHost& e, bool pauseGame, AdPacing pacing)
    : RecordingAds(&e), host_(e), pauseGame_(pauseGame), pacing_(pacing) {}

// Returns an empty string on success, otherwise a message naming the file and field. The values
// are gathered in a local and assigned at the end, so a failure leaves the caller's pacing as it
// was.
std::string AdPacing::load(const std::string& path, AdPacing& pacing) {
    std::string text, error;
    if (!readContentFile(path, std::filesystem::path(path).parent_path().string(), text, error)) return error;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return path + ": not valid JSON";
    if (!j.is_object() || !j.contains("interstitial") || !j["interstitial"].is_object())
        return path + ": /interstitial: missing (an object of secondsBetween, quietSecondsAtStart, inARow)";
    const nlohmann::json& i = j["interstitial"];
    AdPacing p;
    for (const char* key : {"secondsBetween", "quietSecondsAtStart", "inARow"}) {
        const std::string at = path + ": /interstitial/" + key + ": ";
        if (!i.contains(key)) return at + "missing";
        if (!i[key].is_number() || i[key].get<double>() < 0) return at + "must be a number, 0 or more";
    }
    // The loop lets fractions through, which suits the seconds but not a count: 2.5 is refused
    // here, and so is 2.0, which the parser holds as a floating-point number.
    if (!i["inARow"].is_number_integer()) return path + ": /interstitial/inARow: must be a whole number";
    p.secondsBetween = i["secondsBetween"].get<float>();
    p.quietSecondsAtStart = i["quietSecondsAtStart"].get<float>();
    p.inARow = i["inARow"].get<int>();
    pacing = p;
    return "";
}

std::string PlaceholderAds::pacedOut() const {
    // play_ leaves out the time ads are on screen, so the quiet start and the gap are measured in
    // play. With a gap of 60, an ad shown at 40 allows the next from 100.
    if (play_ < pacing_.quietSecondsAtStart) return "in the first seconds of play";
    // A negative lastShownAt_ stands for no interstitial shown yet, so the gap does not hold back
    // the first one.
    if (lastShownAt_ >= 0.0 && play_ - lastShownAt_ < pacing_.secondsBetween) return "too soon after the last one";
    // A limit of 0 turns this rule off. With a limit of 1 and no time limits, the first request
    // shows, the second is refused and the third shows again, as a refusal resets the count.
    if (pacing_.inARow > 0 && shownInARow_ >= pacing_.inARow) return "the last request showed one";
    return "";
}

void PlaceholderAds::showInterstitial(AdNetwork network, AdClosed onClose) {
    const std::string why = pacedOut();
    if (!why.empty()) {
        shownInARow_ = 0;
        // The entry is filled in before onClose runs, because that callback may make further
        // requests and so change the log.
        AdRequest& r = record("interstitial", network);
        r.outcome = "paced";
        r.detail = why;
        // Nothing came on screen, so it is over at once for whoever waits for the close.
        if (onClose) onClose();
        return;
    }
    // The pacing state is updated before the base call, whose changed() may already pause the
    // game.
    lastShownAt_ = play_;
    ++shownInARow_;
    RecordingAds::showInterstitial(network, std::move(onClose));
}

PlaceholderAds::~PlaceholderAds() {
    if (GameObject* r = root_.get())
        if (auto* hook = r->getComponent<AdPlaceholder>()) hook->owner = nullptr;
}

GameObject& PlaceholderAds::overlay() {
    // Built on first use and kept; if the object has since gone from the scene, the reference is
    // null and a new overlay is built.
    if (GameObject* r = root_.get()) return *r;
    const glm::vec2 c{0.5f, 0.5f};
    ObjectPtr root = GameObject::create(kOverlay);
    root->setLayer(layerFromName("UI"));
    root->addComponent<Canvas>().sortingOrder = kOverlayOrder;
    root->addComponent<AdPlaceholder>().owner = this;

    // A banner placeholder: a dark strip across the full width.
    ObjectPtr banner = uiObject("Banner", root.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kBannerCanvasHeight});
    image(*banner, "rect", {0.16f, 0.15f, 0.22f, 0.96f}, true);
    ObjectPtr bannerText = uiObject("Label", banner.get(), {0, 0}, {1, 1}, c, {0, 0}, {0, 0});
    text(*bannerText, "Test banner - offline ads", 52, {0.95f, 0.93f, 1, 1});

    // The full-screen placeholder covers the whole game and takes every press.
    ObjectPtr screen = uiObject("Screen", root.get(), {0, 0}, {1, 1}, c, {0, 0}, {0, 0});
    image(*screen, "rect", {0.1f, 0.08f, 0.18f, 0.97f}, true);
    ObjectPtr card = uiObject("Card", screen.get(), c, c, c, {0, 0}, {860, 1000});
    // The card does not take presses itself, since the screen behind it already does.
    image(*card, "roundrect", {0.98f, 0.96f, 1, 1}, false);
    text(*uiObject("Title", card.get(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 90}, {0, 120}), "Test ad", 84,
         {0.3f, 0.2f, 0.55f, 1});
    image(*uiObject("Picture", card.get(), c, c, c, {0, -40}, {320, 320}), "icon:star", {0.78f, 0.68f, 1, 1}, false);
    text(*uiObject("Network", card.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -250}, {0, 90}), "", 52,
         {0.35f, 0.3f, 0.45f, 1});
    text(*uiObject("Countdown", card.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -130}, {0, 90}), "", 56,
         {0.55f, 0.25f, 0.45f, 1});
    ObjectPtr close = uiObject("Close", screen.get(), {1, 0}, {1, 0}, {1, 0}, {-50, 70}, {150, 150});
    image(*close, "icon:close", {1, 1, 1, 1}, true);
    auto& b = close->addComponent<Button>();
    // The button finds its operation by these strings, so they must match the overlay's name and
    // the registration at the end of the file.
    Button::Call& call = b.onClick.emplace_back();
    call.target = kOverlay;
    call.component = "AdPlaceholder";
    call.operation = "Close";

    // Both parts are hidden before the tree is activated; refresh shows whichever is needed.
    banner->setActive(false);
    screen->setActive(false);
    host_.persistentScene().addRoot(root);
    EngineAccess::activateTree(host_, *root);
    // The scene's root list keeps the overlay alive; root_ only refers to it.
    root_ = root->ref();
    return *root;
}

void PlaceholderAds::changed() { refresh(); }

void PlaceholderAds::refresh() {
    GameObject& root = overlay();
    GameObject* banner = &root.transform().find("Banner")->gameObject();
    GameObject* screen = &root.transform().find("Screen")->gameObject();
    if (banner_) {
        // Anchor and pivot share the same y, so the strip hangs from the top edge at 0 and stands
        // on the bottom edge at 1.
        auto* r = banner->getComponent<UiRect>();
        const float y = bannerWhere_ == BannerPosition::Top ? 0.0f : 1.0f;
        r->anchorMin = {0, y};
        r->anchorMax = {1, y};
        r->pivot = {0.5f, y};
    }
    banner->setActive(banner_);
    screen->setActive(!open_.empty());
    if (!open_.empty()) {
        const Open& o = open_.front();
        // The countdown starts only when a different request reaches the front. Showing or hiding
        // a banner during a video also leads here and must not restart it.
        if (o.request != shownRequest_) {
            shownRequest_ = o.request;
            rewardLeft_ = o.rewarded ? kRewardSeconds : 0.0f;
        }
        const AdNetwork n = o.network;
        if (Text* t = textAt(root, "Screen/Card/Title")) t->text = o.rewarded ? "Rewarded video" : "Test ad";
        root.transform().find("Screen/Card/Picture")->gameObject().getComponent<Image>()->picture =
            o.rewarded ? "icon:video" : "icon:star";
        if (Text* t = textAt(root, "Screen/Card/Network"))
            t->text = n == AdNetwork::Any ? std::string("mediation's choice") : std::string("from ") + adNetworkName(n);
    } else {
        // Converting -1 gives the largest size_t, a number no request reaches, so the next ad
        // always counts as new.
        shownRequest_ = static_cast<std::size_t>(-1);
        rewardLeft_ = 0.0f;
    }
    // A step of zero writes the countdown text at once without using up any time.
    tick(0.0f);
    // While another ad waits in the queue the game stays paused; it is released when the last one
    // ends.
    if (pauseGame_) host_.setPaused(!open_.empty());
}

void PlaceholderAds::tick(float dt) {
    // This is the clock the pacing reads, and it stands still while an ad is open.
    if (open_.empty()) play_ += dt;
    if (open_.empty() || !root_) return;
    Text* t = textAt(*root_, "Screen/Card/Countdown");
    if (!t) return;
    if (!open_.front().rewarded) {
        t->text = "Close to go on";
        return;
    }
    rewardLeft_ = std::max(0.0f, rewardLeft_ - dt);
    // Rounding up shows 2.3 seconds left as 3, so the text does not reach 0 before the reward is
    // earned.
    if (rewardLeft_ > 0.0f)
        t->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(rewardLeft_))) + " s";
    else
        t->text = "Reward earned - close to collect";
}

void PlaceholderAds::closePressed() {
    // A press that arrives after the ad has already ended is ignored. For a video, the time left
    // is judged before endRewarded runs, since its changed() resets the countdown.
    if (open_.empty()) return;
    // A video closed before its countdown ran out was skipped.
    if (open_.front().rewarded) endRewarded(rewardLeft_ <= 0.0f);
    else closeInterstitial();
}

}  // namespace qb

using qb::AdPlaceholder;
QB_REGISTER(AdPlaceholder) {
    t.engine();
    t.op("Close", &AdPlaceholder::Close);
}
