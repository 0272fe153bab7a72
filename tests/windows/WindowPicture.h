#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// What a window shows now: its client area's pixels, read back from its
// device context, where the window's painting has gone.
class WindowPicture
{
public:
    static WindowPicture of (HWND window);

    int width() const noexcept { return pictureWidth; }
    int height() const noexcept { return pictureHeight; }

    // The pixel as 0xRRGGBB; black outside the picture.
    std::uint32_t pixelAt (int x, int y) const;

    // Each colour channel above the level, 0 to 255.
    bool isBrighterThan (int x, int y, int level) const;

    bool sameInArea (const WindowPicture& other, RECT area) const;

private:
    int pictureWidth = 0, pictureHeight = 0;
    std::vector<std::uint32_t> pixels;
};
