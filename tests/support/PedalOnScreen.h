#pragma once

#include "ClapHostWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// What the host suites' on-screen tests share: a host window to embed the
// pedal in, and the keys a keyboard user presses, once the panel has the
// keyboard, to go through the pedal's menu: the menu key, "Size" or
// "Presets" (its first and second items), into it, down to the item, Enter.
class PedalOnScreen
{
public:
    using Key = ClapHostWindow::Key;

    // Leaves window empty without a display, with the test skipped, or
    // failed where the test command asks for a display
    // (VORTELLINE_REQUIRE_DISPLAY).
    static void openWindow (int size, std::unique_ptr<ClapHostWindow>& window)
    {
        std::string error;
        window = ClapHostWindow::open (size, size, error);

        if (window != nullptr)
            return;

        if (std::getenv ("VORTELLINE_REQUIRE_DISPLAY") != nullptr)
            FAIL() << error;

        GTEST_SKIP() << error;
    }

    static std::vector<Key> toSize (size_t index) { return toItem (1, index); }
    static std::vector<Key> toPreset (size_t index) { return toItem (2, index); }

private:
    static std::vector<Key> toItem (size_t subMenuPlace, size_t index)
    {
        std::vector<Key> keys { Key::menu };
        keys.insert (keys.end(), subMenuPlace, Key::down);
        keys.push_back (Key::right);
        keys.insert (keys.end(), index, Key::down);
        keys.push_back (Key::enter);
        return keys;
    }
};
