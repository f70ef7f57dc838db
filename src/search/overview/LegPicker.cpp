#include "search/overview/LegPicker.h"

#include "app/services/QLCustomization.h"
#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "foundation/values/QLCFDictionary.h"
#include "waveform/services/QLAnimatable.h"

namespace
{
    juce::String pickerText (const playerAttributes& record, const char* key)
    {
        return record.metadata != nullptr && record.metadata->hasKey (key) ? record.metadata->getString (key) : juce::String();
    }

    std::unique_ptr<juce::Drawable> pickerDrawable (const juce::Path& path, juce::Colour fill, juce::Colour outline,
                                                    juce::Rectangle<float> box)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        auto fitted = path;
        if (! fitted.isEmpty() && ! box.isEmpty())
            fitted.applyTransform (fitted.getTransformToScaleToFit (box, true));
        drawable->setPath (fitted);
        drawable->setFill (fill);
        if (! outline.isTransparent())
            drawable->setStrokeFill (outline), drawable->setStrokeThickness (1.0f);
        return drawable;
    }
}

LegPicker::LegPicker()
{
    setName ("label_picker");
    setInterceptsMouseClicks (false, true);
    pager.setName ("picker_pager");
    pager.setInterceptsMouseClicks (false, true);
    pager.addAndMakeVisible (holder);
    addAndMakeVisible (pager);
}

LegPicker::~LegPicker()
{
    holder.removeAllChildren();
    channelButtons.clear();
}

bool LegPicker::isSameFile (const playerAttributes& record) const
{
    if (! hasCurrent || record.sourceType != current.sourceType)
        return false;
    const bool byPath = record.sourceType >= 5 && record.sourceType <= 7;
    if (byPath ? record.sourcePath != current.sourcePath : record.currentRecID != current.currentRecID)
        return false;
    if (record.metadata == nullptr || current.metadata == nullptr)
        return false;
    return pickerText (record, "ChannelLayout") == pickerText (current, "ChannelLayout")
        && pickerText (record, "ixmlTrackLayout") == pickerText (current, "ixmlTrackLayout");
}

void LegPicker::setCurrentFile (const playerAttributes& record)
{
    if (isSameFile (record))
        return;

    current = record;
    hasCurrent = true;
    holder.setTopLeftPosition (0, holder.getY());
    rebuildButtons();

    if (! applyStoredMatrix() && remember)
    {
        for (auto* button : channelButtons)
            if (rememberedNames.contains (button->getButtonText(), true))
                switchOn ((int) button->getProperties()["id"], false);
    }
}

bool LegPicker::applyStoredMatrix()
{
    const auto stored = pickerText (current, "_monitormatrix");
    if (stored.isEmpty())
        return false;

    monitorMatrixFound();

    QLMonitorMatrixSettings matrix;
    matrix.reset();
    matrix.fromXmlText (stored);
    if (matrix.isIdentity())
        return true;

    for (int leg = 0; leg < QLMonitorMatrixSettings::numLegs; ++leg)
        if (matrix.isLegAudible (leg) && findChannelButton (leg) != nullptr)
            switchOn (leg, false);
    return true;
}

QLTrackRoundedTextButton* LegPicker::findChannelButton (int channel) const
{
    for (auto* button : channelButtons)
        if ((int) button->getProperties()["id"] == channel)
            return button;
    return nullptr;
}

void LegPicker::createExpandAndLock()
{
    const auto colour = findColour (juce::TextButton::buttonColourId, true);
    if (expandButton == nullptr)
    {
        juce::Path triangle = juce::Drawable::parseSVGPath ("M18.765,15.345l-4.747-8.207l14.218,8.207l-14.218,8.207L18.765,15.345z");
        const juce::Rectangle<float> box (0.0f, 0.0f, 20.0f, 20.0f);
        auto off = pickerDrawable (triangle, colour, juce::Colours::black, box);
        auto rotated = triangle;
        rotated.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
        auto on = pickerDrawable (rotated, colour, juce::Colours::black, box);
        expandButton = std::make_unique<juce::DrawableButton> ("expand", juce::DrawableButton::ImageFitted);
        expandButton->setImages (off.get(), nullptr, nullptr, nullptr, on.get());
        expandButton->setClickingTogglesState (true);
        expandButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        expandButton->setWantsKeyboardFocus (false);
        expandButton->setToggleState (isOpen(), juce::dontSendNotification);
        expandButton->addListener (this);
        addAndMakeVisible (*expandButton);
    }
    if (lockButton == nullptr)
    {
        auto customisation = QLCustomization::getInstance();
        const juce::Rectangle<float> box (1.0f, 1.0f, 18.0f, 18.0f);
        auto off = pickerDrawable (customisation->getPath ("rememberOpen"), colour.darker (0.2f), {}, box);
        auto on = pickerDrawable (customisation->getPath ("remember"), colour.overlaidWith (juce::Colours::yellow.withAlpha (0.5f)), {}, box);
        lockButton = std::make_unique<juce::DrawableButton> ("lock", juce::DrawableButton::ImageFitted);
        lockButton->setImages (off.get(), nullptr, nullptr, nullptr, on.get());
        lockButton->setClickingTogglesState (true);
        lockButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        lockButton->setWantsKeyboardFocus (false);
        lockButton->setTooltip ("Remember channel selections");
        lockButton->setToggleState (remember, juce::dontSendNotification);
        lockButton->addListener (this);
        addChildComponent (*lockButton);
    }
}

void LegPicker::rebuildButtons()
{
    names.clear();
    chosen.clear();
    holder.removeAllChildren();
    channelButtons.clear();

    const int channels = current.metadata != nullptr && current.metadata->hasKey ("Channels")
                             ? current.metadata->getInt ("Channels") : 0;
    if (channels < 1)
    {
        resized();
        return;
    }

    createExpandAndLock();

    const auto tracks = juce::StringArray::fromTokens (pickerText (current, "ixmlTrackLayout"), ",", {});
    const auto layout = juce::StringArray::fromTokens (pickerText (current, "ChannelLayout"), "/", {});
    for (int i = 0; i < channels; ++i)
    {
        auto name = tracks[i];
        if (name.isEmpty())
            name = layout[i];
        if (name.isEmpty())
            name = "Track " + juce::String (i + 1);
        names.add (name);

        auto* button = channelButtons.add (new QLTrackRoundedTextButton (name, channels));
        button->getProperties().set ("id", i);
        button->setClickingTogglesState (false);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        holder.addAndMakeVisible (button);
    }
    setOpen (isOpen());
}

void LegPicker::setOpen (bool shouldBeOpen)
{
    openState = shouldBeOpen;

    // The holder fades in or out over 0.2 s on the shared driver. A fade still running from an
    // earlier change is left to finish without effect: only the newest one writes the alpha.
    const int fade = ++fadeGeneration;
    animating = shouldBeOpen;
    juce::Component::SafePointer<LegPicker> self (this);
    auto* animation = new QLAnimatable<float> (nullptr, 0.2, QLEasing::linear);
    animation->addProperty ([self, fade] (float alpha)
                            {
                                if (self != nullptr && self->fadeGeneration == fade)
                                    self->holder.setAlpha (alpha);
                            },
                            [self] { return self != nullptr ? self->holder.getAlpha() : 0.0f; },
                            shouldBeOpen ? 1.0f : 0.0f);
    animation->onComplete = [self, fade]
    {
        if (self != nullptr && self->fadeGeneration == fade)
            self->animating = false;
    };
    juggler->add (animation);
    if (! juggler->isRunning())
        juggler->restart();

    if (lockButton != nullptr)
        lockButton->setVisible (shouldBeOpen);
    if (expandButton != nullptr)
        expandButton->setToggleState (shouldBeOpen, juce::dontSendNotification);
    resized();
}

void LegPicker::buttonClicked (juce::Button* button)
{
    if (button == expandButton.get())
    {
        if (! animating)
            setOpen (! isOpen());
        return;
    }
    if (button == lockButton.get())
    {
        remember = lockButton->getToggleState();
        return;
    }
    if (auto* channelButton = dynamic_cast<QLTrackRoundedTextButton*> (button))
        clickChannel ((int) channelButton->getProperties()["id"], juce::ModifierKeys::getCurrentModifiers());
}

void LegPicker::clickChannel (int channel, juce::ModifierKeys mods)
{
    if (mods.isCtrlDown())
    {
        toggleChannel (channel, false, true);
    }
    else if (! mods.isShiftDown())
    {
        toggleChannel (channel, true, true);
    }
    else if (! chosen.isZero())
    {
        const int after = chosen.findNextSetBit (channel);
        const int first = chosen.findNextSetBit (0);

        if (after > channel)
        {
            for (int i = channel; i < after; ++i)
                switchOn (i, true);
            updateRememberedNames();
            return;
        }
        if (first >= 0 && first < channel)
        {
            for (int i = first; i <= channel; ++i)
                switchOn (i, true);
            updateRememberedNames();
            return;
        }
        toggleChannel (channel, false, true);
    }
    else
    {
        toggleChannel (channel, false, true);
    }
    updateRememberedNames();
}

void LegPicker::switchOn (int channel, bool byUser)
{
    auto* button = findChannelButton (channel);
    if (button == nullptr)
        return;
    button->setToggleState (true, juce::dontSendNotification);
    chosen.setBit (channel);
    channelToggled (channel, true, byUser, false);
}

void LegPicker::toggleChannel (int channel, bool exclusive, bool byUser)
{
    auto* button = findChannelButton (channel);
    if (button == nullptr)
        return;
    const bool on = ! button->getToggleState();
    button->setToggleState (on, juce::dontSendNotification);
    if (exclusive)
        chosen.clear();
    chosen.setBit (channel, on);
    channelToggled (channel, on, byUser, exclusive);
    if (exclusive)
        for (auto* other : channelButtons)
            if (other != button)
                other->setToggleState (false, juce::dontSendNotification);
}

void LegPicker::updateRememberedNames()
{
    rememberedNames.clear();
    for (auto* button : channelButtons)
        if (button->getToggleState())
            rememberedNames.add (button->getButtonText());
}

void LegPicker::resized()
{
    pager.setBounds (buttonSpacing + 40, 0, juce::jmax (0, getWidth() - (buttonSpacing + 40)), getHeight());

    int x = 0;
    for (auto* button : channelButtons)
    {
        const int w = button->getTextWidth() + 15;
        button->setBounds (x, 3, w, 20);
        x += w + buttonSpacing;
    }
    holder.setBounds (holder.getX(), 0, x, getHeight());

    if (expandButton != nullptr)
        expandButton->setBounds (0, 5, 20, 20);
    if (lockButton != nullptr)
        lockButton->setBounds (20, 5, 30, 20);
}
