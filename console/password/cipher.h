// The console password cipher: a 32-byte block cipher, three Feistel steps on two
// 16-byte halves, whose round function is the bare MD4 compression function keyed
// by one half of a 96-byte key. Only the enciphering direction exists.
#pragma once

#include "win32/types.h"

constexpr int kCipherKeyBytes = 96;
constexpr int kCipherBlockBytes = 32;

// Installs the key for every block operation that follows (one store per program).
void CipherSetKey(const BYTE* key);
// Enciphers whole 32-byte blocks in place, each on its own; a tail shorter than a
// block, and a length of 31 or less, stay as they are.
void CipherEncryptBuffer(BYTE* buffer, LONG n);
// One block: L and R in, the new halves out (they may not overlap the inputs).
void CipherEncryptBlock(const BYTE* L, const BYTE* R, const BYTE* K1, const BYTE* K2, BYTE* outL, BYTE* outR);
// Round function: the MD4 compression of X (16 bytes) followed by Kh (48 bytes),
// from the initial state; the resulting state A, B, C, D little-endian.
void CipherRound(const BYTE* Kh, const BYTE* X, BYTE* out);
// The MD4 compression function: adds the three rounds on one 64-byte block to state.
void Md4Transform(DWORD* state, const BYTE* block);
