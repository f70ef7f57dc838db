/*
 * Lays out the metadata panel and turns its clicks into calls to the owner's callbacks.
 * setRecord() and setArtwork() bring the content and then call resized(), as the place of the
 * field list depends on the artwork hash and on whether the URL button is visible. Clicks arrive
 * in buttonClicked(), where the mode buttons switch the field list and store the mode as a
 * preference. The constructor must build the buttons and the field list before it applies the
 * stored mode.
 */
#include "search/browser/QLMetadataView.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFDictionary.h"
#include "search/metadata/QLMetadataContainer.h"
#include "widgets/buttons/QLMetadataButton.h"

namespace
{
// JUCE takes 0 as no group; another value, shared by the three mode buttons under one parent,
// makes them turn each other off.
constexpr int metadataModeGroup = 0x4d44;

// A default juce::Colour is transparent, so calls without a tint leave the image as it is.
// DrawableButton copies the drawables it is given, so callers may let the result go after
// setImages().
std::unique_ptr<juce::Drawable> metadataViewImage (const juce::Image& image, juce::Colour tint = {})
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);

    if (! tint.isTransparent())
        drawable->setOverlayColour (tint);

    return drawable;
}

std::unique_ptr<juce::DrawableButton> metadataViewButton (const juce::String& name, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
    button->setTooltip (tooltip);
    button->setWantsKeyboardFocus (false);
    return button;
}
}

QLMetadataView::QLMetadataView (Callbacks viewCallbacks, const juce::ValueTree& colourTree)
    : callbacks (std::move (viewCallbacks)), colours (colourTree), artworkVisible (juce::var (1))
{
    // The owner must say what clicks on the artwork and on the rows do.
    jassert (callbacks.artworkClicked != nullptr && callbacks.artworkExcludeClicked != nullptr
             && callbacks.searchInField != nullptr && callbacks.fieldClicked != nullptr);

    artworkButton = metadataViewButton ("artworkButton", {});
    artworkButton->setSize (128, 160);
    searchModeButton = metadataViewButton ("searchRadioButton", "Allows searching in a field on click");
    clickModeButton = metadataViewButton ("clickRadioButton", "Brings back records matching a field on click");
    editModeButton = metadataViewButton ("editRadioButton", {});
    urlButton = metadataViewButton ("urlButton", "Visits the URL in a web browser");
    urlButton->setSize (30, 23);

    for (auto* mode : { searchModeButton.get(), clickModeButton.get(), editModeButton.get() })
    {
        mode->setClickingTogglesState (true);
        mode->setRadioGroupId (metadataModeGroup);
        mode->setSize (23, 23);
    }

    // Without the callback the pointer stays null, which is why the loop below and resized() test
    // it.
    if (callbacks.popOut != nullptr)
    {
        popOutButton = metadataViewButton ("popoutButton", "Pops out the metadata panel.");
        popOutButton->setSize (23, 23);
    }

    container = std::make_unique<QLMetadataContainer> (callbacks);

    for (auto* button : { artworkButton.get(), searchModeButton.get(), clickModeButton.get(), editModeButton.get(),
                          urlButton.get(), popOutButton.get() })
        if (button != nullptr)
        {
            button->addListener (this);
            addAndMakeVisible (*button);
        }

    urlButton->setVisible (false);
    addAndMakeVisible (*container);
    updateButtonImages();

    // The stored mode turns its button on, which applies it.
    // Without an owner that writes metadata the edit mode is not offered, so a stored edit mode
    // comes back as click mode.
    clickMode = QLApplication::getInstance()->getIntPreference ("clickMode", 1);
    if (clickMode == 2 && callbacks.editField == nullptr)
        clickMode = 1;
    // A stored value other than 0 and 2 ends at click mode. The synchronous notification runs
    // buttonClicked() within this constructor, which sets the container's mode and writes the
    // value back: a stored 7 becomes 1.
    auto* modeButton = clickMode == 0 ? searchModeButton.get() : clickMode == 2 ? editModeButton.get() : clickModeButton.get();
    modeButton->setToggleState (true, juce::sendNotificationSync);

    if (colours.isValid())
    {
        // A ValueTree calls the listeners added to that very object, so the view listens on its
        // own member. Only later changes are reported; the loop applies the colours already there.
        colours.addListener (this);

        for (auto* property : { "mdPanelLabelColor", "mdPanelTextColor", "mdPanelScrollbarColor" })
            applyColour (property);
    }

    setRecord (nullptr);
}

QLMetadataView::~QLMetadataView()
{
    colours.removeListener (this);
}

juce::Component& QLMetadataView::getInnerComponent() noexcept
{
    return *container;
}

// The off image is dimmed by an overlay of the panel colour and shows undimmed under the mouse;
// the on image serves for the pressed and the toggled states. Both background colours are set
// alike, so that a toggled button keeps the panel's background.
void QLMetadataView::setModeButtonImages (juce::DrawableButton& button, const juce::String& off, const juce::String& on)
{
    auto customization = QLCustomization::getInstance();
    const auto offImage = customization->getImage (off), onImage = customization->getImage (on);
    auto normal = metadataViewImage (offImage, panelColour.withAlpha (0.3f));
    auto over = metadataViewImage (offImage);
    auto down = metadataViewImage (onImage);
    button.setImages (normal.get(), over.get(), down.get(), nullptr, down.get(), down.get(), down.get());
    button.setColour (juce::DrawableButton::backgroundColourId, panelColour);
    button.setColour (juce::DrawableButton::backgroundOnColourId, panelColour);
}

void QLMetadataView::updateButtonImages()
{
    setModeButtonImages (*searchModeButton, "qlsearchfocusoff", "qlsearchfocuson");
    setModeButtonImages (*clickModeButton, "qlhandfocusoff", "qlhandfocuson");
    setModeButtonImages (*editModeButton, "qleditfocusoff", "qleditfocuson");

    auto customization = QLCustomization::getInstance();
    const auto url = customization->getImage ("url");
    // Twice the size of the 30 x 23 button, with the icon centred in its own proportions. With no
    // icon the canvas stays transparent and the button still gets an image.
    juce::Image urlImage (juce::Image::ARGB, 60, 46, true);

    if (url.isValid())
    {
        juce::Graphics g (urlImage);
        g.drawImage (url, urlImage.getBounds().toFloat(), juce::RectanglePlacement::centred);
    }

    auto urlNormal = metadataViewImage (urlImage, panelColour.withAlpha (0.6f));
    auto urlOver = metadataViewImage (urlImage);
    urlButton->setImages (urlNormal.get(), urlOver.get(), urlOver.get());

    if (popOutButton != nullptr)
    {
        const auto popout = customization->getImage ("popout");
        auto normal = metadataViewImage (popout, panelColour.withAlpha (0.4f));
        auto over = metadataViewImage (popout);
        popOutButton->setImages (normal.get(), over.get());
    }
}

void QLMetadataView::setBackgroundColour (juce::Colour colour)
{
    panelColour = colour;
    // The tints are part of the drawables, so a new panel colour needs new ones.
    updateButtonImages();
    repaint();
}

void QLMetadataView::setRecord (boost::shared_ptr<QLCFDictionary> record)
{
    // Both values are read before the record is moved into the container, as the pointer may be
    // null afterwards. A record without entries counts as none.
    const bool hasRecord = record != nullptr && record->count() > 0;
    const auto url = hasRecord ? record->getString ("URL") : juce::String();
    container->setRecord (std::move (record));

    // The button's name is where the URL is kept: buttonClicked() reads it from there.
    urlButton->setName (url);
    urlButton->setVisible (url.isNotEmpty());

    for (auto* mode : { searchModeButton.get(), clickModeButton.get() })
        mode->setVisible (hasRecord);
    editModeButton->setVisible (hasRecord && isEditModeOffered());

    resized();
}

void QLMetadataView::setArtwork (const juce::Image& image, const juce::String& hash)
{
    if (image.isValid())
    {
        const auto w = artworkButton->getWidth(), h = artworkButton->getHeight();
        // The picture is drawn unscaled at the top left. One of 128 x 128 leaves 32 rows of the
        // 128 x 160 button: the transform maps y to 256 - y, so the mirror image starts at 128
        // with the picture's bottom edge, and the fade covers 128 to 160.
        juce::Image rendered (juce::Image::ARGB, w, h, true);
        juce::Graphics g (rendered);
        g.drawImageAt (image, 0, 0);

        // Below the picture its mirror image, fading from the panel colour into the panel's
        // background colour.
        const auto pictureHeight = image.getHeight();
        g.setOpacity (0.2f);
        g.drawImageTransformed (image, juce::AffineTransform::verticalFlip ((float) pictureHeight)
                                           .translated (0.0f, (float) pictureHeight));
        g.setOpacity (1.0f);

        const auto fadeHeight = std::abs (h - pictureHeight);

        if (fadeHeight > 0)
        {
            const auto bottom = QLCustomization::getInstance()->getCustomColour ("MetadataPanelBGColour", panelColour);
            g.setGradientFill (juce::ColourGradient (panelColour.withAlpha (0.0f), 0.0f, (float) pictureHeight,
                                                     bottom, 0.0f, (float) (pictureHeight + fadeHeight), false));
            g.fillRect (0, pictureHeight, w, fadeHeight);
        }

        auto drawable = metadataViewImage (rendered);
        artworkButton->setImages (drawable.get());
    }
    else
    {
        // DrawableButton expects a normal image, so clearing takes an empty drawable, not a null
        // pointer.
        juce::DrawableImage empty;
        artworkButton->setImages (&empty);
    }

    // The hash is kept whatever the image: it decides whether a click does anything and whether
    // the list leaves room for the artwork.
    artworkHash = hash;
    artworkButton->setName (hash);
    resized();
}

void QLMetadataView::setScrollbarColour (juce::Colour colour)
{
    container->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colour);
}

void QLMetadataView::setEditButtonVisible (bool visible)
{
    editButtonWanted = visible;
    editModeButton->setVisible (visible && isEditModeOffered());
}

bool QLMetadataView::isEditModeOffered() const noexcept
{
    return editButtonWanted && callbacks.editField != nullptr;
}

void QLMetadataView::artworkClickedWith (const juce::ModifierKeys& modifiers)
{
    if (artworkHash.isEmpty())
        return;

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
    {
        if (callbacks.artworkExcludeClicked != nullptr)
            callbacks.artworkExcludeClicked (artworkHash);
    }
    else if (callbacks.artworkClicked != nullptr)
    {
        callbacks.artworkClicked (artworkHash);
    }
}

void QLMetadataView::linkClicked (const juce::String& text)
{
    // openURL is optional: the constructor does not demand it, and without it the click does
    // nothing.
    if (text.isEmpty() || callbacks.openURL == nullptr)
        return;

    // The owner's callback decides what may open; only the bare "www." form is completed here.
    callbacks.openURL (text.startsWithIgnoreCase ("www") ? "http://" + text : text);
}

void QLMetadataView::buttonClicked (juce::Button* button)
{
    if (button == artworkButton.get())
    {
        artworkClickedWith (juce::ModifierKeys::getCurrentModifiers());
        return;
    }

    if (button == urlButton.get())
    {
        linkClicked (urlButton->getName());
        return;
    }

    if (button == popOutButton.get())
    {
        if (callbacks.popOut != nullptr)
            callbacks.popOut (button);

        return;
    }

    if (button == searchModeButton.get() || button == clickModeButton.get() || button == editModeButton.get())
    {
        // Turning one mode on makes JUCE turn the others of the group off, and those may report a
        // click too; only the button now on counts.
        if (! button->getToggleState())
            return;

        // The constructor reads the same numbers back from the preference, so the two mappings
        // must agree.
        clickMode = button == searchModeButton.get() ? 0 : button == clickModeButton.get() ? 1 : 2;
        container->showAll (clickMode != 1);
        container->setMode (clickMode);
    }

    QLApplication::getInstance()->setIntPreference ("clickMode", clickMode);
}

void QLMetadataView::applyColour (const juce::Identifier& property)
{
    // A colour never stored reads as opaque white.
    const auto colour = juce::Colour::fromString (colours.getProperty (property, "ffffffff").toString());
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();

    // The label and text colours go to the default look-and-feel, so they reach whatever reads
    // these ids from it, not this view alone.
    if (property == juce::Identifier ("mdPanelLabelColor"))
        laf.setColour (QLMetadataButton::headingColourId, colour);
    else if (property == juce::Identifier ("mdPanelTextColor"))
        laf.setColour (QLMetadataButton::valueColourId, colour);
    else if (property == juce::Identifier ("mdPanelScrollbarColor"))
        setScrollbarColour (colour);
    else
        return;

    repaint();
}

void QLMetadataView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree's listener is also told of changes in its children, which are skipped here.
    if (tree == colours)
        applyColour (property);
}

void QLMetadataView::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Nothing in this class listens to the value, so a change to it takes effect at the next
    // layout.
    const auto showArtwork = (int) artworkVisible.getValue() == 1;

    artworkButton->setVisible (showArtwork);

    if (showArtwork)
        artworkButton->setBounds (5, 5, 128, 160);

    // The buttons are 23 wide and set 25 apart from the right edge: at a width of 300 they start
    // at 277, 252 and 227, and the pop-out button at 202.
    searchModeButton->setTopLeftPosition (w - 23, 0);
    clickModeButton->setTopLeftPosition (w - 25 - 23, 0);
    editModeButton->setTopLeftPosition (w - 50 - 23, 0);

    if (popOutButton != nullptr)
        popOutButton->setTopLeftPosition (w - 75 - 23, 0);

    urlButton->setTopLeftPosition (w - 10 - urlButton->getWidth(), 30);

    // The artwork ends at 165 and the URL button at 53, so the list starts below them at 166 or
    // 60; with neither, 30 clears the mode buttons. In a panel 100 high, a top of 166 would give a
    // height of -66, which jmax turns into 0.
    const auto top = artworkHash.isNotEmpty() && (int) artworkVisible.getValue() != 0 ? 166
                   : urlButton->isVisible() ? 60 : 30;
    container->setBounds (0, top, w, juce::jmax (0, h - top));
}
