/*
 * Turns JSON values into colours, layer masks, objects and components, and words the errors for
 * values that don't fit. Each bind writes its output only once the whole value has been accepted;
 * a bad value is reported through the context with its path, and the output keeps what it held.
 * The resolve functions return null after reporting, so callers must check the result.
 */
#include "quibbet/FieldCodec.h"

#include <cstdlib>

#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"

namespace qb {

namespace {
// The index is the layer number. Slot 3 and slots 6 to 31 are null, so loops must test an entry
// before using it.
const char* kLayerNames[32] = {"Default", "TransparentFX", "Ignore Raycast", nullptr, "Water", "UI"};
}

int layerFromName(const std::string& name) {
    for (int i = 0; i < 32; ++i)
        if (kLayerNames[i] && name == kLayerNames[i]) return i;
    return -1;
}

std::string layerNames() {
    std::string out;
    for (const char* n : kLayerNames)
        if (n) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

std::string describeJsonType(const nlohmann::json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "a list";
    return "an object";
}

void FieldCodec<glm::vec4>::bind(glm::vec4& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // The digits are checked first because strtoul would otherwise stop quietly at a bad
        // character. Lengths 7 and 9 count the '#'.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            const unsigned long v = std::strtoul(s.c_str() + 1, nullptr, 16);
            // "#ff88cc" parses to 0xff88cc: red 255/255 = 1, green 136/255 = 0.53, blue 204/255 =
            // 0.8, with alpha set to 1.
            if (s.size() == 7) o = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
            else o = {((v >> 24) & 255) / 255.0f, ((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
            return;
        }
        return c.error(p, "expected a colour like \"#ff88cc\" or [r, g, b, a], found \"" + s + "\"");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return c.error(p, "expected a colour like \"#ff88cc\" or [r, g, b, a]");
    // Starting from ones gives a three-number list an alpha of 1.
    glm::vec4 v{1.0f};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return c.error(p + "/" + std::to_string(i), "expected a number");
        v[static_cast<int>(i)] = j[i].get<float>();
    }
    o = v;
}

void FieldCodec<LayerMask>::bind(LayerMask& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
    if (j.is_number_integer()) {
        // The cast wraps modulo 2^32, so -1 selects all 32 layers.
        o.value = static_cast<std::uint32_t>(j.get<long long>());
        return;
    }
    if (!j.is_array()) return c.error(p, "expected a layer mask: a number or a list of layer names");
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < j.size(); ++i) {
        int layer = -1;
        if (j[i].is_number_integer()) layer = j[i].get<int>();
        else if (j[i].is_string()) layer = layerFromName(j[i].get<std::string>());
        // An unknown name or a wrong element type leaves -1 and lands here too. The range check
        // also keeps the shift below 32 bits.
        if (layer < 0 || layer > 31)
            return c.error(p + "/" + std::to_string(i), "unknown layer " + j[i].dump() + " (layers: " + layerNames() + ", or 0-31)");
        // ["Default", 4, "UI"] gives 1 | 16 | 32 = 49; repeats change nothing, and an empty list
        // gives 0.
        v |= 1u << layer;
    }
    o.value = v;
}

std::string listNames(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Twelve names are written; a thirteenth becomes the ellipsis.
        if (i == 12) return out + ", ...";
        out += (i ? ", " : "") + names[i];
    }
    return out;
}

// Walks the path from the scene roots to the first segment that isn't found and lists the names
// present at that level. For "A/B" with A found but B missing, the message lists A's children.
std::string missingObjectReason(const Scene* scene, const std::string& target) {
    std::string reason = "no object at path \"" + target + "\"";
    if (!scene) return reason;
    const std::vector<ObjectPtr>* siblings = &scene->roots();
    std::string where = "the scene";
    for (std::size_t start = 0;;) {
        const std::size_t slash = target.find('/', start);
        const std::string seg = target.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        GameObject* found = findAmong(*siblings, seg);
        if (!found) {
            std::vector<std::string> names;
            for (auto& o : *siblings) names.push_back(o->name());
            return reason + " (" + where + (names.empty() ? " has no objects" : " has " + listNames(names)) + ")";
        }
        // Every segment was found although the lookup failed, so there is no level to blame.
        if (slash == std::string::npos) return reason;
        where = "\"" + target.substr(0, slash) + "\"";
        siblings = &found->children();
        start = slash + 1;
    }
}

// The JSON must already be a string, since get throws on other types. An unset findObject is
// reported like a missing object.
GameObject* resolveObjectPath(const nlohmann::json& j, BindContext& ctx, const std::string& path) {
    const std::string target = j.get<std::string>();
    GameObject* o = ctx.findObject ? ctx.findObject(target) : nullptr;
    if (!o) ctx.error(path, missingObjectReason(ctx.scene, target));
    return o;
}

Component* resolveComponent(GameObject& o, const std::function<Component*(GameObject&)>& pick,
                            const std::type_info& type, BindContext& ctx, const std::string& path) {
    Component* c = pick(o);
    if (!c) {
        // The registry only supplies a name for the message; an unregistered type gets the generic
        // wording.
        const TypeInfo* t = Registry::instance().find(std::type_index(type));
        ctx.error(path, "object \"" + o.name() + "\" has no " + (t ? t->name : std::string("component of the needed type")));
    }
    return c;
}

}  // namespace qb
