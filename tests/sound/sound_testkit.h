// Sound test peers: WAV files written with libsndfile, and ALSA's default device
// pointed at a raw file in the test's own folder.
#pragma once

#include <string>

namespace soundkit {

// Writes a WAV of the given sample width (8 or 16 bits), channels and rate, with
// `frames` frames of a pattern that differs from frame to frame. Returns the
// sample bytes of its data chunk exactly as stored.
std::string WriteWav(const std::string& path, int bits, int channels, int rate, int frames);

// Writes an ALSA configuration into folder whose default device writes every
// sample it is given to `capture` (through a null device), and makes this
// process use it. With an empty capture name the default device is one that
// cannot be opened.
void UseAlsaFile(const std::string& folder, const std::string& capture);

// The same, behind ALSA's plug converter to a device that offers only 48000 Hz
// 16-bit stereo.
void UseAlsaFileAt48k(const std::string& folder, const std::string& capture);

std::string ReadFile(const std::string& path);

}  // namespace soundkit
