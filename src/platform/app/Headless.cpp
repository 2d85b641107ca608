#include "platform/app/Headless.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/audio/AudioSource.h"
#include "platform/content/Registry.h"
#include "platform/core/Files.h"
#include "platform/physics/Physics.h"
#include "platform/render/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Ui.h"

namespace qb {

using ojson = nlohmann::ordered_json;

namespace {

std::vector<std::pair<std::string, std::function<ojson(Engine&)>>>& sections() {
    static std::vector<std::pair<std::string, std::function<ojson(Engine&)>>> s;
    return s;
}

std::map<std::string, ScriptCommand>& commands() {
    static std::map<std::string, ScriptCommand> c;
    return c;
}

// Rounded so dumps compare across runs and machines.
double r4(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}
ojson vec(glm::vec3 v) { return ojson::array({r4(v.x), r4(v.y), r4(v.z)}); }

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
    if (auto* s = o.getComponent<SkinnedMeshRenderer>()) j["blendWeight"] = r4(s->getBlendShapeWeight(0));
    if (auto* b = o.getComponent<BoxCollider>()) j["colliderEnabled"] = b->enabled();
    if (auto* m = o.getComponent<MeshRenderer>()) {
        ojson mats = ojson::array();
        for (auto& mat : m->materials) mats.push_back(mat ? ojson(mat->name) : ojson());
        j["materials"] = mats;
        j["rendererEnabled"] = m->enabled();
    }
    if (auto* t = o.getComponent<Text>()) j["text"] = t->text;
    if (auto* i = o.getComponent<Image>()) {
        j["fillAmount"] = r4(i->fillAmount);
        j["tint"] = ojson::array({r4(i->color.r), r4(i->color.g), r4(i->color.b)});
        j["opacity"] = r4(i->color.a);
        j["picture"] = i->picture;
    }
    if (auto* ol = o.getComponent<Outline>()) j["outline"] = ol->enabled();
    if (auto* a = o.getComponent<AudioSource>()) {
        j["sound"] = ojson{{"enabled", a->enabled()}, {"playing", a->isPlaying()}, {"starts", a->startCount()}};
    }
    return j;
}

void dumpTree(GameObject& o, ojson& out) {
    out[pathOf(o)] = dumpObject(o);
    for (auto& k : o.children()) dumpTree(*k, out);
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream ss(line);
    std::string s;
    while (ss >> s) w.push_back(s);
    return w;
}

bool toInt(const std::string& s, long long& v) {
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && *end == '\0';
}
bool toFloat(const std::string& s, float& v) {
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == '\0' && std::isfinite(v);
}

}  // namespace

void addDumpSection(const std::string& name, std::function<ojson(Engine&)> fn) {
    for (auto& s : sections())
        if (s.first == name) { s.second = std::move(fn); return; }
    sections().emplace_back(name, std::move(fn));
}

void addScriptCommand(const std::string& name, ScriptCommand fn) { commands()[name] = std::move(fn); }

ojson dumpState(Engine& e) {
    ojson d;
    d["scene"] = e.activeSceneName();
    d["frame"] = e.frameCount();
    d["time"] = r4(e.time());
    ojson settings = ojson::object();
    for (auto& v : e.settings().all()) settings[v.key] = v.isString ? ojson(v.stringValue) : ojson(v.intValue);
    d["settings"] = settings;
    d["log"] = e.log().lines();
    ojson hap = ojson::array();
    if (auto* rec = e.recordingHaptics())
        for (auto& r : rec->requests()) {
            ojson h;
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
            hap.push_back(h);
        }
    d["haptics"] = hap;
    ojson loads = ojson::array();
    for (auto& l : e.loadRecords()) {
        ojson j{{"how", l.how}, {"scene", l.scene}, {"buildIndex", l.buildIndex}, {"requestedFrame", l.requestedFrame}};
        j["activeFrame"] = l.activeFrame >= 0 ? ojson(l.activeFrame) : ojson();
        if (!l.error.empty()) j["error"] = l.error;
        loads.push_back(j);
    }
    d["loads"] = loads;
    for (auto& [name, fn] : sections()) d[name] = fn(e);
    ojson objs = ojson::object();
    if (e.activeScene())
        for (auto& r : e.activeScene()->roots()) dumpTree(*r, objs);
    for (auto& r : e.persistentScene().roots()) dumpTree(*r, objs);
    d["objects"] = objs;
    return d;
}

bool writeDump(Engine& e, const std::string& file, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write dump file \"" + file + "\"";
        return false;
    }
    out << dumpState(e).dump(2) << '\n';
    if (!out) {
        error = "writing dump file \"" + file + "\" failed";
        return false;
    }
    return true;
}

// --- script -------------------------------------------------------------------------------

void ScriptRunner::frames(int n) {
    for (int i = 0; i < n; ++i) {
        e_.step(kStep);
        if (afterFrame) afterFrame();
    }
}

bool ScriptRunner::screenPointOf(const std::string& path, glm::vec2& out, std::string& error) {
    GameObject* o = e_.findPath(path);
    if (!o) {
        error = "no object at \"" + path + "\"";
        return false;
    }
    Camera* cam = Camera::main();
    if (!cam) {
        error = "the scene has no active main camera";
        return false;
    }
    const BoxCollider* b = o->getComponent<BoxCollider>();
    const glm::vec3 world = b ? b->worldCenter() : o->transform().position();
    const glm::vec3 s = cam->worldToScreenPoint(world, e_.screenSize());
    if (s.z <= 0) {
        error = "\"" + path + "\" is behind the main camera";
        return false;
    }
    out = glm::vec2(s.x, s.y);
    return true;
}

bool ScriptRunner::runFile(const std::string& path, std::string& error) {
    std::string text;
    return readTextFile(path, text, error) && runText(text, path, error);
}

bool ScriptRunner::runText(const std::string& text, const std::string& name, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const std::string why = runLine(line);
        if (!why.empty()) {
            error = name + ":" + std::to_string(n) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string ScriptRunner::runLine(const std::string& rawLine) {
    std::string line = rawLine;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const auto w = words(line);
    if (w.empty()) return "";
    const std::string& cmd = w[0];
    const std::size_t argc = w.size() - 1;
    auto needArgs = [&](std::size_t lo, std::size_t hi, const char* usage) -> std::string {
        if (argc < lo || argc > hi) return std::string("usage: ") + usage;
        return "";
    };
    InputSystem& in = e_.inputSystem();
    std::string err;

    if (cmd == "frames") {
        if (!(err = needArgs(1, 1, "frames N")).empty()) return err;
        long long n;
        if (!toInt(w[1], n) || n < 0 || n > 10000000) return "frames: expected a whole number of frames, not \"" + w[1] + "\"";
        frames(static_cast<int>(n));
        return "";
    }
    if (cmd == "seconds") {
        if (!(err = needArgs(1, 1, "seconds S")).empty()) return err;
        float s;
        if (!toFloat(w[1], s) || s < 0 || s > 1e6f) return "seconds: expected a number of seconds, not \"" + w[1] + "\"";
        const double until = e_.time() + s - 1e-6;
        while (e_.time() < until) frames(1);
        return "";
    }
    if (cmd == "pointer") {
        if (argc < 1) return "usage: pointer down X Y | pointer move X Y | pointer up";
        const std::string& what = w[1];
        if (what == "up") {
            if (argc != 1) return "usage: pointer up";
            in.mouseButton(false);
            return "";
        }
        if (what != "down" && what != "move") return "pointer: expected down, move or up, not \"" + what + "\"";
        float x, y;
        if (argc != 3 || !toFloat(w[2], x) || !toFloat(w[3], y)) return "usage: pointer " + what + " X Y (pixels)";
        in.mouseMove({x, y});
        if (what == "down") in.mouseButton(true);
        return "";
    }
    if (cmd == "touch") {
        if (argc < 2) return "usage: touch begin|move ID X Y, touch end|cancel ID";
        const std::string& what = w[1];
        long long id;
        if (!toInt(w[2], id) || id < 0 || id > 1000000) return "touch: expected a finger id (a whole number), not \"" + w[2] + "\"";
        const int fid = static_cast<int>(id);
        if (what == "begin" || what == "move") {
            float x, y;
            if (argc != 4 || !toFloat(w[3], x) || !toFloat(w[4], y)) return "usage: touch " + what + " ID X Y (pixels)";
            if (what == "begin") {
                if (in.touchKnown(fid)) return "touch begin: finger " + w[2] + " is already down";
                in.touchBegin(fid, {x, y});
            } else {
                if (!in.touchKnown(fid)) return "touch move: finger " + w[2] + " is not down";
                in.touchMove(fid, {x, y});
            }
            return "";
        }
        if (what == "end" || what == "cancel") {
            if (argc != 2) return "usage: touch " + what + " ID";
            if (!in.touchKnown(fid)) return "touch " + what + ": finger " + w[2] + " is not down";
            if (what == "end") in.touchEnd(fid);
            else in.touchCancel(fid);
            return "";
        }
        return "touch: expected begin, move, end or cancel, not \"" + what + "\"";
    }
    if (cmd == "tap" || cmd == "hold") {
        if (cmd == "tap" && !(err = needArgs(1, 1, "tap PATH")).empty()) return err;
        long long n = 1;
        if (cmd == "hold") {
            if (!(err = needArgs(2, 2, "hold PATH N")).empty()) return err;
            if (!toInt(w[2], n) || n < 1 || n > 1000000) return "hold: expected a number of frames, not \"" + w[2] + "\"";
        }
        glm::vec2 p;
        if (!screenPointOf(w[1], p, err)) return cmd + ": " + err;
        in.mouseMove(p);
        in.mouseButton(true);
        frames(static_cast<int>(n));
        in.mouseButton(false);
        frames(1);
        return "";
    }
    if (cmd == "touchtap") {
        if (!(err = needArgs(2, 2, "touchtap ID PATH")).empty()) return err;
        long long id;
        if (!toInt(w[1], id) || id < 0) return "touchtap: expected a finger id, not \"" + w[1] + "\"";
        if (in.touchKnown(static_cast<int>(id))) return "touchtap: finger " + w[1] + " is already down";
        glm::vec2 p;
        if (!screenPointOf(w[2], p, err)) return "touchtap: " + err;
        in.touchBegin(static_cast<int>(id), p);
        frames(1);
        in.touchEnd(static_cast<int>(id));
        frames(1);
        return "";
    }
    if (cmd == "click") {
        if (!(err = needArgs(1, 1, "click PATH")).empty()) return err;
        GameObject* o = e_.findPath(w[1]);
        if (!o) return "click: no object at \"" + w[1] + "\"";
        Button* b = o->getComponent<Button>();
        if (!b) return "click: \"" + w[1] + "\" is not a button";
        if (!b->isActiveAndEnabled()) return "click: the button \"" + w[1] + "\" is not active";
        // A real press and release at the button's centre, so whatever lies on top gets it.
        const glm::vec2 p = Ui::screenRect(*o, e_.screenSize()).center();
        in.mouseMove(p);
        in.mouseButton(true);
        frames(1);
        in.mouseButton(false);
        frames(1);
        return "";
    }
    if (cmd == "call") {
        if (!(err = needArgs(3, 4, "call PATH COMPONENT OPERATION [ARG]")).empty()) return err;
        GameObject* o = e_.findPath(w[1]);
        if (!o) return "call: no object at \"" + w[1] + "\"";
        Component* c = o->getComponentByType(w[2]);
        if (!c) return "call: \"" + w[1] + "\" has no " + w[2];
        const OpArg arg = argc == 4 ? OpArg::parse(w[4]) : OpArg{};
        if (!Registry::instance().call(*c, w[3], arg)) return "call: " + w[2] + " has no public operation " + w[3];
        return "";
    }
    if (cmd == "set") {
        if (argc < 3) return "usage: set KEY int|string VALUE";
        const std::string& key = w[1];
        if (w[2] == "int") {
            long long v;
            if (argc != 3 || !toInt(w[3], v) || v < INT32_MIN || v > INT32_MAX)
                return "set: expected a 32-bit whole number, not \"" + w[3] + "\"";
            e_.settings().setInt(key, static_cast<std::int32_t>(v));
            return "";
        }
        if (w[2] == "string") {
            // The value is the rest of the line after the type word, spaces included.
            const std::size_t at = line.find(w[2], line.find(key) + key.size()) + w[2].size();
            std::string v = line.substr(at);
            v.erase(0, v.find_first_not_of(" \t"));
            v.erase(v.find_last_not_of(" \t\r") + 1);
            e_.settings().setString(key, v);
            return "";
        }
        return "set: expected int or string, not \"" + w[2] + "\"";
    }
    if (cmd == "dump") {
        if (!(err = needArgs(1, 1, "dump FILE")).empty()) return err;
        if (!writeDump(e_, w[1], err)) return "dump: " + err;
        return "";
    }
    if (auto it = commands().find(cmd); it != commands().end())
        return it->second(*this, std::vector<std::string>(w.begin() + 1, w.end()));
    return "unknown command \"" + cmd + "\"";
}

}  // namespace qb
