/*
 * Asks a window for its UI Automation root and wraps the provider that comes back, so that tests
 * can walk the tree and read or work its controls. rootOf starts the chain: the window's answer
 * lands in the recorder, which hands the provider over. From there children and subtree move
 * through fragment interfaces, while the getters and setters go through property or pattern.
 * Failed calls turn into an empty, zero, false or nullopt result, so callers see no HRESULT.
 */
#include "UiaElement.h"

#include "uiarecorder/UiaRecorder.h"

using Microsoft::WRL::ComPtr;

UiaElement::UiaElement (Provider elementProvider)
    : provider (std::move (elementProvider))
{
}

std::optional<UiaElement> UiaElement::rootOf (HWND window)
{
    constexpr WPARAM noFlags = 0;
    // SendMessageW returns only after the window procedure has answered, and that answer is what
    // fills the recorder's map. The lookup below therefore has to come second; the reply itself is
    // not needed.
    SendMessageW (window, WM_GETOBJECT, noFlags, (LPARAM) UiaRootObjectId);
    Provider root;
    // Attach takes over the reference the recorder added for its caller. Plain assignment would
    // add another and leak one.
    root.Attach (UiaRecorderRootProvider (window));

    if (root == nullptr)
        return std::nullopt;

    return UiaElement (root);
}

// Navigation and focus queries can succeed with a null fragment, meaning there is no such element,
// so null is an ordinary input here.
std::optional<UiaElement> UiaElement::fromFragment (IRawElementProviderFragment* fragment)
{
    Provider simple;

    if (fragment == nullptr || FAILED (fragment->QueryInterface (IID_PPV_ARGS (&simple))))
        return std::nullopt;

    return UiaElement (simple);
}

std::vector<UiaElement> UiaElement::children() const
{
    std::vector<UiaElement> result;
    ComPtr<IRawElementProviderFragment> fragment, child;

    if (FAILED (provider.As (&fragment)) || FAILED (fragment->Navigate (NavigateDirection_FirstChild, &child)))
        return result;

    while (child != nullptr)
    {
        // A child without the simple provider interface is left out, but the walk still goes on to
        // its siblings.
        if (auto element = fromFragment (child.Get()))
            result.push_back (*element);

        ComPtr<IRawElementProviderFragment> next;

        if (FAILED (child->Navigate (NavigateDirection_NextSibling, &next)))
            break;

        child = next;
    }

    return result;
}

std::vector<UiaElement> UiaElement::subtree() const
{
    // The element itself comes first, then each child's whole subtree: a root with children A and
    // B, where A holds A1, gives root, A, A1, B.
    std::vector<UiaElement> result { *this };

    for (const auto& child : children())
    {
        const auto below = child.subtree();
        result.insert (result.end(), below.begin(), below.end());
    }

    return result;
}

VARIANT UiaElement::property (PROPERTYID id) const
{
    VARIANT value;
    VariantInit (&value);

    if (FAILED (provider->GetPropertyValue (id, &value)))
        VariantClear (&value);

    return value;
}

std::wstring UiaElement::name() const
{
    auto value = property (UIA_NamePropertyId);
    // The text is copied before VariantClear frees the BSTR. A missing or non-string name reads as
    // empty.
    const std::wstring text = value.vt == VT_BSTR && value.bstrVal != nullptr ? value.bstrVal : L"";
    VariantClear (&value);
    return text;
}

int UiaElement::controlType() const
{
    const auto value = property (UIA_ControlTypePropertyId);
    return value.vt == VT_I4 ? value.lVal : 0;
}

bool UiaElement::hasKeyboardFocus() const
{
    const auto value = property (UIA_HasKeyboardFocusPropertyId);
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

std::optional<UiaElement> UiaElement::focusedElement() const
{
    ComPtr<IRawElementProviderFragmentRoot> root;
    ComPtr<IRawElementProviderFragment> focused;

    // Only a fragment root can be asked for the focus; on an element lower down the interface
    // query fails and the result is nullopt.
    if (FAILED (provider.As (&root)) || FAILED (root->GetFocus (&focused)))
        return std::nullopt;

    return fromFragment (focused.Get());
}

template <typename Pattern>
ComPtr<Pattern> UiaElement::pattern (PATTERNID id) const
{
    ComPtr<IUnknown> object;
    ComPtr<Pattern> result;

    // An element that lacks a pattern may report success with a null object, so both are checked.
    // Callers get a null pointer for an unsupported pattern.
    if (SUCCEEDED (provider->GetPatternProvider (id, &object)) && object != nullptr)
        object.As (&result);

    return result;
}

std::optional<std::wstring> UiaElement::value() const
{
    const auto valuePattern = pattern<IValueProvider> (UIA_ValuePatternId);
    BSTR text = nullptr;

    if (valuePattern == nullptr || FAILED (valuePattern->get_Value (&text)) || text == nullptr)
        return std::nullopt;

    const std::wstring result (text);
    // get_Value passes ownership of the string to the caller, so it is freed once copied.
    SysFreeString (text);
    return result;
}

bool UiaElement::setValue (const std::wstring& text) const
{
    const auto valuePattern = pattern<IValueProvider> (UIA_ValuePatternId);
    return valuePattern != nullptr && SUCCEEDED (valuePattern->SetValue (text.c_str()));
}

std::optional<double> UiaElement::rangeValue() const
{
    const auto rangePattern = pattern<IRangeValueProvider> (UIA_RangeValuePatternId);
    double number = 0.0;

    if (rangePattern == nullptr || FAILED (rangePattern->get_Value (&number)))
        return std::nullopt;

    return number;
}

bool UiaElement::setRangeValue (double number) const
{
    const auto rangePattern = pattern<IRangeValueProvider> (UIA_RangeValuePatternId);
    return rangePattern != nullptr && SUCCEEDED (rangePattern->SetValue (number));
}

std::optional<ToggleState> UiaElement::toggleState() const
{
    const auto togglePattern = pattern<IToggleProvider> (UIA_TogglePatternId);
    ToggleState state = ToggleState_Indeterminate;

    if (togglePattern == nullptr || FAILED (togglePattern->get_ToggleState (&state)))
        return std::nullopt;

    return state;
}

// True means only that the call was accepted; the new state has to be read back with toggleState.
bool UiaElement::toggle() const
{
    const auto togglePattern = pattern<IToggleProvider> (UIA_TogglePatternId);
    return togglePattern != nullptr && SUCCEEDED (togglePattern->Toggle());
}
