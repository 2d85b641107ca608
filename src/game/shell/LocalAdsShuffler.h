// The cross-promotion tile: each scene start shows the next picture of a rotation kept in
// the stored "AdsNumber"; a tap opens the link of the picture shown.
#pragma once
#include <string>
#include <vector>

#include "quibbet/Component.h"
#include "quibbet/GameObject.h"
#include "quibbet/Routine.h"
#include "quibbet/Ui.h"

class LocalAdsShuffler : public qb::Component {
public:
    std::vector<qb::Picture> AdsImages;  // in rotation order
    std::vector<std::string> linksAndroid;
    std::vector<std::string> linkIOS;  // filled from the content, never read
    /// Optional: a note shown for a few seconds after a tap, saying the link opened or why not.
    qb::ObjectRef linkNote;
    qb::Ref<qb::Text> linkNoteText;
    static constexpr float kNoteSeconds = 3.0f;

    void Awake() override;
    void Start() override;

    void ClickADs();

    int shownIndex() const { return numberAD; }

private:
    void LoadAD();
    qb::Routine hideNote();

    int numberAD = 0;
    int count = 0;
};
