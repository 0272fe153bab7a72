#pragma once

// What a screen reader finds on the pedal, control by control in keyboard
// focus order, with Rate at 0.8 Hz, Chorus Depth at 24.5 ms and the pedal
// bypassed (the rest at their defaults), values a host can set exactly. The in-process test reads it from
// the editor's accessibility handlers, the Windows one through UI Automation
// from the editor in a window.
namespace screenReaderTable
{
constexpr float rateHz = 0.8f;
constexpr float chorusDepthSeconds = 0.0245f;

enum class Role
{
    slider,
    toggleButton
};

struct Control
{
    const char* title;
    Role role;
    const char* value;
    int x, y; // a point on the control, in editor pixels
};

constexpr Control controls[] {
    { "Rate", Role::slider, "0.80 Hz", 342, 113 },
    { "Phaser Depth", Role::slider, "2000 Hz", 92, 165 },
    { "Chorus Depth", Role::slider, "24.5 ms", 99, 262 },
    { "Color", Role::toggleButton, "Off", 170, 350 },
    { "Bypass", Role::toggleButton, "On", 301, 333 },
};
} // namespace screenReaderTable
