#pragma once

// The folder of a VST3 bundle that holds the binary for the machine a program
// is built for, as the VST3 bundle format names it.
#if defined(_WIN32)
inline constexpr const char* vst3BinaryFolder = "x86_64-win";
#elif defined(__aarch64__)
inline constexpr const char* vst3BinaryFolder = "aarch64-linux";
#else
inline constexpr const char* vst3BinaryFolder = "x86_64-linux";
#endif
