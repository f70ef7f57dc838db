#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <memory>
#include <vector>

/** One row of the metadata panel: the field's display name as a heading and its value wrapped
    below it. Reports its height for a width, highlights the value part under the mouse (values
    holding "|" are shown as separate parts and a click chooses the part under the pointer), starts
    row drags with the description "MetadataButton" unless the panel follows the field order, and
    reports left and right clicks through its signals. Owned by the metadata panel's field list.

    Headings use the default look-and-feel colour 0x2000001, values 0x2000002. */
class QLMetadataButton : public juce::Button,
                         public juce::Button::Listener
{
public:
    enum ColourIds
    {
        headingColourId = 0x2000001,
        valueColourId = 0x2000002
    };

    QLMetadataButton (const juce::String& fieldName, const juce::String& valueText);
    ~QLMetadataButton() override;

    const juce::String& getFieldName() const noexcept  { return field; }
    juce::String getValueText() const                  { return getButtonText(); }

    /** The value, or the value part, that the last left click chose. */
    const juce::String& getClickedText() const noexcept  { return clickedText; }

    /** A flag the panel passes on with the row's clicks (false unless the owner sets it). */
    void setClickFlag (bool flag) noexcept  { clickFlag = flag; }
    bool getClickFlag() const noexcept      { return clickFlag; }

    /** The heading wrapped to the width; 0 while hidden. */
    int getHeadingHeight (int width);
    /** The height the row needs at the width; 0 while hidden. */
    virtual int getHeightForWidth (int width);

    /** The link button of a URL row (opens the value in the web browser); null for other rows
        and when the customisation has no "back" shape. */
    juce::DrawableButton* getLinkButton() const noexcept  { return linkButton.get(); }
    /** The address a link opens: the value, with "http://" put in front of one that starts
        with "www" (any case). */
    static juce::String linkAddress (const juce::String& value);
    /** Opens the row's value in the web browser through the desktop launcher, which opens only
        http and https addresses and runs no shell; anything else is logged and ignored. */
    void openLink();
    /** The value text as laid out (a long URL is shortened). */
    const juce::String& getDisplayedText() const noexcept  { return displayedText; }

    /** How many separately clickable parts the value has (1 for a plain value). */
    int getNumValueParts() const noexcept  { return multiPart ? (int) parts.size() : 1; }
    juce::String getValuePartText (int index) const;
    juce::Rectangle<float> getValuePartBounds (int index) const;

    /** Fired by a left click, after the clicked text is set. */
    boost::signals2::signal<void (QLMetadataButton*)> clickedSignal;
    /** Fired by a right click. */
    boost::signals2::signal<void (QLMetadataButton*)> rightClickedSignal;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

protected:
    void clicked (const juce::ModifierKeys&) override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    juce::Font font;

private:
    struct Part
    {
        juce::String text;
        juce::TextLayout layout;
        juce::Rectangle<float> bounds;
    };

    juce::TextLayout layoutText (const juce::String& text, int width) const;

    int headingHeight = 0, totalHeight = 0;
    juce::GlyphArrangement heading;
    std::vector<Part> parts;
    juce::TextLayout valueLayout;
    juce::String field, displayName, clickedText, displayedText;
    std::unique_ptr<juce::DrawableButton> linkButton;
    bool multiPart = false, clickFlag = false;
    int mouseY = -1;

    JUCE_DECLARE_NON_COPYABLE (QLMetadataButton)
};
