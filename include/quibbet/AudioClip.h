// A decoded (here: synthesised) mono sound, ready for the mixer.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace qb {

struct AudioClip {
    static constexpr int kSampleRate = 48000;
    std::string name;
    std::vector<float> samples;  // mono, -1..1, kSampleRate
    bool loopable = false;       // built so that the end joins the start without a seam

    double lengthSeconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace qb
