// The script lines and dump sections of the engine's parts (ads, links, the UI's scroll
// grids): the parts offer plain calls, the program's scripted play is wired to them here.
//
// Each registration appends to its table in static-initialisation order, which follows the
// link order of the sources (their paths, sorted): this file comes after Window.cpp, so
// --help and the dump keep listing these after the window's `screenshot`, in this order.
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/app/Engine.h"
#include "platform/app/Headless.h"
#include "platform/services/RecordingAds.h"
#include "quibbet/Input.h"
#include "quibbet/Links.h"

// --- scripted play: `ad close|finish|skip` and the "ads" dump section -------------------

namespace {
const bool kAdsScript = [] {
    qb::addScriptCommand({"ad", {"ad close", "ad finish", "ad skip"},
                          "close the interstitial on screen; end the rewarded video watched to the end (its "
                          "callback gets true) or skipped (false)",
                          1, 1, [](qb::ScriptRunner& run, const qb::ScriptLine& line) -> std::string {
        const std::string& what = line.args[0];
        qb::RecordingAds* ads = run.engine().recordingAds();
        if (!ads) return "ad: this run's ads cannot be driven by a script";
        std::string why;
        if (what == "close") why = ads->closeInterstitial();
        else if (what == "finish") why = ads->endRewarded(true);
        else if (what == "skip") why = ads->endRewarded(false);
        else return "ad: expected close, finish or skip, not \"" + what + "\"";
        return why.empty() ? "" : "ad " + what + ": " + why;
    }});
    qb::addDumpSection("ads", [](qb::Engine& e) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        if (auto* rec = e.recordingAds())
            for (const qb::AdRequest& r : rec->requests()) {
                nlohmann::ordered_json j{{"op", r.op}};
                if (r.op == "interstitial" || r.op == "rewarded") j["network"] = qb::adNetworkName(r.network);
                if (!r.detail.empty()) j["detail"] = r.detail;
                if (!r.outcome.empty()) j["outcome"] = r.outcome;
                j["frame"] = r.frame;
                out.push_back(j);
            }
        return out;
    });
    return true;
}();
}  // namespace

// --- scripted play: the mouse wheel ------------------------------------------------------

namespace {
const bool kWheelScript = [] {
    qb::addScriptCommand({"wheel", {"wheel X Y N"},
                          "turn the mouse wheel N notches at X Y (positive away from the player: a list shows what is above)",
                          3, 3, [](qb::ScriptRunner& run, const qb::ScriptLine& line) -> std::string {
        float v[3];
        for (int i = 0; i < 3; ++i) {
            try {
                std::size_t used = 0;
                v[i] = std::stof(line.args[static_cast<std::size_t>(i)], &used);
                if (used != line.args[static_cast<std::size_t>(i)].size() || !std::isfinite(v[i])) throw std::invalid_argument("");
            } catch (const std::exception&) {
                return "usage: wheel X Y N (pixels, notches)";
            }
        }
        run.engine().inputSystem().mouseMove({v[0], v[1]});
        run.engine().inputSystem().mouseWheel(v[2]);
        return "";
    }});
    return true;
}();
}  // namespace

// --- the "links" dump section -------------------------------------------------------------

namespace {
const bool kLinksDump = [] {
    qb::addDumpSection("links", [](qb::Engine& e) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        if (auto* rec = e.recordingLinks())
            for (const qb::LinkRecord& r : rec->records()) {
                nlohmann::ordered_json j{{"url", r.url}, {"opened", r.opened}, {"frame", r.frame}};
                if (!r.reason.empty()) j["reason"] = r.reason;
                out.push_back(j);
            }
        return out;
    });
    return true;
}();
}  // namespace
