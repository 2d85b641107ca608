// The engine's own script lines: time, pointer and finger input, taps and clicks on objects,
// operation calls, settings and dumps. Each is one row of the table at the bottom.
#include "platform/app/HeadlessCommands.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "quibbet/Registry.h"
#include "quibbet/Physics.h"
#include "quibbet/GameObject.h"
#include "platform/ui/ScrollGrid.h"
#include "quibbet/Ui.h"

namespace qb {

namespace {

using Args = std::vector<std::string>;

// True only if the whole text is one number: strtoll stops at the first character it can't use, so
// "12x" leaves end at 'x'. An empty text would leave end on the terminator and needs its own test.
// errno is cleared first because strtoll sets it on overflow but doesn't reset it on success.
bool toInt(const std::string& s, long long& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && *end == '\0' && errno != ERANGE;
}
bool toFloat(const std::string& s, float& v) {
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    // strtof accepts "inf" and "nan" and turns an overflow into infinity; isfinite refuses them
    // all, so callers get only ordinary numbers.
    return !s.empty() && *end == '\0' && std::isfinite(v);
}

// The ids `touch` and `touchtap` accept; "" or the reason `text` is not one.
std::string fingerId(const std::string& cmd, const std::string& text, int& id) {
    long long v;
    // The range is checked while the value is still a long long, so the cast below can't change
    // it.
    if (!toInt(text, v) || v < 0 || v > 1000000) return cmd + ": expected a finger id (a whole number), not \"" + text + "\"";
    id = static_cast<int>(v);
    return "";
}

// A press and release at `p`, with `held` frames between them and one after.
void pressAt(ScriptRunner& run, glm::vec2 p, int held) {
    InputSystem& in = run.engine().inputSystem();
    // The pointer moves before the button goes down, so the press starts at p and not where the
    // last line left it. With held = 1 the whole gesture takes two frames: one pressed, one
    // released.
    in.mouseMove(p);
    in.mouseButton(true);
    run.frames(held);
    in.mouseButton(false);
    run.frames(1);
}

std::string frames(ScriptRunner& run, const ScriptLine& l) {
    long long n;
    if (!toInt(l.args[0], n) || n < 0 || n > 10000000)
        return "frames: expected a whole number of frames, not \"" + l.args[0] + "\"";
    run.frames(static_cast<int>(n));
    return "";
}

std::string seconds(ScriptRunner& run, const ScriptLine& l) {
    float s;
    if (!toFloat(l.args[0], s) || s < 0 || s > 1e6f) return "seconds: expected a number of seconds, not \"" + l.args[0] + "\"";
    // The small margin absorbs rounding in the summed frame times. If each frame adds 1/60 s,
    // "seconds 0.5" ends after 30 frames even when the sum falls a hair short of 0.5, instead of
    // running a 31st. "seconds 0" runs none.
    const double until = run.engine().time() + s - 1e-6;
    while (run.engine().time() < until) run.frames(1);
    return "";
}

std::string pointer(ScriptRunner& run, const ScriptLine& l) {
    InputSystem& in = run.engine().inputSystem();
    const Args& a = l.args;
    const std::string& what = a[0];
    if (what == "up") {
        // The table allows one to three words for all the forms together, so each form checks its
        // own count here.
        if (a.size() != 1) return "usage: pointer up";
        in.mouseButton(false);
        return "";
    }
    if (what != "down" && what != "move") return "pointer: expected down, move or up, not \"" + what + "\"";
    float x, y;
    if (a.size() != 3 || !toFloat(a[1], x) || !toFloat(a[2], y)) return "usage: pointer " + what + " X Y (pixels)";
    // Only the input state changes; no frame runs, so a script follows this with a frames or
    // seconds line to let time pass while the button is held.
    in.mouseMove({x, y});
    if (what == "down") in.mouseButton(true);
    return "";
}

std::string touch(ScriptRunner& run, const ScriptLine& l) {
    InputSystem& in = run.engine().inputSystem();
    const Args& a = l.args;
    const std::string& what = a[0];
    int id;
    // The id is checked before the action word, so a line with both wrong reports the id. Reading
    // a[1] relies on the table's minimum of two words.
    if (std::string why = fingerId("touch", a[1], id); !why.empty()) return why;
    if (what == "begin" || what == "move") {
        float x, y;
        if (a.size() != 4 || !toFloat(a[2], x) || !toFloat(a[3], y)) return "usage: touch " + what + " ID X Y (pixels)";
        // A finger must be up to begin and down to move, end or cancel. A script that loses track
        // of its fingers stops with a reason here, before the input system is touched.
        const bool down = in.touchKnown(id);
        if (what == "begin" && down) return "touch begin: finger " + a[1] + " is already down";
        if (what == "move" && !down) return "touch move: finger " + a[1] + " is not down";
        if (what == "begin") in.touchBegin(id, {x, y});
        else in.touchMove(id, {x, y});
        return "";
    }
    if (what == "end" || what == "cancel") {
        if (a.size() != 2) return "usage: touch " + what + " ID";
        if (!in.touchKnown(id)) return "touch " + what + ": finger " + a[1] + " is not down";
        if (what == "end") in.touchEnd(id);
        else in.touchCancel(id);
        return "";
    }
    return "touch: expected begin, move, end or cancel, not \"" + what + "\"";
}

std::string tap(ScriptRunner& run, const ScriptLine& l) {
    glm::vec2 p;
    std::string err;
    if (!run.screenPointOf(l.args[0], p, err)) return "tap: " + err;
    pressAt(run, p, 1);
    return "";
}

std::string hold(ScriptRunner& run, const ScriptLine& l) {
    long long n;
    // At least one frame, so the press is held across a step before its release.
    if (!toInt(l.args[1], n) || n < 1 || n > 1000000) return "hold: expected a number of frames, not \"" + l.args[1] + "\"";
    glm::vec2 p;
    std::string err;
    if (!run.screenPointOf(l.args[0], p, err)) return "hold: " + err;
    pressAt(run, p, static_cast<int>(n));
    return "";
}

std::string touchtap(ScriptRunner& run, const ScriptLine& l) {
    InputSystem& in = run.engine().inputSystem();
    int id;
    if (std::string why = fingerId("touchtap", l.args[0], id); !why.empty()) return why;
    // Without this test the touchEnd below would lift a finger that an earlier touch line put down
    // and still counts on.
    if (in.touchKnown(id)) return "touchtap: finger " + l.args[0] + " is already down";
    glm::vec2 p;
    std::string err;
    if (!run.screenPointOf(l.args[1], p, err)) return "touchtap: " + err;
    in.touchBegin(id, p);
    // One frame with the finger down and one after it is lifted, the same timing as tap.
    run.frames(1);
    in.touchEnd(id);
    run.frames(1);
    return "";
}

std::string click(ScriptRunner& run, const ScriptLine& l) {
    const std::string& path = l.args[0];
    GameObject* o = run.engine().findPath(path);
    if (!o) return "click: no object at \"" + path + "\"";
    Button* b = o->getComponent<Button>();
    if (!b) return "click: \"" + path + "\" is not a button";
    // The press below goes to a screen point, not to this button, so an inactive one is refused by
    // name here instead of the press landing on something else.
    if (!b->isActiveAndEnabled()) return "click: the button \"" + path + "\" is not active";
    // A player scrolls a card into sight before pressing it.
    ScrollGrid::bringIntoView(*o);
    // A real press and release at the button's centre, so whatever lies on top gets it.
    pressAt(run, Ui::screenRect(*o, run.engine().screenSize()).center(), 1);
    return "";
}

// The argument of `call` as the operation takes it: "" or the reason `text` is not one.
std::string opArgument(const OpInfo& op, const std::string* text, OpArg& out) {
    // May be unset, which means the operation declares no kind and the text itself decides how it
    // is read.
    const auto kind = op.takes;
    if (!text) {
        // Only a declared kind other than None makes the argument compulsory; otherwise a missing
        // one becomes an empty OpArg.
        if (kind && *kind != OpArg::Kind::None) return op.name + " takes an argument";
        out = OpArg{};
        return "";
    }
    long long i;
    const bool whole = toInt(*text, i);
    const bool digits = text->find_first_not_of("+-0123456789") == std::string::npos;
    // For an undeclared kind, text made only of digits and signs has to be a valid int:
    // "99999999999" is refused for its range and "1-2" for its form, while "1.5" has a '.' and
    // goes on to OpArg::parse.
    if (kind == OpArg::Kind::Int || (!kind && digits)) {
        if (!whole || i < INT32_MIN || i > INT32_MAX)
            return op.name + " takes a 32-bit whole number, not \"" + *text + "\"";
        out = OpArg::ofInt(static_cast<int>(i));
    } else if (kind == OpArg::Kind::Float) {
        float f;
        if (!toFloat(*text, f)) return op.name + " takes a number, not \"" + *text + "\"";
        out = OpArg::ofFloat(f);
    } else if (kind == OpArg::Kind::String) {
        out = OpArg::ofString(*text);
    } else {
        out = OpArg::parse(*text);  // no argument, or any: as a button would pass it
    }
    return "";
}

std::string call(ScriptRunner& run, const ScriptLine& l) {
    const Args& a = l.args;
    GameObject* o = run.engine().findPath(a[0]);
    if (!o) return "call: no object at \"" + a[0] + "\"";
    Component* c = o->getComponentByType(a[1]);
    if (!c) return "call: \"" + a[0] + "\" has no " + a[1];
    // A component may have no type info; that ends in the same error as an unknown operation.
    const OpInfo* op = c->typeInfo() ? c->typeInfo()->op(a[2]) : nullptr;
    if (!op) return "call: " + a[1] + " has no public operation " + a[2];
    OpArg arg;
    // The fourth word is optional, and a null pointer tells opArgument it was left out.
    if (std::string why = opArgument(*op, a.size() == 4 ? &a[3] : nullptr, arg); !why.empty()) return "call: " + why;
    Registry::instance().call(*c, a[2], arg);
    return "";
}

std::string set(ScriptRunner& run, const ScriptLine& l) {
    const Args& a = l.args;
    const std::string& key = a[0];
    if (a[1] == "int") {
        long long v;
        // The message can quote a[2] even when the count is wrong, because the table demands at
        // least three words.
        if (a.size() != 3 || !toInt(a[2], v) || v < INT32_MIN || v > INT32_MAX)
            return "set: expected a 32-bit whole number, not \"" + a[2] + "\"";
        run.engine().settings().setInt(key, static_cast<std::int32_t>(v));
        return "";
    }
    if (a[1] == "string") {
        // The value is the rest of the line after the type word, spaces included.
        const std::string& line = l.text;
        // The search for the type word starts past the key, so a key that itself contains "string"
        // isn't mistaken for it. In "set name string  Ann Lee" the key ends at 8, "string" starts
        // at 9 and the value is cut from 15, leaving "Ann Lee" once trimmed.
        const std::size_t at = line.find(a[1], line.find(key) + key.size()) + a[1].size();
        std::string v = line.substr(at);
        v.erase(0, v.find_first_not_of(" \t"));
        // The '\r' is trimmed as well, since getline leaves it on lines that end in "\r\n" and it
        // would be stored with the value.
        v.erase(v.find_last_not_of(" \t\r") + 1);
        run.engine().settings().setString(key, v);
        return "";
    }
    return "set: expected int or string, not \"" + a[1] + "\"";
}

std::string dump(ScriptRunner& run, const ScriptLine& l) {
    std::string err;
    if (!writeDump(run.engine(), l.args[0], err)) return "dump: " + err;
    return "";
}

std::string scene(ScriptRunner& run, const ScriptLine& l) {
    Engine& e = run.engine();
    const std::string& name = l.args[0];
    // An unknown name is turned away before openScene is called, so the current scene isn't
    // touched by a misspelt line.
    if (e.content().buildIndexOf(name) < 0) return "scene: no scene \"" + name + "\" in the build list";
    const auto errs = e.openScene(name);
    // Only the first of the errors is reported, as a script line has a single reason.
    return errs.empty() ? "" : "scene: " + errs.front();
}

// `{KEY}` in the text becomes the stored setting KEY.
std::string say(ScriptRunner& run, const ScriptLine& l) {
    // The words after "say" as written; a search for the first word would find "a" in "say".
    const char* space = " \t\n\v\f\r";  // what splits a line into words
    const std::size_t name = l.text.find_first_not_of(space);
    // Skips leading blanks, the command word and the blanks after it: in "  say Hi" the name
    // starts at 2, the blank is at 5 and the text starts at 6. The table's minimum of one word
    // guarantees a start to find; npos would make substr throw.
    std::string text = l.text.substr(l.text.find_first_not_of(space, l.text.find_first_of(space, name)));
    text.erase(text.find_last_not_of(" \t\r") + 1);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        // In "Coins {gold}!" open is 6 and close 11; "Coins " is copied, the value of gold
        // follows, and the scan resumes at 12 with "!". A '{' with no '}' after it is printed as
        // written. Inserted values aren't scanned again, so braces inside them stay.
        const std::size_t open = text.find('{', at), close = text.find('}', open);
        if (open == std::string::npos || close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        const std::string key = text.substr(open + 1, close - open - 1);
        bool found = false;
        for (const auto& v : run.engine().settings().all())
            if (v.key == key) {
                out += v.isString ? v.stringValue : std::to_string(v.intValue);
                found = true;
            }
        // Returning here drops what was built so far, so a line with an unknown key prints
        // nothing.
        if (!found) return "say: no stored setting \"" + key + "\"";
        at = close + 1;
    }
    std::cout << out << std::endl;
    return "";
}

}  // namespace

// Each row gives name, forms, description, least and most words after the name, and handler.
// Handlers index their words on the strength of these minimums, so lowering one needs a size check
// in its handler. The order here is the order of the help text.
std::vector<ScriptCommandInfo> builtInScriptCommands() {
    const int any = ScriptCommandInfo::kAnyCount;
    return {
        {"frames", {"frames N"}, "advance N frames", 1, 1, frames},
        {"seconds", {"seconds S"}, "advance whole frames until S seconds have passed", 1, 1, seconds},
        {"pointer", {"pointer down X Y", "pointer move X Y", "pointer up"}, "the mouse's first button", 1, 3, pointer},
        {"touch", {"touch begin ID X Y", "touch move ID X Y", "touch end ID", "touch cancel ID"}, "fingers", 2, 4, touch},
        {"tap", {"tap PATH"},
         "pointer down on the object's collider centre (through the main camera), one frame, up, one frame", 1, 1, tap},
        {"hold", {"hold PATH N"}, "the same, held for N frames", 2, 2, hold},
        {"touchtap", {"touchtap ID PATH"}, "the same as tap with a finger", 2, 2, touchtap},
        {"click", {"click PATH"}, "press and release the UI button at PATH (whatever is on top gets the press), scrolled into view first if it sits in a scrolling grid", 1, 1, click},
        {"call", {"call PATH COMPONENT OPERATION [ARG]"}, "call a public operation as a UI button would", 3, 4, call},
        {"set", {"set KEY int|string VALUE"}, "write a stored setting as an outside tool would", 3, any, set},
        {"dump", {"dump FILE"}, "write the dump now", 1, 1, dump},
        {"scene", {"scene NAME"}, "replace the scene at once by the build list's scene NAME, as --scene opens it at start",
         1, 1, scene},
        {"say", {"say TEXT"}, "print TEXT on the standard output, each {KEY} in it replaced by the stored setting KEY", 1,
         any, say},
    };
}

}  // namespace qb
