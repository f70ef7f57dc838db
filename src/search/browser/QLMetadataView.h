#pragma once

#include "QLJuce.h"
#include "search/metadata/QLMetadataCallbacks.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class QLCFDictionary;
class QLMetadataContainer;

/**
    The metadata panel of the main window: the selected record's artwork (a click searches for
    it), the URL button, the three click-mode buttons (search inside a field, search for a value,
    edit a value), the optional pop-out button and the field list below. It performs no search
    and writes no metadata: every action goes to the callbacks it is built with, which the main
    content binds to the controller. Owned by the main content; shown as the first browser tab or
    in its own window.
*/
class QLMetadataView : public juce::Component,
                       private juce::Button::Listener,
                       private juce::ValueTree::Listener
{
public:
    using Callbacks = QLMetadataCallbacks;

    /** colours: the colour preferences ("mdPanelLabelColor", "mdPanelTextColor",
        "mdPanelScrollbarColor"), followed while the view lives; an invalid tree is ignored. */
    QLMetadataView (Callbacks callbacks, const juce::ValueTree& colours);
    ~QLMetadataView() override;

    const Callbacks& getCallbacks() const noexcept  { return callbacks; }

    void setRecord (boost::shared_ptr<QLCFDictionary> record);
    /** The record's picture and its hash; an invalid image clears the artwork. */
    void setArtwork (const juce::Image& image, const juce::String& hash);
    void setScrollbarColour (juce::Colour colour);
    void setEditButtonVisible (bool visible);
    /** Whether the edit-mode button is offered: wanted, and the owner installed editField. */
    bool isEditModeOffered() const noexcept;
    /** The panel colour: the mode buttons' backgrounds and the fade under the artwork. */
    void setBackgroundColour (juce::Colour colour);

    /** Whether the open database is a local one (type 3); kept for the owner. */
    void setLocalDatabase (bool isLocal)  { localDatabase = isLocal; }
    bool isLocalDatabase() const noexcept  { return localDatabase; }

    /** The field list. */
    QLMetadataContainer& getContainer() noexcept  { return *container; }
    juce::Component& getInnerComponent() noexcept;

    juce::Button& getArtworkButton() noexcept     { return *artworkButton; }
    juce::Button& getURLButton() noexcept         { return *urlButton; }
    juce::Button& getSearchModeButton() noexcept  { return *searchModeButton; }
    juce::Button& getClickModeButton() noexcept   { return *clickModeButton; }
    juce::Button& getEditModeButton() noexcept    { return *editModeButton; }
    /** Null when the owner gave no pop-out callback. */
    juce::Button* getPopOutButton() noexcept      { return popOutButton.get(); }

    /** What a click on the artwork does with the given modifier keys held. */
    void artworkClickedWith (const juce::ModifierKeys& modifiers);
    /** What a click on the URL button does: hands the URL to the owner's callback. */
    void linkClicked (const juce::String& text);

    juce::Value& getArtworkVisible() noexcept  { return artworkVisible; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void applyColour (const juce::Identifier& property);
    void setModeButtonImages (juce::DrawableButton& button, const juce::String& off, const juce::String& on);
    void updateButtonImages();

    Callbacks callbacks;
    juce::ValueTree colours;
    std::unique_ptr<juce::DrawableButton> artworkButton, searchModeButton, clickModeButton, editModeButton, urlButton, popOutButton;
    std::unique_ptr<QLMetadataContainer> container;
    juce::String artworkHash;
    juce::Value artworkVisible;
    juce::Colour panelColour { 0xff2b2b2b };
    int clickMode = 1;
    bool localDatabase = false;
    bool editButtonWanted = true;

    JUCE_DECLARE_NON_COPYABLE (QLMetadataView)
};
