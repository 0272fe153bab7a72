#pragma once

#include <array>
#include <optional>

// The sizes the pedal is offered at, as percentages of its own 401 x 477
// pixels, and the window each gives. The artwork is drawn at three times
// the pedal's size, so every one of them is drawn from more pixels than it
// shows.
class PedalZoom
{
public:
    static constexpr int baseWidth = 401;
    static constexpr int baseHeight = 477;
    static constexpr int defaultPercent = 100;
    static constexpr std::array<int, 5> percents { 75, 100, 125, 150, 200 };

    struct Size
    {
        int width, height;
        bool operator== (const Size& other) const noexcept { return width == other.width && height == other.height; }
    };

    static bool isOffered (int percent) noexcept;

    // Each side rounded to the nearest pixel, a half up: 150 % is 602 x 716.
    static Size sizeAt (int percent) noexcept;

    // The offered percentage a window of this size shows, if any.
    static std::optional<int> percentFor (Size size) noexcept;
};
