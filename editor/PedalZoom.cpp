/*
 * Turns an offered percentage into a window size, and a size back by recomputing each offered one.
 */
#include "PedalZoom.h"

#include <algorithm>

namespace
{
constexpr int wholePercent = 100;

int scaled (int pixels, int percent) noexcept
{
    // Half the divisor goes in first because integer division truncates: 477 at 75 is 35775, plus
    // 50 gives 358.
    return (pixels * percent + wholePercent / 2) / wholePercent;
}
} // namespace

bool PedalZoom::isOffered (int percent) noexcept
{
    return std::find (percents.begin(), percents.end(), percent) != percents.end();
}

PedalZoom::Size PedalZoom::sizeAt (int percent) noexcept
{
    return { scaled (baseWidth, percent), scaled (baseHeight, percent) };
}

std::optional<int> PedalZoom::percentFor (Size size) noexcept
{
    for (const auto percent : percents)
        if (sizeAt (percent) == size)
            return percent;

    return std::nullopt;
}
