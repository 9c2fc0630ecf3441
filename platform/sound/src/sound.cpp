#include "sound/sound.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A device that takes no samples for this long counts as dead.
constexpr auto kStallLimit = std::chrono::seconds(5);
constexpr sf_count_t kChunkFrames = 4096;

// Opens the name only when it is a regular file. O_NONBLOCK keeps a FIFO or a
// device node from blocking the open; it means nothing for a regular file.
int openRegularFile(const char* name) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

struct SndFile {
  SNDFILE* file = nullptr;
  SF_INFO info{};
  ~SndFile() {
    if (file) sf_close(file);
  }
};

struct Pcm {
  snd_pcm_t* pcm = nullptr;
  ~Pcm() {
    if (pcm) snd_pcm_close(pcm);
  }
};

// How the decoded samples travel to the device: 8-bit files as their own bytes,
// 16-bit as 16-bit, everything else as 32-bit float. The device's plug layer
// converts format and rate where it must.
enum class SampleKind { U8, S8, S16, Float };

SampleKind kindOf(const SF_INFO& info) {
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8: return SampleKind::U8;
    case SF_FORMAT_PCM_S8: return SampleKind::S8;
    case SF_FORMAT_PCM_16: return SampleKind::S16;
    default: return SampleKind::Float;
  }
}

snd_pcm_format_t alsaFormat(SampleKind k) {
  switch (k) {
    case SampleKind::U8: return SND_PCM_FORMAT_U8;
    case SampleKind::S8: return SND_PCM_FORMAT_S8;
    case SampleKind::S16: return SND_PCM_FORMAT_S16;
    case SampleKind::Float: return SND_PCM_FORMAT_FLOAT;
  }
  return SND_PCM_FORMAT_UNKNOWN;
}

size_t bytesPerSample(SampleKind k) {
  switch (k) {
    case SampleKind::U8:
    case SampleKind::S8: return 1;
    case SampleKind::S16: return 2;
    case SampleKind::Float: return 4;
  }
  return 0;
}

// Reads up to `frames` frames into buf; the number of frames read, 0 at the end.
sf_count_t readFrames(SndFile& f, SampleKind k, std::vector<char>& buf, sf_count_t frames) {
  const int channels = f.info.channels;
  switch (k) {
    case SampleKind::U8:
    case SampleKind::S8: {
      // 8-bit data is passed on as stored; raw reads count bytes, one per sample.
      const sf_count_t bytes = sf_read_raw(f.file, buf.data(), frames * channels);
      return bytes > 0 ? bytes / channels : 0;
    }
    case SampleKind::S16: return sf_readf_short(f.file, reinterpret_cast<short*>(buf.data()), frames);
    case SampleKind::Float: return sf_readf_float(f.file, reinterpret_cast<float*>(buf.data()), frames);
  }
  return 0;
}

// Writes every frame, waiting for the device with a bound: FALSE on an error
// the stream cannot recover from or a device that stalls.
bool writeAll(snd_pcm_t* pcm, const char* data, snd_pcm_uframes_t frames, size_t frameBytes) {
  auto lastProgress = Clock::now();
  while (frames > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, frames);
    if (n == -EAGAIN || n == 0) {
      if (Clock::now() - lastProgress > kStallLimit) return false;
      snd_pcm_wait(pcm, 100);
      continue;
    }
    if (n < 0) {
      if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return false;
      continue;
    }
    data += static_cast<size_t>(n) * frameBytes;
    frames -= static_cast<snd_pcm_uframes_t>(n);
    lastProgress = Clock::now();
  }
  return true;
}

// Waits until what was written has been played, as long as the device keeps
// playing it.
bool drain(snd_pcm_t* pcm, unsigned rate) {
  int rc = snd_pcm_drain(pcm);
  if (rc == 0) return true;
  if (rc != -EAGAIN) return false;
  snd_pcm_sframes_t pending = 0;
  if (snd_pcm_delay(pcm, &pending) < 0 || pending < 0) pending = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000LL * pending / (rate ? rate : 1)) + kStallLimit;
  while (snd_pcm_state(pcm) == SND_PCM_STATE_DRAINING) {
    if (Clock::now() > deadline) return false;
    snd_pcm_wait(pcm, 50);
  }
  return true;
}

}  // namespace

BOOL PlaySound(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
  if (!pszSound || !*pszSound || hmod || fdwSound != SND_SYNC) return FALSE;

  const int fd = openRegularFile(pszSound);
  if (fd < 0) return FALSE;
  SndFile f;
  f.file = sf_open_fd(fd, SFM_READ, &f.info, SF_TRUE);
  if (!f.file) return FALSE;  // libsndfile closed the descriptor already
  if (f.info.channels <= 0 || f.info.samplerate <= 0) return FALSE;

  const SampleKind kind = kindOf(f.info);
  const size_t frameBytes = bytesPerSample(kind) * static_cast<size_t>(f.info.channels);

  // Opened without blocking so a busy device fails at once instead of waiting.
  Pcm out;
  if (snd_pcm_open(&out.pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    out.pcm = nullptr;
    return FALSE;
  }
  if (snd_pcm_set_params(out.pcm, alsaFormat(kind), SND_PCM_ACCESS_RW_INTERLEAVED,
                         static_cast<unsigned>(f.info.channels), static_cast<unsigned>(f.info.samplerate),
                         1 /* let ALSA resample */, 500000 /* us of latency */) < 0)
    return FALSE;

  std::vector<char> buf(static_cast<size_t>(kChunkFrames) * frameBytes);
  for (;;) {
    const sf_count_t got = readFrames(f, kind, buf, kChunkFrames);
    if (got <= 0) break;
    if (!writeAll(out.pcm, buf.data(), static_cast<snd_pcm_uframes_t>(got), frameBytes)) {
      snd_pcm_drop(out.pcm);
      return FALSE;
    }
  }
  if (sf_error(f.file) != SF_ERR_NO_ERROR) {
    snd_pcm_drop(out.pcm);
    return FALSE;
  }
  if (!drain(out.pcm, static_cast<unsigned>(f.info.samplerate))) {
    snd_pcm_drop(out.pcm);
    return FALSE;
  }
  return TRUE;
}
