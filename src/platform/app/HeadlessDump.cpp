// The dump: a table of top-level sections, each a function of the engine. The engine's own
// sections come first, services add theirs (ads, links) before "objects", which stays last.
#include <cmath>
#include <fstream>

#include "quibbet/Animator.h"
#include "platform/app/Headless.h"
#include "platform/core/Files.h"
#include "quibbet/AudioSource.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/PointLight.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace qb {

using ojson = nlohmann::ordered_json;

namespace {

// Rounded so dumps compare across runs and machines.
double r4(double v) {
    // Keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346 and comes back as 1.2346.
    double r = std::round(v * 10000.0) / 10000.0;
    // A tiny negative such as -0.00001 rounds to -0.0, which equals 0.0 but would print with its
    // sign; this turns it into plain zero so two dumps don't differ by it.
    return r == 0.0 ? 0.0 : r;
}
ojson vec(glm::vec3 v) { return ojson::array({r4(v.x), r4(v.y), r4(v.z)}); }

// The first keys are written for every object; the later ones appear only if the object has the
// component they come from, so a missing key means a missing component and not a zero value.
ojson dumpObject(GameObject& o) {
    ojson j;
    j["active"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["tag"] = o.tag();
    j["layer"] = o.layer();
    ojson comps = ojson::array();
    for (auto& c : o.components()) comps.push_back(c->typeName());
    j["components"] = comps;
    j["localPosition"] = vec(o.transform().localPosition());
    j["eulerAngles"] = vec(o.transform().eulerAngles());
    j["localEulerAngles"] = vec(o.transform().localEulerAngles());
    // Only the blend shape at index 0 is dumped.
    if (auto* s = o.getComponent<SkinnedMeshRenderer>()) j["blendWeight"] = r4(s->getBlendShapeWeight(0));
    if (auto* b = o.getComponent<BoxCollider>()) j["colliderEnabled"] = b->enabled();
    if (auto* m = o.getComponent<MeshRenderer>()) {
        ojson mats = ojson::array();
        // An empty material slot is written as null, so the names after it keep their slot
        // positions.
        for (auto& mat : m->materials) mats.push_back(mat ? ojson(mat->name) : ojson());
        j["materials"] = mats;
        j["rendererEnabled"] = m->enabled();
    }
    if (auto* t = o.getComponent<Text>()) j["text"] = t->text;
    if (auto* i = o.getComponent<Image>()) {
        j["fillAmount"] = r4(i->fillAmount);
        j["tint"] = ojson::array({r4(i->color.get().r), r4(i->color.get().g), r4(i->color.get().b)});
        j["opacity"] = r4(i->color.get().a);
        j["picture"] = i->picture.get().name();
    }
    if (auto* ol = o.getComponent<Outline>()) j["outline"] = ol->enabled();
    if (auto* a = o.getComponent<AudioSource>()) {
        j["sound"] = ojson{{"enabled", a->enabled()}, {"playing", a->isPlaying()}, {"starts", a->startCount()}};
        // Once it has played: what the last start sounded like, after the per-play variation
        // and the player's sound set (a pop voiced in another set is named "CLIP@SET").
        if (const auto& last = a->lastPlayed(); last.clip) {
            j["sound"]["pitch"] = r4(last.pitch);
            j["sound"]["volume"] = r4(last.volume);
            j["sound"]["clip"] = last.clip->name;
        }
    }
    if (auto* an = o.getComponent<Animator>()) j["animation"] = ojson{{"enabled", an->enabled()}, {"time", r4(an->playTime())}};
    if (auto* pl = o.getComponent<PointLight>()) j["light"] = ojson{{"on", pl->isActiveAndEnabled()}};
    return j;
}

// Writes the parent before its children, so the entries read in hierarchy order. The path is the
// key: if two objects share one, the later state replaces the earlier in the same entry.
void dumpTree(GameObject& o, ojson& out) {
    out[pathOf(o)] = dumpObject(o);
    for (auto& k : o.children()) dumpTree(*k, out);
}

ojson settingsSection(Engine& e) {
    // Starts as an object so that no settings at all dump as {} and not as null; the array
    // sections do the same with [].
    ojson settings = ojson::object();
    for (auto& v : e.settings().all()) settings[v.key] = v.isString ? ojson(v.stringValue) : ojson(v.intValue);
    return settings;
}

ojson hapticRequest(const HapticRequest& r) {
    ojson h;
    // Each kind writes just the fields that belong to it, so a reader should look at "kind" before
    // expecting any other key.
    switch (r.kind) {
        case HapticRequest::Kind::Preset:
            h["kind"] = "preset";
            h["preset"] = hapticPresetName(r.preset);
            h["fallback"] = r.fallbackToVibrate;
            break;
        case HapticRequest::Kind::Transient:
            h["kind"] = "transient";
            h["intensity"] = r4(r.intensity);
            h["sharpness"] = r4(r.sharpness);
            break;
        case HapticRequest::Kind::Continuous:
            h["kind"] = "continuous";
            h["intensity"] = r4(r.intensity);
            h["sharpness"] = r4(r.sharpness);
            h["duration"] = r4(r.duration);
            h["fullIntensity"] = r.fullIntensity;
            break;
        case HapticRequest::Kind::Stop: h["kind"] = "stop"; break;
    }
    return h;
}

ojson hapticsSection(Engine& e) {
    ojson hap = ojson::array();
    // Without a recording haptics backend the pointer is null and the section is an empty array.
    if (auto* rec = e.recordingHaptics())
        for (auto& r : rec->requests()) hap.push_back(hapticRequest(r));
    return hap;
}

ojson loadsSection(Engine& e) {
    ojson loads = ojson::array();
    for (auto& l : e.loadRecords()) {
        ojson j{{"how", l.how}, {"scene", l.scene}, {"buildIndex", l.buildIndex}, {"requestedFrame", l.requestedFrame}};
        // A negative activeFrame means there is no such frame and is written as null, so the key
        // is present for each load; "error" appears only when there is one.
        j["activeFrame"] = l.activeFrame >= 0 ? ojson(l.activeFrame) : ojson();
        if (!l.error.empty()) j["error"] = l.error;
        loads.push_back(j);
    }
    return loads;
}

ojson objectsSection(Engine& e) {
    ojson objs = ojson::object();
    // There may be no active scene, but the persistent one is always walked. It comes second, so
    // its objects follow the scene's own.
    if (e.activeScene())
        for (auto& r : e.activeScene()->roots()) dumpTree(*r, objs);
    for (auto& r : e.persistentScene().roots()) dumpTree(*r, objs);
    return objs;
}

std::vector<DumpSection>& table() {
    // "objects" has to stay the last row, because addDumpSection places new sections by position,
    // just before the end.
    static std::vector<DumpSection> t{
        {"scene", [](Engine& e) { return ojson(e.activeSceneName()); }},
        {"frame", [](Engine& e) { return ojson(e.frameCount()); }},
        {"time", [](Engine& e) { return ojson(r4(e.time())); }},
        {"settings", settingsSection},
        {"log", [](Engine& e) { return ojson(e.log().lines()); }},
        {"haptics", hapticsSection},
        {"loads", loadsSection},
        {"objects", objectsSection},
    };
    return t;
}

}  // namespace

void addDumpSection(const std::string& name, DumpSectionFn fn) {
    auto& t = table();
    for (auto& s : t)
        if (s.name == name) {
            s.write = std::move(fn);
            return;
        }
    // Inserts before the last row: adding "ads" to the built-in table gives loads, ads, objects.
    // end() - 1 is valid because the table starts filled and nothing here removes rows.
    t.insert(t.end() - 1, DumpSection{name, std::move(fn)});
}

const std::vector<DumpSection>& dumpSections() { return table(); }

ojson dumpState(Engine& e) {
    ojson d;
    // Sections run in table order and ordered_json keeps insertion order, so the table decides the
    // layout of the file. Each section is computed anew for every dump.
    for (const DumpSection& s : table()) d[s.name] = s.write(e);
    return d;
}

bool writeDump(Engine& e, const std::string& file, std::string& error) {
    // The whole text is built before the file is written, indented by two and ended with a
    // newline. writeWholeFile answers with a reason, empty for success, which is turned here into
    // the bool and error that callers expect.
    if (const std::string why = writeWholeFile(file, dumpState(e).dump(2) + '\n'); !why.empty()) {
        error = "cannot write dump file \"" + file + "\": " + why;
        return false;
    }
    return true;
}

}  // namespace qb
