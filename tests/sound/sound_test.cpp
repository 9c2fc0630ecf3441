/*
 * Plays WAV files through PlaySound with ALSA's default device turned into a raw capture file,
 * then compares the capture with the samples written, or checks that a refused sound left none.
 * Each test has a fresh temporary folder for its sounds, configuration and capture. The ALSA
 * configuration belongs to the whole process, so SetUp points it at the new folder before the test
 * body runs, and a test that needs another device switches it again before playing.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sound/sound.h"
#include "sound_testkit.h"

namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orlix-sound-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so it needs the string's own writable buffer.
    dir_ = mkdtemp(tmpl.data());
    capture_ = dir_ + "/played.raw";
    soundkit::UseAlsaFile(dir_, capture_);
  }
  void TearDown() override {
    // With an error_code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string played() const { return soundkit::ReadFile(capture_); }

  std::string dir_;
  std::string capture_;
};

// The count includes "." and "..", and the descriptor opendir itself holds. These extras are the
// same on every call, so only a difference between two counts means anything.
int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

// The device receives exactly the file's samples, in the file's own format.
TEST_F(SoundTest, DeviceReceivesTheSamples) {
  struct Case {
    int bits, channels, rate, frames;
  } cases[] = {
      {8, 1, 8000, 4000}, {8, 2, 11025, 3001}, {16, 1, 22050, 5000}, {16, 2, 44100, 10007}, {16, 2, 48000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bit, " << c.channels << " channels, " << c.rate << " Hz");
    // Without this, a case that wrote nothing would be compared with the previous case's capture.
    std::filesystem::remove(capture_);
    const std::string wav = path("alert.wav");
    const std::string samples = soundkit::WriteWav(wav, c.bits, c.channels, c.rate, c.frames);
    // For example, 3001 frames of 8-bit stereo make 3001 * 2 * 1 = 6002 bytes.
    ASSERT_EQ(samples.size(), size_t(c.frames) * c.channels * (c.bits / 8));
    ASSERT_TRUE(PlaySound(wav.c_str(), nullptr, SND_SYNC));
    // Comparing inside EXPECT_TRUE keeps raw samples out of the failure message, which gives the
    // two sizes instead.
    EXPECT_TRUE(played() == samples) << "played " << played().size() << " bytes of " << samples.size();
  }
}

// Every name that cannot be played gives FALSE at once, writes nothing, and
// leaves no descriptor open.
TEST_F(SoundTest, UnplayableNamesFailQuickly) {
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang.
  const std::string fifo = path("pipe.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = path("notes.wav");
  std::ofstream(text) << "this is not a sound file\n";
  const std::string empty = path("empty.wav");
  std::ofstream(empty).close();
  const std::string truncated = path("short.wav");
  {
    // The comma operator writes the complete file first, then hands its path to ReadFile.
    std::string whole = soundkit::ReadFile((soundkit::WriteWav(truncated, 16, 1, 8000, 100), truncated));
    // Twenty bytes hold the 12-byte RIFF/WAVE header and the 8-byte header of the fmt chunk, but
    // none of the format fields.
    std::ofstream(truncated, std::ios::binary) << whole.substr(0, 20);
  }
  // This file is playable, so the last two cases can be refused only for their module or flags.
  const std::string good = path("good.wav");
  soundkit::WriteWav(good, 16, 1, 8000, 100);

  struct Case {
    const char* label;
    std::string name;
    HMODULE module;
    DWORD flags;
  } cases[] = {
      {"empty name", "", nullptr, SND_SYNC},
      {"missing file", path("missing.wav"), nullptr, SND_SYNC},
      {"a FIFO", fifo, nullptr, SND_SYNC},
      {"a directory", dir_, nullptr, SND_SYNC},
      {"a character device", "/dev/null", nullptr, SND_SYNC},
      {"a terminal-like device", "/dev/tty", nullptr, SND_SYNC},
      {"not sound", text, nullptr, SND_SYNC},
      {"zero bytes", empty, nullptr, SND_SYNC},
      {"header cut short", truncated, nullptr, SND_SYNC},
      {"a module given", good, reinterpret_cast<HMODULE>(1), SND_SYNC},
      {"flags given", good, nullptr, 0x0001},
  };
  const int fds = openDescriptors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PlaySound(c.name.c_str(), c.module, c.flags));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Nothing in this test plays successfully, so the capture must never appear, not even from an
    // earlier case.
    EXPECT_FALSE(std::filesystem::exists(capture_));
  }
  EXPECT_FALSE(PlaySound(nullptr, nullptr, SND_SYNC));
  EXPECT_EQ(openDescriptors(), fds);
}

// A file the user may not read. Root reads everything, so as root the call
// runs in a child process that has become nobody.
TEST_F(SoundTest, UnreadableFileFails) {
  const std::string wav = path("locked.wav");
  soundkit::WriteWav(wav, 16, 1, 8000, 100);
  ASSERT_EQ(chmod(wav.c_str(), 0), 0);
  if (geteuid() != 0) {
    EXPECT_FALSE(PlaySound(wav.c_str(), nullptr, SND_SYNC));
    return;
  }
  // mkdtemp creates the folder with mode 0700, which would keep nobody from reaching any file in
  // it.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // The child's device writes where nobody may write, so only the file decides.
  const std::string out = path("out");
  std::filesystem::create_directory(out);
  ASSERT_EQ(chmod(out.c_str(), 0777), 0);
  const std::string readable = path("readable.wav");
  soundkit::WriteWav(readable, 16, 1, 8000, 100);
  // The change of user cannot be undone, so it happens in a child and the test process stays root.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    soundkit::UseAlsaFile(out, out + "/played.raw");
    // A successful play first shows that the child's device works, so the refusal that follows
    // comes from the locked file. _exit skips the test framework's exit handlers copied by fork.
    if (!PlaySound(readable.c_str(), nullptr, SND_SYNC)) _exit(2);
    _exit(PlaySound(wav.c_str(), nullptr, SND_SYNC) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it played, 2: the readable file did not, 3: could not become nobody";
  EXPECT_FALSE(std::filesystem::exists(capture_));
}

// A device that does not offer the file's rate and format gets it converted.
TEST_F(SoundTest, DeviceConvertsWhatItDoesNotOffer) {
  soundkit::UseAlsaFileAt48k(dir_, capture_);
  const std::string wav = path("alert.wav");
  soundkit::WriteWav(wav, 8, 1, 12000, 6000);  // half a second
  ASSERT_TRUE(PlaySound(wav.c_str(), nullptr, SND_SYNC));
  const double frames = played().size() / 4.0;
  // 6000 frames at 12000 Hz last 0.5 s, which is 24000 frames at 48000 Hz. The margin of 48 frames
  // is 1 ms, for the converter's edges.
  EXPECT_NEAR(frames, 24000, 48);
}

// An unopenable device must give FALSE within a second, and the failure must not stick: the same
// file plays in the same process once the configuration is switched back.
TEST_F(SoundTest, DeviceThatCannotOpenFails) {
  const std::string wav = path("alert.wav");
  soundkit::WriteWav(wav, 16, 2, 44100, 1000);
  soundkit::UseAlsaFile(dir_, "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PlaySound(wav.c_str(), nullptr, SND_SYNC));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // And plays again once the device is back.
  soundkit::UseAlsaFile(dir_, capture_);
  EXPECT_TRUE(PlaySound(wav.c_str(), nullptr, SND_SYNC));
}
