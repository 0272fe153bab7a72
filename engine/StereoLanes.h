#pragma once

// The left and right channels run the same arithmetic on different data, and
// IEEE add, multiply, divide and square root round the same in a vector lane
// as in a scalar register, so a stereo frame can go through one SSE2 register
// without changing a bit. Builds without SSE2 keep the per-channel code.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define VORTELLINE_STEREO_LANES 1
 #include <emmintrin.h>
#else
 #define VORTELLINE_STEREO_LANES 0
#endif

#if VORTELLINE_STEREO_LANES
namespace StereoLanes
{
constexpr int lanes = 2;
constexpr int bothLanesMask = 0b11;

// Lanes 0 and 1 of a float register, from and to a float[2].
inline __m128 loadPair (const float* pair) noexcept
{
    return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (pair));
}

inline void storePair (float* pair, __m128 frame) noexcept
{
    _mm_storel_pi (reinterpret_cast<__m64*> (pair), frame);
}

inline __m128 gather (const float* left, const float* right) noexcept
{
    return _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
}

inline void scatter (float* left, float* right, __m128 frame) noexcept
{
    _mm_store_ss (left, frame);
    _mm_store_ss (right, _mm_shuffle_ps (frame, frame, _MM_SHUFFLE (1, 1, 1, 1)));
}

inline double left (__m128d frame) noexcept { return _mm_cvtsd_f64 (frame); }
inline double right (__m128d frame) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (frame, frame)); }

// All bits set in each lane that holds neither an infinity nor a NaN, none
// in the others: x - x is 0 for a finite x and NaN otherwise.
inline __m128 finiteMask (__m128 frame) noexcept
{
    const auto zeroWhenFinite = _mm_sub_ps (frame, frame);
    return _mm_cmpord_ps (zeroWhenFinite, zeroWhenFinite);
}

// Bit i is set when lane i holds neither an infinity nor a NaN.
inline int finiteLanes (__m128 frame) noexcept
{
    return _mm_movemask_ps (finiteMask (frame)) & bothLanesMask;
}
} // namespace StereoLanes
#endif
