/*
 * Supplies both ends of a playback check: WAV files with known samples, and ALSA configurations
 * that send the default device's input to a file. The bytes WriteWav returns are what an
 * unconverted playback should leave in the capture, which ReadFile fetches. Both configuration
 * functions overwrite the same asoundrc in the folder and set the process's environment, so the
 * latest call decides.
 */
#include "sound_testkit.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace soundkit {

std::string WriteWav(const std::string& path, int bits, int channels, int rate, int frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | (bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error("cannot write " + path);
  std::string bytes;
  const int samples = frames * channels;
  if (bits == 8) {
    // The i / 3 term stops the pattern repeating every 256 samples: sample 0 is 0, but sample 256
    // is 85.
    for (int i = 0; i < samples; ++i) bytes += static_cast<char>((i * 7 + i / 3) & 0xFF);
    sf_write_raw(f, bytes.data(), static_cast<sf_count_t>(bytes.size()));
  } else {
    std::vector<short> s(static_cast<size_t>(samples));
    // Values past 32767 wrap round: i = 239 gives 32857, stored as -32679.
    for (int i = 0; i < samples; ++i) s[static_cast<size_t>(i)] = static_cast<short>(i * 263 - 30000);
    sf_writef_short(f, s.data(), frames);
    // Low byte first, the order WAV data uses, whatever the host's own order.
    for (short v : s) {
      bytes += static_cast<char>(v & 0xFF);
      bytes += static_cast<char>((v >> 8) & 0xFF);
    }
  }
  sf_close(f);
  return bytes;
}

void UseAlsaFile(const std::string& folder, const std::string& capture) {
  const std::string conf = folder + "/asoundrc";
  std::ofstream out(conf);
  if (capture.empty()) {
    out << "pcm.!default { type hw card 97 device 0 }\n";
  } else {
    out << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << capture
        << "\"\n  format \"raw\"\n}\n";
  }
  // Closing flushes the text to disk before ALSA is made to read it.
  out.close();
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  // The library keeps the configuration it read first; make it read this one.
  snd_config_update_free_global();
}

void UseAlsaFileAt48k(const std::string& folder, const std::string& capture) {
  const std::string conf = folder + "/asoundrc";
  std::ofstream out(conf);
  out << "pcm.!default {\n  type plug\n  slave {\n    pcm {\n      type file\n      slave.pcm { type null }\n"
      << "      file \"" << capture << "\"\n      format \"raw\"\n    }\n"
      << "    rate 48000\n    format S16_LE\n    channels 2\n  }\n}\n";
  out.close();
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  snd_config_update_free_global();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace soundkit
