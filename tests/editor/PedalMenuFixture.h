#pragma once

#include "EditorFixture.h"
#include "editor/HostViewResizer.h"

#include <utility>
#include <vector>

// A host's side of a size request: what the pedal asked for, and whether
// the host takes it.
struct RecordingResizer : public HostViewResizer
{
    bool resizeHostView (int width, int height) override
    {
        requests.emplace_back (width, height);
        return accepts;
    }

    bool accepts = true;
    std::vector<std::pair<int, int>> requests;
};

inline const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == text)
            return items.getItem().subMenu.get();

    return nullptr;
}

inline juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        texts.add (items.getItem().text);

    return texts;
}

// The texts of the items ticked in one of the pedal menu's submenus.
inline juce::StringArray tickedIn (const juce::PopupMenu& menu, const juce::String& subMenuText)
{
    juce::StringArray ticked;

    if (const auto* subMenu = subMenuOf (menu, subMenuText))
        for (juce::PopupMenu::MenuItemIterator items (*subMenu); items.next();)
            if (items.getItem().isTicked)
                ticked.add (items.getItem().text);

    return ticked;
}

// Runs an item of one of the pedal menu's submenus, as a click on it does.
inline void choose (VortellineAudioProcessorEditor& editor, const juce::String& subMenuText, const juce::String& itemText)
{
    const auto menu = editor.createPedalMenu();
    const auto* subMenu = subMenuOf (menu, subMenuText);
    ASSERT_NE (subMenu, nullptr) << "no " << subMenuText;

    for (juce::PopupMenu::MenuItemIterator items (*subMenu); items.next();)
        if (items.getItem().text == itemText)
            return items.getItem().action();

    ADD_FAILURE() << "no " << subMenuText << " > " << itemText;
}
