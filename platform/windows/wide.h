#pragma once

// Windows names and console text are UTF-16; the tool works on bytes. Between the two
// stands WTF-8: UTF-8 that also carries an unpaired surrogate (which a Windows file name
// may hold) as the three bytes it would have, so that every UTF-16 name goes to bytes and
// back unchanged. Pure code, without <windows.h>, so the tests run it anywhere.

#include <cstddef>

// Converts n UTF-16 units to WTF-8 in out, which has room bytes. Returns the count of
// bytes, or room + 1 when they do not fit (nothing beyond room is written).
std::size_t wtf8_from_utf16(const char16_t* in, std::size_t n, char* out, std::size_t room);

// Converts the whole characters among n bytes of WTF-8 to UTF-16 in out, which has room
// units: a sequence cut off at the end of the bytes is left for the next call. A byte
// that starts no sequence becomes U+FFFD. Sets used to the bytes taken and returns the
// count of units (stopping early when out is full).
std::size_t utf16_from_wtf8(const char* in, std::size_t n, char16_t* out, std::size_t room, std::size_t& used);
