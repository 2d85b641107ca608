// libFuzzer target: any text as a scene file, parsed, built into a headless engine and held to
// its controllers' content contracts, as `quibbet --check` does. Besides a crash, a hang or a
// sanitizer report, a rejected file is a fault unless every one of its errors names the file
// and the place (a JSON path, or a line and column) before its reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app/Engine.h"

namespace {

constexpr const char* kFile = "Fuzzed.json";

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "scene_fuzz: %s\n", what.c_str());
    std::abort();
}

// "FILE: /json/path: reason" or "FILE: line L, column C: what at /json/path (library's reason)".
bool namesFileAndPlace(const std::string& e) {
    const std::string head = std::string(kFile) + ": ";
    if (e.rfind(head, 0) != 0) return false;
    const std::string rest = e.substr(head.size());
    if (rest.rfind("line ", 0) == 0) return rest.find(", column ") != std::string::npos && rest.find(" at /") != std::string::npos;
    const std::size_t colon = rest.find(": ");
    return rest.rfind("/", 0) == 0 && colon != std::string::npos && colon + 2 < rest.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One engine for the whole run (components may ask for it while they are made); each input
    // gets content of its own, so nothing one input cached changes what the next one does.
    static qb::Engine* engine = [] {
        qb::setDiagQuiet(true);
        return new qb::Engine(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    }();
    (void)engine;
    qb::Content content(QUIBBET_CONTENT_DIR);
    const std::string text(reinterpret_cast<const char*>(data), size);
    qb::BuildResult r = content.build(content.parse("Fuzzed", kFile, text), -1);
    if (r.scene) {
        if (!r.errors.empty()) fault("a scene was built despite errors: " + r.errors.front());
        for (const std::string& p : content.checkContracts(*r.scene))
            if (p.empty()) fault("a content contract failed without saying why");
        return 0;
    }
    if (r.errors.empty()) fault("no scene was built and no error says why");
    for (const std::string& e : r.errors)
        if (!namesFileAndPlace(e)) fault("an error that does not name the file and the place: " + e);
    return 0;
}
