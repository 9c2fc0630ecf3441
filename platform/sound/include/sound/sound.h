// The platform's sound call: plays a sound file on the default sound device and
// returns when it has finished.
#pragma once

#include "win32/types.h"

// The only mode there is: a file name, played synchronously.
constexpr DWORD SND_SYNC = 0x0000;

// Plays the file pszSound (no module, no flags) and returns TRUE once it has
// been played to its end. FALSE, without waiting, for an empty name, a name
// that is not a readable regular file, a file that does not decode, a sound
// device that cannot be opened, or a module or flags given. FALSE too when the
// device stops taking samples for several seconds.
BOOL PlaySound(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);
#define PlaySoundA PlaySound
