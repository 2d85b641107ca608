// The cross-promotion tile: each scene start shows the next picture of a rotation kept in
// the stored "AdsNumber"; a tap opens the link of the picture shown.
#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class LocalAdsShuffler : public qb::Component {
public:
    std::vector<qb::Picture> AdsImages;  // in rotation order
    std::vector<std::string> linksAndroid;
    std::vector<std::string> linkIOS;  // filled from the content, never read

    void Awake() override;
    void Start() override;

    void ClickADs();

    int shownIndex() const { return numberAD; }

private:
    void LoadAD();

    int numberAD = 0;
    int count = 0;
};
