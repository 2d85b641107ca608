// The game's entry point for interstitials and banners (and one of two for rewarded videos):
// sits on a root object of the menu, survives scene loads, sets up the ads mediation and paces
// the alternating and timed interstitials with the shared stopwatch `timeStore`.
#pragma once
#include "quibbet/EngineLocal.h"
#include "quibbet/Component.h"
#include "quibbet/Ref.h"

class AdsHandler : public qb::Component {
public:
    /// The stored handler, or a bare service object made on first use (no creation or
    /// per-frame step, no banner). Not the handler of the scene content.
    static AdsHandler& Instance();

    bool isBannerOnTop = false;
    bool isBannerShow = false;
    /// Seconds since the last reset by ShowIntestitial or ShowShuffleOrvaleAdmob.
    static qb::EngineLocal<float> timeStore;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void ShowIntestitial();
    void ShowIntestitialAterTime(float time);
    void ShowShuffleOrvaleAdmob();
    void ShowIntestitialADmob();
    void ShowIntestitialOrvale();
    void ShowChartboost();
    void ShowRewardedVideo();
    void ShowRewardedVideoAdmob();
    void ShowBanner();
    void RemoveBanner();

    /// Whether this handler stood down because another one already survives (tests).
    bool isDuplicate() const { return duplicate_; }

private:
    static qb::EngineLocal<AdsHandler> instance;
    /// Videos shown through the ad service give no reward.
    static void CloseMethod(bool result);

    /// The one handler whose per-frame step advances timeStore.
    static qb::EngineLocal<qb::Ref<AdsHandler>> survivor;
    bool duplicate_ = false;
};
