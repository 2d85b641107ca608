#include "quibbet/Ads.h"

#include "platform/core/Bounded.h"

#include <exception>

#include "platform/app/Engine.h"
#include "platform/app/Headless.h"
#include "platform/content/Content.h"

namespace qb {

const char* adNetworkName(AdNetwork n) {
    switch (n) {
        case AdNetwork::Any: return "any";
        case AdNetwork::AdMob: return "AdMob";
        case AdNetwork::Chartboost: return "Chartboost";
        case AdNetwork::Orvale: return "Orvale";
    }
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
    const std::size_t before = requests_.size();
    keepLatest(requests_, limit_);
    trimmed_ += before - requests_.size();
    return requests_.back();
}

AdRequest* RecordingAds::requestNumbered(std::size_t n) {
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
    record("interstitial", network).outcome = "open";
    open_.push_back(Open{trimmed_ + requests_.size() - 1, network, false, std::move(onClose), {}});
    changed();
}

void RecordingAds::showRewardedVideo(AdNetwork network, AdCompleted onComplete) {
    record("rewarded", network).outcome = "pending";
    open_.push_back(Open{trimmed_ + requests_.size() - 1, network, true, {}, std::move(onComplete)});
    changed();
}

bool RecordingAds::isBannerOnScreen() {
    record("isBannerOnScreen").outcome = banner_ ? "true" : "false";
    return banner_;
}

void RecordingAds::showBanner(BannerKind, BannerPosition where) {
    record("showBanner").detail = std::string("smart-banner ") + positionName(where);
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

AdNetwork RecordingAds::onScreenNetwork() const {
    return open_.empty() ? AdNetwork::Any : open_.front().network;
}

std::string RecordingAds::closeInterstitial() {
    if (open_.empty()) return "no ad is on screen";
    if (open_.front().rewarded) return "the ad on screen is a rewarded video (end it with finish or skip)";
    Open o = std::move(open_.front());
    open_.pop_front();
    if (AdRequest* r = requestNumbered(o.request)) r->outcome = "closed";
    changed();
    if (o.onClose) callBack("interstitial close callback", o.onClose);
    return "";
}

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
    AdRequest& r = record("showBanner");
    r.detail = std::string("smart-banner ") + positionName(where);
    r.outcome = "off";
}
void DisabledAds::hideBanner() { record("hideBanner").outcome = "off"; }

std::unique_ptr<AdsMediation> makeAdsMediation(Engine& e, const std::string& mode, bool interactive) {
    if (mode == "none") return std::make_unique<DisabledAds>(&e);
    if (interactive) {
        AdPacing pacing;
        const std::string why = AdPacing::load(e.content().dir() + "/ads.json", pacing);
        if (!why.empty()) log("ads: " + why + "; interstitials are not paced");
        return std::make_unique<PlaceholderAds>(e, /*pauseGame=*/true, pacing);
    }
    if (mode == "test") return std::make_unique<PlaceholderAds>(e, /*pauseGame=*/false);
    return std::make_unique<RecordingAds>(&e);
}

}  // namespace qb

// --- scripted play: `ad close|finish|skip` and the "ads" dump section -------------------

namespace {
const bool kAdsScript = [] {
    qb::addScriptCommand({"ad", {"ad close", "ad finish", "ad skip"},
                          "close the interstitial on screen; end the rewarded video watched to the end (its "
                          "callback gets true) or skipped (false)",
                          1, 1, [](qb::ScriptRunner& run, const qb::ScriptLine& line) -> std::string {
        const std::string& what = line.args[0];
        qb::RecordingAds* ads = run.engine().recordingAds();
        if (!ads) return "ad: this run's ads cannot be driven by a script";
        std::string why;
        if (what == "close") why = ads->closeInterstitial();
        else if (what == "finish") why = ads->endRewarded(true);
        else if (what == "skip") why = ads->endRewarded(false);
        else return "ad: expected close, finish or skip, not \"" + what + "\"";
        return why.empty() ? "" : "ad " + what + ": " + why;
    }});
    qb::addDumpSection("ads", [](qb::Engine& e) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        if (auto* rec = e.recordingAds())
            for (const qb::AdRequest& r : rec->requests()) {
                nlohmann::ordered_json j{{"op", r.op}};
                if (r.op == "interstitial" || r.op == "rewarded") j["network"] = qb::adNetworkName(r.network);
                if (!r.detail.empty()) j["detail"] = r.detail;
                if (!r.outcome.empty()) j["outcome"] = r.outcome;
                j["frame"] = r.frame;
                out.push_back(j);
            }
        return out;
    });
    return true;
}();
}  // namespace
