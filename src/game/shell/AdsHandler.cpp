#include "shell/AdsHandler.h"

#include "quibbet/Game.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"

// Each engine has its own bare handler, surviving handler and stopwatch.
qb::EngineLocal<AdsHandler> AdsHandler::instance;
qb::EngineLocal<float> AdsHandler::timeStore;
qb::EngineLocal<qb::Ref<AdsHandler>> AdsHandler::survivor;

namespace {
qb::AdsMediation& mediation() { return qb::engine().ads(); }
}  // namespace

AdsHandler& AdsHandler::Instance() {
    return instance.get();  // a bare service object, one per engine
}

void AdsHandler::Awake() {
    // Every menu visit builds another handler from the scene content. Only the first one
    // survives and keeps the stopwatch; a later one does the mediation steps and removes
    // itself, or the stopwatch would run once more per visit.
    AdsHandler* kept = survivor->get();
    duplicate_ = kept && kept != this;
    if (!duplicate_) {
        qb::engine().dontDestroyOnLoad(gameObject());
        survivor = ref<AdsHandler>();
    }
    qb::AdsMediation& ads = mediation();
    if (!ads.hasConsentRecord()) ads.grantConsent();
    ads.initialize();
    ShowBanner();
    if (duplicate_) qb::engine().destroy(gameObject());
}

void AdsHandler::Update() {
    if (duplicate_) return;  // removed at the end of its first frame
    timeStore += qb::engine().deltaTime();
}

void AdsHandler::OnDestroy() {
    if (survivor->get() == this) survivor = nullptr;
}

void AdsHandler::ShowIntestitial() {
    timeStore = 0.0f;
    mediation().showInterstitial(qb::AdNetwork::Any, {});
}

void AdsHandler::ShowIntestitialAterTime(float) {
    if (timeStore > 60.0f) ShowIntestitial();
}

void AdsHandler::ShowShuffleOrvaleAdmob() {
    if (timeStore <= 10.0f) return;
    timeStore = 0.0f;
    qb::SettingsStore& s = qb::engine().settings();
    // Modular: at the top of the range the count wraps to an even number, so the alternation
    // goes on instead of overflowing.
    s.setInt("AdsCount", static_cast<int>(static_cast<unsigned>(s.getInt("AdsCount", 0)) + 1u));
    if (s.getInt("AdsCount", 0) % 2 != 0) {
        qb::log("Admob ad");
        mediation().showInterstitial(qb::AdNetwork::AdMob, {});
    } else {
        qb::log("Orvale ad");
        mediation().showInterstitial(qb::AdNetwork::Orvale, {});
    }
}

void AdsHandler::ShowIntestitialADmob() { mediation().showInterstitial(qb::AdNetwork::AdMob, {}); }
void AdsHandler::ShowIntestitialOrvale() { mediation().showInterstitial(qb::AdNetwork::Orvale, {}); }

void AdsHandler::ShowChartboost() {
    if (mediation().isInterstitialAvailable()) mediation().showInterstitial(qb::AdNetwork::Chartboost, {});
}

void AdsHandler::ShowRewardedVideo() { mediation().showRewardedVideo(qb::AdNetwork::Any, &AdsHandler::CloseMethod); }
void AdsHandler::ShowRewardedVideoAdmob() {
    mediation().showRewardedVideo(qb::AdNetwork::AdMob, &AdsHandler::CloseMethod);
}

void AdsHandler::ShowBanner() {
    if (!isBannerShow) return;
    qb::AdsMediation& ads = mediation();
    if (ads.isBannerOnScreen()) return;
    ads.showBanner(qb::BannerKind::SmartBanner, isBannerOnTop ? qb::BannerPosition::Top : qb::BannerPosition::Bottom);
}

void AdsHandler::RemoveBanner() { mediation().hideBanner(); }

void AdsHandler::CloseMethod(bool) {}

QB_REGISTER(AdsHandler) {
    t.field("isBannerOnTop", &AdsHandler::isBannerOnTop).field("isBannerShow", &AdsHandler::isBannerShow);
    t.op("ShowIntestitial", &AdsHandler::ShowIntestitial)
        .op("ShowIntestitialAterTime", &AdsHandler::ShowIntestitialAterTime)
        .op("ShowShuffleOrvaleAdmob", &AdsHandler::ShowShuffleOrvaleAdmob)
        .op("ShowIntestitialADmob", &AdsHandler::ShowIntestitialADmob)
        .op("ShowIntestitialOrvale", &AdsHandler::ShowIntestitialOrvale)
        .op("ShowChartboost", &AdsHandler::ShowChartboost)
        .op("ShowRewardedVideo", &AdsHandler::ShowRewardedVideo)
        .op("ShowRewardedVideoAdmob", &AdsHandler::ShowRewardedVideoAdmob)
        .op("ShowBanner", &AdsHandler::ShowBanner)
        .op("RemoveBanner", &AdsHandler::RemoveBanner);
    t.contract([](AdsHandler& h, qb::Contract& k) {
        k.require(h.gameObject().parent() == nullptr, "(object)",
                  "the handler must sit on a root object, or it cannot survive scene loads");
    });
}
