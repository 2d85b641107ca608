// The window's sound: the mixer on an SDL audio device. Without a device the game stays silent.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/Mixer.h"

namespace qb {

/// Opens the default audio device and returns an output that plays through it, or nullptr with
/// `why` set when there is no device (the caller keeps the silent output). Needs SDL's audio
/// subsystem, which this initialises.
std::unique_ptr<AudioOutput> openSdlAudio(std::string& why);

}  // namespace qb
