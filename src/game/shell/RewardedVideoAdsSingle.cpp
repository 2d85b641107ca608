/*
 * Removes a lock once a rewarded video has been completed and remembers that in stored settings.
 * ShowRewardeVideo picks the network from "adsVal" and passes a callback; on success
 * CompleteMethod stores the unlock, hides the lock, switches network and may load a scene. If the
 * lock is gone by then, the callback does the storing itself. At later scene starts, Start finds
 * the stored mark and hides the lock again.
 */
#include "shell/RewardedVideoAdsSingle.h"

#include "quibbet/Game.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"

namespace {
constexpr const char* kWatched = "Watched";

// A 0 becomes 1 and any other value becomes 0, so a stray number also returns to the first
// network.
void flipAdsVal(qb::SettingsStore& s) { s.setInt("adsVal", s.getInt("adsVal", 0) == 0 ? 1 : 0); }
}  // namespace

void RewardedVideoAdsSingle::Start() {
    if (qb::engine().settings().getString(rewardUniqID) == kWatched) unlocked();
}

// Changes only what is visible; callers store the unlock themselves.
void RewardedVideoAdsSingle::unlocked() {
    gameObject().setActive(false);
    if (qb::GameObject* tick = tickSign.get()) tick->setActive(true);
}

void RewardedVideoAdsSingle::ShowRewardeVideo() {
    const int adsVal = qb::engine().settings().getInt("adsVal", 0);
    const qb::Ref<RewardedVideoAdsSingle> self = ref<RewardedVideoAdsSingle>();
    // Copied along with the reference because the callback may run after the lock is destroyed,
    // when its own field can no longer be read.
    const std::string id = rewardUniqID;
    qb::engine().ads().showRewardedVideo(adsVal == 0 ? qb::AdNetwork::Orvale : qb::AdNetwork::AdMob,
                                         [self, id](bool result) {
        if (RewardedVideoAdsSingle* lock = self.get()) {
            qb::engine().guarded(*lock, "CompleteMethod", [&] { lock->CompleteMethod(result); });
        } else if (result) {
            // The lock's scene went while the video ran: the player still keeps the unlock
            // (the lock hides at its next scene start); there is no lock to hide or scene to leave.
            qb::SettingsStore& s = qb::engine().settings();
            s.setString(id, kWatched);
            flipAdsVal(s);
        }
    });
}

void RewardedVideoAdsSingle::CompleteMethod(bool result) {
    // An unfinished video leaves "adsVal" as it was, so the next try asks the same network.
    if (!result) return;
    qb::SettingsStore& s = qb::engine().settings();
    // The unlock and the network switch are both stored before the scene change, which may take
    // this lock away.
    s.setString(rewardUniqID, kWatched);
    unlocked();
    flipAdsVal(s);
    if (IsNavigateToNextscene) qb::engine().loadScene(sceneName);
}

void RewardedVideoAdsSingle::OnOrvaleAdsReady(const std::string&) {}
void RewardedVideoAdsSingle::OnOrvaleAdsDidError(const std::string&) {}
void RewardedVideoAdsSingle::OnOrvaleAdsDidStart(const std::string&) {}

void RewardedVideoAdsSingle::OnOrvaleAdsDidFinish(ShowResult result) {
    // Failed and Skipped leave the lock in place.
    if (result != ShowResult::Finished) return;
    qb::engine().settings().setString(rewardUniqID, kWatched);
    unlocked();
}

QB_REGISTER(RewardedVideoAdsSingle) {
    using R = RewardedVideoAdsSingle;
    t.field("rewardUniqID", &R::rewardUniqID, qb::required("needs the key its unlock is stored under"))
        .field("IsNavigateToNextscene", &R::IsNavigateToNextscene)
        .field("sceneName", &R::sceneName)
        .field("tickSign", &R::tickSign);
    t.op("ShowRewardeVideo", &R::ShowRewardeVideo)
        .op("OnOrvaleAdsReady", &R::OnOrvaleAdsReady)
        .op("OnOrvaleAdsDidError", &R::OnOrvaleAdsDidError)
        .op("OnOrvaleAdsDidStart", &R::OnOrvaleAdsDidStart)
        // The result by name ("Failed", "Skipped", "Finished") or number (0, 1, 2); others are ignored.
        .op("OnOrvaleAdsDidFinish", std::function<void(R&, const qb::OpArg&)>([](R& r, const qb::OpArg& a) {
                // The names stand in the order of ShowResult, because the matching position is
                // cast straight to it: "Finished" and 2 both give ShowResult::Finished.
                const char* names[] = {"Failed", "Skipped", "Finished"};
                for (int i = 0; i < 3; ++i)
                    if ((a.kind == qb::OpArg::Kind::String && a.s == names[i]) ||
                        (a.kind == qb::OpArg::Kind::Int && a.i == i))
                        return r.OnOrvaleAdsDidFinish(static_cast<R::ShowResult>(i));
            }));
    // The scene name is checked only when the lock navigates; otherwise it may stay empty.
    t.contract([](R& r, qb::Contract& k) {
        if (r.IsNavigateToNextscene)
            k.require(qb::engine().buildIndexOf(r.sceneName) >= 0, k.name(r.sceneName),
                      "\"" + r.sceneName + "\" is not a scene of the build list");
    });
}
