// A video lock: a rewarded video watched to the end removes it for good (stored under
// `rewardUniqID`) and may take the player straight to a scene. Completed videos alternate
// between the Orvale network and AdMob through the stored "adsVal".
#pragma once
#include <string>

#include "quibbet/Component.h"
#include "quibbet/GameObject.h"

class RewardedVideoAdsSingle : public qb::Component {
public:
    /// A show result of the Orvale network.
    enum class ShowResult { Failed, Skipped, Finished };

    std::string rewardUniqID;
    bool IsNavigateToNextscene = false;
    std::string sceneName;
    /// Optional: the mark shown once unlocked, as a coin lock's `tickSign`.
    qb::ObjectRef tickSign;

    void Start() override;

    void ShowRewardeVideo();
    // Shaped like an ad-network listener; nothing calls them and they register nowhere.
    void OnOrvaleAdsReady(const std::string& placementId);
    void OnOrvaleAdsDidError(const std::string& message);
    void OnOrvaleAdsDidStart(const std::string& placementId);
    void OnOrvaleAdsDidFinish(ShowResult result);

private:
    void CompleteMethod(bool result);
    void unlocked();
};
