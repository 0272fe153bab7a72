/*
 * Copies a window's client area into memory through a GDI bitmap, then answers questions about
 * single pixels or areas of that copy. A picture does not change after it is taken, so two of them
 * can be compared across an action. A window with no client area gives an empty picture, which
 * reads as black everywhere.
 */
#include "WindowPicture.h"

namespace
{
constexpr WORD bitsPerPixel = 32;
constexpr std::uint32_t colourBits = 0xffffff;
constexpr int bitsPerChannel = 8;
constexpr int channels = 3;
constexpr std::uint32_t channelMask = 0xff;
} // namespace

WindowPicture WindowPicture::of (HWND window)
{
    WindowPicture picture;
    RECT client {};

    if (! GetClientRect (window, &client) || client.right <= 0 || client.bottom <= 0)
        return picture;

    picture.pictureWidth = client.right;
    picture.pictureHeight = client.bottom;
    // At 32 bits a pixel, rows need no padding, so width times height values cover the bitmap
    // exactly.
    picture.pixels.resize ((size_t) client.right * (size_t) client.bottom);

    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof (format.bmiHeader);
    format.bmiHeader.biWidth = client.right;
    format.bmiHeader.biHeight = -client.bottom; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = bitsPerPixel;
    format.bmiHeader.biCompression = BI_RGB;

    auto* windowContext = GetDC (window);
    auto* memoryContext = CreateCompatibleDC (windowContext);
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (windowContext, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memoryContext, bitmap);

    BitBlt (memoryContext, 0, 0, client.right, client.bottom, windowContext, 0, 0, SRCCOPY);
    // GDI may batch drawing calls; the flush makes sure the copy has finished before the bits are
    // read directly.
    GdiFlush();
    const auto* source = static_cast<const std::uint32_t*> (bits);
    picture.pixels.assign (source, source + picture.pixels.size());

    // A bitmap cannot be deleted while selected into a context, so the old one goes back first.
    SelectObject (memoryContext, previous);
    DeleteObject (bitmap);
    DeleteDC (memoryContext);
    ReleaseDC (window, windowContext);
    return picture;
}

std::uint32_t WindowPicture::pixelAt (int x, int y) const
{
    if (x < 0 || y < 0 || x >= pictureWidth || y >= pictureHeight)
        return 0;

    // The top byte of a BI_RGB pixel carries no colour and is masked off, so it cannot upset
    // comparisons.
    return pixels[(size_t) y * (size_t) pictureWidth + (size_t) x] & colourBits;
}

bool WindowPicture::isBrighterThan (int x, int y, int level) const
{
    const auto pixel = pixelAt (x, y);

    // The comparison is strict: 0xff8040 passes level 63 but fails 64, because its lowest channel
    // is 0x40, which is 64.
    for (int channel = 0; channel < channels; ++channel)
        if ((int) ((pixel >> (channel * bitsPerChannel)) & channelMask) <= level)
            return false;

    return true;
}

// Right and bottom are exclusive, as usual for a RECT, so an empty area counts as the same.
bool WindowPicture::sameInArea (const WindowPicture& other, RECT area) const
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (pixelAt (x, y) != other.pixelAt (x, y))
                return false;

    return true;
}
