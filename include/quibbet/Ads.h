// The ads mediation package: initialisation, consent record, interstitials, rewarded videos
// with a completion callback, and banners, over the named networks the game asks for.
// The engine's implementations are in services/RecordingAds.h.
#pragma once
#include <functional>

namespace qb {

/// Any = the mediation's own choice.
enum class AdNetwork { Any, AdMob, Chartboost, Orvale };
const char* adNetworkName(AdNetwork n);

enum class BannerKind { SmartBanner };
enum class BannerPosition { Top, Bottom };
/// The height of a banner across the screen, in units of a 1080x1920 reference canvas
/// (about a phone banner's share of a portrait screen).
inline constexpr float kBannerCanvasHeight = 120.0f;

using AdClosed = std::function<void()>;
/// Receives true only when the video was watched to the end.
using AdCompleted = std::function<void(bool finished)>;

class AdsMediation {
public:
    virtual ~AdsMediation() = default;
    virtual void initialize() = 0;
    virtual bool hasConsentRecord() = 0;
    virtual void grantConsent() = 0;
    virtual bool isInterstitialAvailable() = 0;
    virtual void showInterstitial(AdNetwork network, AdClosed onClose) = 0;
    virtual void showRewardedVideo(AdNetwork network, AdCompleted onComplete) = 0;
    virtual bool isBannerOnScreen() = 0;
    virtual void showBanner(BannerKind kind, BannerPosition where) = 0;
    virtual void hideBanner() = 0;
    /// The engine calls this at the start of every frame, paused or not, with the real frame
    /// time, so an ad on screen can count down while the game stands still.
    virtual void tick(float) {}
};

}  // namespace qb
