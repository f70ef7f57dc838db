#pragma once

#include "QLJuce.h"

#include <functional>

/** The playlists panel's rename field: a text editor that, while it is modal, reports a click
    anywhere outside it (the panel treats that as Return). Owned by the panel for one rename. */
class PlaylistModalTextEditor : public juce::TextEditor
{
public:
    explicit PlaylistModalTextEditor (const juce::String& componentName) : juce::TextEditor (componentName) {}

    std::function<void()> onClickOutside;

    void inputAttemptWhenModal() override
    {
        if (onClickOutside != nullptr)
            onClickOutside();
    }
};
