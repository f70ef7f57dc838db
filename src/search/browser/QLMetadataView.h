#pragma once

#include "QLJuce.h"

#include <functional>

/**
    The metadata panel of the main window: the fields of the selected record, with links for the
    values that name a web page or a mail address. What it cannot do itself it asks of its owner
    through the set of callables it is built with (the main content binds them to the
    controller). Owned by the main content; shown as the first browser tab or in its own window.
*/
class QLMetadataView : public juce::Component
{
public:
    struct Callbacks
    {
        std::function<void (const juce::String&)> artworkSearch;
        std::function<void (const juce::String&)> excludeArtworkSearch;
        std::function<void (const juce::String& field, const juce::String& text)> advancedSearch;
        std::function<void (const juce::var& records, const juce::String& field, const juce::var& value)> editRecords;
        std::function<void (const juce::String& facet, const juce::var& value)> addFacetFilter;
        std::function<void (const juce::String& text)> openURL;
        std::function<void()> togglePopout;
    };

    QLMetadataView (Callbacks callbacks, const juce::ValueTree& tree);

    const Callbacks& getCallbacks() const noexcept  { return callbacks; }

    /** The inner component: what the panel shows of a record. Its owner sets whether the open
        database is a local one (type 3), which changes the editable fields. */
    juce::Component& getInnerComponent() noexcept  { return inner; }
    void setLocalDatabase (bool isLocal)  { localDatabase = isLocal; }
    bool isLocalDatabase() const noexcept  { return localDatabase; }

    void setScrollbarColour (juce::Colour colour)  { scrollbarColour = colour; }
    void setBackgroundColour (juce::Colour colour);

    /** What a click on a link does: hands the text to the open-URL callable. */
    void linkClicked (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Callbacks callbacks;
    juce::ValueTree tree;
    juce::Component inner;
    juce::Colour background { juce::Colours::black }, scrollbarColour { juce::Colours::darkgrey };
    bool localDatabase = false;

    JUCE_DECLARE_NON_COPYABLE (QLMetadataView)
};
