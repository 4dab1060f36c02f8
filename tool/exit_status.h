#pragma once

inline constexpr int exit_done = 0;   // the image was read, found sound and written back whole
inline constexpr int exit_failed = 1; // anything else
