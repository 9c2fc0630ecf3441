// Fixed-width Win32 scalar and handle types. LONG, DWORD and BOOL stay 32-bit so
// stored binary layouts keep their sizes; message parameters are pointer-sized
// because the system passes object pointers through them.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPVOID = void*;
using LPCVOID = const void*;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handle types: the value is a small integer key, never dereferenced.
#define ORLIX_DECLARE_HANDLE(name) \
  struct name##__ {                \
    int unused;                    \
  };                               \
  using name = name##__*
ORLIX_DECLARE_HANDLE(HWND);
ORLIX_DECLARE_HANDLE(HINSTANCE);
ORLIX_DECLARE_HANDLE(HKEY);
using HANDLE = void*;
using HMODULE = HINSTANCE;

// Handle <-> number, for handles that travel as a LONG (a parent window given as a long).
template <typename H>
inline H HandleFromNumber(std::uintptr_t n) {
  return reinterpret_cast<H>(n);
}
template <typename H>
inline std::uintptr_t NumberFromHandle(H h) {
  return reinterpret_cast<std::uintptr_t>(h);
}

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define RGB(r, g, b) (static_cast<COLORREF>((BYTE)(r) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
