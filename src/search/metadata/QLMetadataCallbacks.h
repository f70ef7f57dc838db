#pragma once

#include "QLJuce.h"

#include <functional>

/** What the metadata panel asks of its owner, in this order; the main content binds them to the
    application controller. Unset optional callbacks make their action do nothing. */
struct QLMetadataCallbacks
{
    /** The artwork clicked without modifier keys (required): its hash. */
    std::function<void (const juce::String& hash)> artworkClicked;
    /** The artwork clicked with shift, control or alt (required). */
    std::function<void (const juce::String& hash)> artworkExcludeClicked;
    /** An inline edit committed in search mode (required). */
    std::function<void (const juce::String& field, const juce::String& text)> searchInField;
    /** An inline edit committed in edit mode: the new value of the field (optional). */
    std::function<void (const juce::String& field, const juce::String& text)> editField;
    /** A row clicked in click mode (required). */
    std::function<void (const juce::String& field, const juce::String& value, bool flag)> fieldClicked;
    /** The URL button clicked (optional): the text goes to the owner, which decides what opens. */
    std::function<void (const juce::String& url)> openURL;
    /** The pop-out button clicked (optional; without it there is no pop-out button). */
    std::function<void (juce::Button* popOutButton)> popOut;
};
