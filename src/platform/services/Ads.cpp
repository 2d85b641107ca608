/*
 * Keeps a log of what the game asks of its ads and a queue of the ads that are open. Showing an ad
 * records a request and appends to open_, whose front is the ad on screen; closing or ending it
 * writes the outcome back to the log and then calls the game. Changes to the queue or banner go
 * through changed(), where PlaceholderAds updates its pictures. DisabledAds logs the same requests
 * with the outcome "off" and opens nothing, and makeAdsMediation picks between the kinds.
 */
#include "platform/services/RecordingAds.h"

#include "platform/core/Bounded.h"

#include <exception>

#include "platform/content/Content.h"
#include "platform/core/Failure.h"
#include "platform/scene/SceneHost.h"

namespace qb {

const char* adNetworkName(AdNetwork n) {
    switch (n) {
        case AdNetwork::Any: return "any";
        case AdNetwork::AdMob: return "AdMob";
        case AdNetwork::Chartboost: return "Chartboost";
        case AdNetwork::Orvale: return "Orvale";
    }
    // Reached only by a value outside the enumerators listed above.
    return "?";
}

namespace {
const char* positionName(BannerPosition p) { return p == BannerPosition::Top ? "top" : "bottom"; }

// A callback of the game must not take the mediation down with it.
template <class F>
void callBack(const char* what, F&& fn) {
    runGuarded("ads", what, std::forward<F>(fn));
}
}  // namespace

// --- recording --------------------------------------------------------------------------

AdRequest& RecordingAds::record(std::string op, AdNetwork n) {
    AdRequest r;
    r.op = std::move(op);
    r.network = n;
    r.frame = engine_ ? engine_->frameCount() : 0;
    requests_.push_back(std::move(r));
    // Counting what keepLatest removed lets a request keep its number for good, though its index
    // shifts. Callers fill in outcome or detail right away, before another record can trim the
    // log.
    const std::size_t before = requests_.size();
    keepLatest(requests_, limit_);
    trimmed_ += before - requests_.size();
    return requests_.back();
}

AdRequest* RecordingAds::requestNumbered(std::size_t n) {
    // With 3 trimmed and 10 kept, request 5 is at index 2, while 2 and 13 give null. The first
    // test also keeps the unsigned subtraction from wrapping.
    return n >= trimmed_ && n - trimmed_ < requests_.size() ? &requests_[n - trimmed_] : nullptr;
}

void RecordingAds::initialize() {
    record("initialize");
    ++initCount_;
}

bool RecordingAds::hasConsentRecord() {
    record("hasConsentRecord").outcome = consent_ ? "true" : "false";
    return consent_;
}

void RecordingAds::grantConsent() {
    record("grantConsent");
    consent_ = true;
}

bool RecordingAds::isInterstitialAvailable() {
    record("isInterstitialAvailable").outcome = interstitialAvailable ? "true" : "false";
    return interstitialAvailable;
}

void RecordingAds::showInterstitial(AdNetwork network, AdClosed onClose) {
    // interstitialAvailable is not consulted here: it only answers isInterstitialAvailable, and an
    // ad opens either way.
    record("interstitial", network).outcome = "open";
    // This is the number of the request just recorded, so record must come first. With 3 trimmed
    // and 10 kept it is 12.
    open_.push_back(Open{trimmed_ + requests_.size() - 1, network, false, std::move(onClose), {}});
    changed();
}

void RecordingAds::showRewardedVideo(AdNetwork network, AdCompleted onComplete) {
    record("rewarded", network).outcome = "pending";
    // Interstitials and rewarded videos share one queue, so a video asked for while another ad is
    // open waits behind it.
    open_.push_back(Open{trimmed_ + requests_.size() - 1, network, true, {}, std::move(onComplete)});
    changed();
}

bool RecordingAds::isBannerOnScreen() {
    record("isBannerOnScreen").outcome = banner_ ? "true" : "false";
    return banner_;
}

void RecordingAds::showBanner(BannerKind, BannerPosition where) {
    record("showBanner").detail = std::string("smart-banner ") + positionName(where);
    // The banner state is set before changed(), because PlaceholderAds reads it there to place and
    // show the strip.
    banner_ = true;
    bannerWhere_ = where;
    changed();
}

void RecordingAds::hideBanner() {
    record("hideBanner");
    banner_ = false;
    changed();
}

RecordingAds::OnScreen RecordingAds::onScreen() const {
    if (open_.empty()) return OnScreen::Nothing;
    return open_.front().rewarded ? OnScreen::Rewarded : OnScreen::Interstitial;
}

// Returns an empty string on success, otherwise the reason nothing was closed; the queue is then
// untouched.
std::string RecordingAds::closeInterstitial() {
    if (open_.empty()) return "no ad is on screen";
    if (open_.front().rewarded) return "the ad on screen is a rewarded video (end it with finish or skip)";
    // The ad is moved out and popped before its callback runs, so a callback that shows another ad
    // finds the queue already advanced and cannot destroy the function being called.
    Open o = std::move(open_.front());
    open_.pop_front();
    // The request may have been trimmed from the log while its ad was open; the ad still closes
    // and the callback still runs.
    if (AdRequest* r = requestNumbered(o.request)) r->outcome = "closed";
    changed();
    if (o.onClose) callBack("interstitial close callback", o.onClose);
    return "";
}

// Follows the same order and return rule as closeInterstitial, but passes on whether the video was
// watched to its end.
std::string RecordingAds::endRewarded(bool finished) {
    if (open_.empty()) return "no ad is on screen";
    if (!open_.front().rewarded) return "the ad on screen is an interstitial (end it with close)";
    Open o = std::move(open_.front());
    open_.pop_front();
    if (AdRequest* r = requestNumbered(o.request)) r->outcome = finished ? "finished" : "skipped";
    // The screen (and a paused game) is released before the game hears the result.
    changed();
    if (o.onComplete) callBack("rewarded video callback", [&] { o.onComplete(finished); });
    return "";
}

// --- disabled ---------------------------------------------------------------------------

void DisabledAds::initialize() { record("initialize").outcome = "off"; }
bool DisabledAds::hasConsentRecord() {
    record("hasConsentRecord").outcome = "off";
    return false;
}
void DisabledAds::grantConsent() { record("grantConsent").outcome = "off"; }
bool DisabledAds::isInterstitialAvailable() {
    record("isInterstitialAvailable").outcome = "off";
    return false;
}
void DisabledAds::showInterstitial(AdNetwork network, AdClosed) { record("interstitial", network).outcome = "off"; }
void DisabledAds::showRewardedVideo(AdNetwork network, AdCompleted) { record("rewarded", network).outcome = "off"; }
bool DisabledAds::isBannerOnScreen() {
    record("isBannerOnScreen").outcome = "off";
    return false;
}
void DisabledAds::showBanner(BannerKind, BannerPosition where) {
    // This reference stays usable for both fields because nothing else is recorded in between.
    AdRequest& r = record("showBanner");
    r.detail = std::string("smart-banner ") + positionName(where);
    r.outcome = "off";
}
void DisabledAds::hideBanner() { record("hideBanner").outcome = "off"; }

std::unique_ptr<AdsMediation> makeAdsMediation(SceneHost& e, const std::string& mode, bool interactive) {
    // The order of the tests decides: "none" wins even in an interactive run, and an interactive
    // run gets the pausing placeholder even when the mode is "test".
    if (mode == "none") return std::make_unique<DisabledAds>(&e);
    if (interactive) {
        AdPacing pacing;
        // A failed load leaves pacing at its defaults and is only logged, so a missing or
        // malformed file does not stop the game from starting.
        const std::string why = AdPacing::load(e.content().dir() + "/ads.json", pacing);
        if (!why.empty()) log("ads: " + why + "; interstitials are not paced");
        return std::make_unique<PlaceholderAds>(e, /*pauseGame=*/true, pacing);
    }
    // The placeholder is drawn here too, but the game keeps running under it.
    if (mode == "test") return std::make_unique<PlaceholderAds>(e, /*pauseGame=*/false);
    return std::make_unique<RecordingAds>(&e);
}

}  // namespace qb
