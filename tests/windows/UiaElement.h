#pragma once

#include <windows.h>

#include <uiautomation.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <vector>

// One element of the UI Automation tree a window offers, reached the way a
// screen reader reaches it: WM_GETOBJECT asks the window for its UI
// Automation root, the provider it hands the UI Automation core (as the
// tests' stand-in for the core keeps it: Wine 8 has no client side), then
// the provider interfaces of the elements under it.
class UiaElement
{
public:
    using Provider = Microsoft::WRL::ComPtr<IRawElementProviderSimple>;

    explicit UiaElement (Provider elementProvider);

    // The window's root element; nullopt when the window offers none.
    static std::optional<UiaElement> rootOf (HWND window);

    std::vector<UiaElement> children() const;

    // This element and every one below it, depth first.
    std::vector<UiaElement> subtree() const;

    std::wstring name() const;
    int controlType() const;
    bool hasKeyboardFocus() const;

    // The element the root says has the keyboard focus, if any.
    std::optional<UiaElement> focusedElement() const;

    // The value pattern: the value as text, and setting it as text.
    std::optional<std::wstring> value() const;
    bool setValue (const std::wstring& text) const;

    // The range value pattern: the value as a number, and setting it.
    std::optional<double> rangeValue() const;
    bool setRangeValue (double number) const;

    // The toggle pattern.
    std::optional<ToggleState> toggleState() const;
    bool toggle() const;

private:
    static std::optional<UiaElement> fromFragment (IRawElementProviderFragment* fragment);

    template <typename Pattern>
    Microsoft::WRL::ComPtr<Pattern> pattern (PATTERNID id) const;

    VARIANT property (PROPERTYID id) const;

    Provider provider;
};
