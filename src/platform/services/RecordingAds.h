// The engine's ads mediations:
//   RecordingAds    keeps every request in order; an interstitial stays open and a rewarded
//                   video pending until a test or script ends it (headless runs, tests);
//   PlaceholderAds  the offline test mediation: full-screen placeholder ads and a banner strip
//                   drawn by the engine's UI in a persistent overlay; in the window an ad on
//                   screen pauses the game until it is closed;
//   DisabledAds     `--ads none`: requests are recorded, nothing shows, nothing calls back.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quibbet/Ads.h"
#include "quibbet/GameObject.h"

namespace qb {

class GameContext;
class SceneHost;

/// One request made of the mediation, with its answer or how it ended.
struct AdRequest {
    std::string op;  // initialize, hasConsentRecord, grantConsent, isInterstitialAvailable,
                     // interstitial, rewarded, isBannerOnScreen, showBanner, hideBanner
    AdNetwork network = AdNetwork::Any;
    std::string detail;   // banner kind and place
    std::string outcome;  // a query's answer; "open"/"closed", "pending"/"finished"/"skipped", "off"
    std::uint64_t frame = 0;
};

class RecordingAds : public AdsMediation {
public:
    explicit RecordingAds(GameContext* e = nullptr) : engine_(e) {}

    void initialize() override;
    bool hasConsentRecord() override;
    void grantConsent() override;
    bool isInterstitialAvailable() override;
    void showInterstitial(AdNetwork network, AdClosed onClose) override;
    void showRewardedVideo(AdNetwork network, AdCompleted onComplete) override;
    bool isBannerOnScreen() override;
    void showBanner(BannerKind kind, BannerPosition where) override;
    void hideBanner() override;

    const std::vector<AdRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    /// Keeps at most about `n` of the latest requests from now on (0: all of them).
    void setLimit(std::size_t n) { limit_ = n; }

    /// What the next availability query answers (tests); true by default.
    bool interstitialAvailable = true;

    enum class OnScreen { Nothing, Interstitial, Rewarded };
    /// The ad on screen: the oldest one not yet ended (later ones wait their turn).
    OnScreen onScreen() const;
    /// End the ad on screen. Each returns "" or why it cannot (nothing shown, the other kind).
    std::string closeInterstitial();
    std::string endRewarded(bool finished);
    bool bannerOnScreen() const { return banner_; }
    BannerPosition bannerPosition() const { return bannerWhere_; }
    int initializeCount() const { return initCount_; }

protected:
    AdRequest& record(std::string op, AdNetwork n = AdNetwork::Any);
    /// An ad came on screen, left it, or the banner changed (overlays redraw here).
    virtual void changed() {}

    GameContext* engine_;
    struct Open {
        /// The request's number among all made, which trimming the list does not change.
        std::size_t request;
        AdNetwork network;
        bool rewarded;
        AdClosed onClose;
        AdCompleted onComplete;
    };
    std::deque<Open> open_;
    bool banner_ = false;
    BannerPosition bannerWhere_ = BannerPosition::Bottom;

private:
    /// The request numbered `n`, or null once it was trimmed away.
    AdRequest* requestNumbered(std::size_t n);

    std::vector<AdRequest> requests_;
    std::size_t limit_ = 0;
    std::size_t trimmed_ = 0;  // requests dropped from the front
    bool consent_ = false;
    int initCount_ = 0;
};

/// `--ads none`: every request is recorded and does nothing; queries answer no.
class DisabledAds : public RecordingAds {
public:
    using RecordingAds::RecordingAds;
    void initialize() override;
    bool hasConsentRecord() override;
    void grantConsent() override;
    bool isInterstitialAvailable() override;
    void showInterstitial(AdNetwork network, AdClosed onClose) override;
    void showRewardedVideo(AdNetwork network, AdCompleted onComplete) override;
    bool isBannerOnScreen() override;
    void showBanner(BannerKind kind, BannerPosition where) override;
    void hideBanner() override;
};

/// How often a mediation lets an interstitial on screen, as real mediation's frequency caps
/// do. The game still makes every request; a paced one is recorded and shows nothing. The
/// window's numbers are in content/ads.json; zeros pace nothing.
struct AdPacing {
    float secondsBetween = 0.0f;       // play between two interstitials shown
    float quietSecondsAtStart = 0.0f;  // none shown in the first seconds of play
    int inARow = 0;                    // the most shown on consecutive requests (0: no limit)

    /// The "interstitial" object of a pacing file. Returns "" or what is wrong and where
    /// (`pacing` is then left as it was).
    static std::string load(const std::string& path, AdPacing& pacing);
};

/// The offline test mediation: placeholder ads drawn over the game by the engine's UI.
class PlaceholderAds : public RecordingAds {
public:
    /// `pauseGame`: the window stops the game's frames while an ad is on screen.
    PlaceholderAds(SceneHost& e, bool pauseGame, AdPacing pacing = {});
    ~PlaceholderAds() override;

    void showInterstitial(AdNetwork network, AdClosed onClose) override;
    /// Counts play (frames with no ad on screen) for the pacing, and the video's countdown.
    void tick(float dt) override;
    const AdPacing& pacing() const { return pacing_; }
    void setPacing(const AdPacing& p) { pacing_ = p; }
    /// Why an interstitial asked for now would not show, or "" if it would.
    std::string pacedOut() const;
    /// The placeholder's close button (the player ends the ad on screen).
    void closePressed();

    /// Seconds a rewarded placeholder must run before it counts as watched.
    static constexpr float kRewardSeconds = 5.0f;
    /// Name of the overlay's root object in the persistent scene.
    static constexpr const char* kOverlay = "AdsOverlay";

protected:
    void changed() override;

private:
    GameObject& overlay();
    void refresh();

    SceneHost& host_;
    bool pauseGame_;
    AdPacing pacing_;
    double play_ = 0.0;
    double lastShownAt_ = -1.0;  // play seconds; < 0 before the first
    int shownInARow_ = 0;
    ObjectRef root_;
    float rewardLeft_ = 0.0f;
    std::size_t shownRequest_ = static_cast<std::size_t>(-1);
};

/// The mediation for a run: "none" gives DisabledAds; a window gets pausing placeholders;
/// "test" gives placeholders in a headless run too (pictures of ads, unpaced); else recording.
/// The window's placeholders are paced by the content's ads.json.
std::unique_ptr<AdsMediation> makeAdsMediation(SceneHost& e, const std::string& mode, bool interactive);

}  // namespace qb
