/*
 * Shows one picture of a rotating list and opens the link at the same index when tapped. Start
 * advances the stored index through LoadAD and keeps the result in numberAD, which ClickADs later
 * uses, so link and picture stay paired. An optional note then reports the outcome and hides
 * itself through a coroutine.
 */
#include "shell/LocalAdsShuffler.h"

#include "quibbet/Game.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"
#include "quibbet/Links.h"
#include "quibbet/Ui.h"

namespace {
// One key for every tile with this component, so two tiles starting together each move the same
// rotation on.
constexpr const char* kKey = "AdsNumber";

// Out-of-range indexes (an emptied list, a negative stored value) abandon the step with a
// log line rather than reading past the list.
template <class T>
const T& entry(const std::vector<T>& list, int i, const char* field) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw qb::EmptyReference(std::string(field) + "[" + std::to_string(i) + "]");
    return list[static_cast<std::size_t>(i)];
}
}  // namespace

void LocalAdsShuffler::Awake() {
    // Start loads a picture only when count is 1, so this has to run before it; count begins at 0.
    if (count == 0) count = 1;
}

void LocalAdsShuffler::Start() {
    if (count == 1) LoadAD();
}

void LocalAdsShuffler::LoadAD() {
    qb::SettingsStore& s = qb::engine().settings();
    // With three pictures, a stored 0 leads to 1, 1 to 2 and 2 back to 0. With nothing stored n is
    // 0, so the first picture shown is index 1 when the list has at least two.
    const int n = s.getInt(kKey, 0);
    // Any value that is not a picture's index before the last (a stored value edited by hand,
    // a list shortened since) starts the rotation again at the first picture.
    const int next = n >= -1 && n < static_cast<int>(AdsImages.size()) - 1 ? n + 1 : 0;
    s.setInt(kKey, next);
    numberAD = s.getInt(kKey, 0);
    qb::Image* image = gameObject().getComponent<qb::Image>();
    if (!image) throw qb::EmptyReference("UI image of '" + gameObject().name() + "'");
    // With an empty list next is 0, and entry throws here instead of reading past the end.
    image->picture = entry(AdsImages, numberAD, "AdsImages");
}

void LocalAdsShuffler::ClickADs() {
    // Throws before any note is touched if this picture has no link.
    const bool opened = qb::engine().links().open(entry(linksAndroid, numberAD, "linksAndroid"));
    qb::GameObject* note = linkNote.get();
    if (!note) return;
    // A reason is available only when the engine has recording links; otherwise the note just says
    // the link could not be opened.
    std::string why;
    if (!opened)
        if (qb::RecordingLinks* rec = qb::engine().recordingLinks(); rec && !rec->records().empty())
            why = rec->records().back().reason;
    if (qb::Text* t = linkNoteText.get())
        t->text = opened ? std::string("Opened in your browser") : "Could not open the link" + (why.empty() ? "" : ": " + why);
    note->setActive(true);
    // Restarts the countdown on a repeated tap: with taps at 0 and 2 seconds the note hides at 5,
    // where the first countdown would have hidden it at 3.
    StopAllCoroutines();
    StartCoroutine(hideNote());
}

qb::Routine LocalAdsShuffler::hideNote() {
    co_await qb::WaitForSeconds(kNoteSeconds);
    // Resolved again after the wait, because the note may have gone in the meantime.
    if (qb::GameObject* note = linkNote.get()) note->setActive(false);
}

QB_REGISTER(LocalAdsShuffler) {
    t.field("AdsImages", &LocalAdsShuffler::AdsImages, qb::required("needs at least one picture"))
        .field("linksAndroid", &LocalAdsShuffler::linksAndroid)
        .field("linkIOS", &LocalAdsShuffler::linkIOS)
        .field("linkNote", &LocalAdsShuffler::linkNote)
        .field("linkNoteText", &LocalAdsShuffler::linkNoteText);
    t.op("ClickADs", &LocalAdsShuffler::ClickADs);
    t.contract([](LocalAdsShuffler& l, qb::Contract& k) {
        // Pictures and links share an index, so extra links are accepted but a missing one is not.
        k.require(l.linksAndroid.size() >= l.AdsImages.size(), k.name(l.linksAndroid), "needs a link for every picture");
        for (std::size_t i = 0; i < l.linksAndroid.size(); ++i) {
            std::string why;
            const bool ok = qb::isOpenableLink(l.linksAndroid[i], why);
            k.require(ok, k.name(l.linksAndroid, i), "\"" + l.linksAndroid[i] + "\": " + why);
        }
        k.require(l.gameObject().getComponent<qb::Image>() != nullptr, "(object)",
                  "sits on the tile's UI image, which it sets");
    });
}
