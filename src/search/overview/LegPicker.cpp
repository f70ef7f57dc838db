/*
 * Keeps a row of channel toggles in step with the file in the player. A new file rebuilds labels
 * and toggles, then a stored matrix or the remembered labels choose among them; later clicks pass
 * through `clickLeg` and `legButtonToggled`, which tells the enclosing overview. The choice lives
 * twice, in `selectedLegs` and in the toggle states, so code that changes one must change the
 * other. Toggles sit in `holder`, which the pager shows, and fading acts on the holder's alpha
 * through a juggler shared between pickers.
 */
#include "search/overview/LegPicker.h"

#include "app/branding/QLCustomization.h"
#include "foundation/audio/QLMonitorMatrixSettings.h"
#include "foundation/values/QLCFDictionary.h"
#include "search/overview/QLAdditionalOverview.h"

namespace
{
    juce::String legPickerText (const playerAttributes& record, const char* key)
    {
        // Missing metadata, a missing key and an empty value all give an empty string, so callers
        // need no null check of their own.
        return record.metadata != nullptr && record.metadata->hasKey (key) ? record.metadata->getString (key) : juce::String();
    }

    std::unique_ptr<juce::DrawablePath> legPickerDrawable (const juce::Path& path, juce::Colour fill)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        drawable->setPath (path);
        drawable->setFill (fill);
        return drawable;
    }

    juce::Path legPickerFitted (juce::Path path, juce::Rectangle<float> box)
    {
        if (! path.isEmpty())
            path.applyTransform (path.getTransformToScaleToFit (box, true));
        return path;
    }
}

LegPicker::LegPicker()
{
    setName ("label_picker");
    // The picker itself lets clicks through to what lies behind its gaps; its buttons still
    // receive theirs.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (pager);
    pager.setComponent (&holder);
    pager.setName ("picker_pager");
}

LegPicker::~LegPicker()
{
    // The toggles are children of `holder` but belong to `legButtons`, so they are detached before
    // they are deleted.
    holder.removeAllChildren();
    legButtons.clear();
}

QLAdditionalOverview* LegPicker::findOverview() const
{
    return findParentComponentOfClass<QLAdditionalOverview>();
}

void LegPicker::setRememberSelection (bool shouldRemember)
{
    rememberSelection = shouldRemember;
    // The lock button exists only once a file with channels has come; until then the flag alone is
    // kept, and `createRememberButton` picks it up.
    if (rememberButton != nullptr)
        rememberButton->setToggleState (shouldRemember, juce::dontSendNotification);
}

bool LegPicker::isSameFile (const playerAttributes& record) const
{
    if (record.sourceType != current.sourceType)
        return false;
    // Source types 5 to 7 are told apart by path, the others by record id.
    const bool byPath = record.sourceType >= 5 && record.sourceType <= 7;
    if (byPath ? record.sourcePath != current.sourcePath : record.currentRecID != current.currentRecID)
        return false;
    // A record without metadata never counts as the same file, so it is rebuilt every time it
    // comes.
    if (record.metadata == nullptr || current.metadata == nullptr)
        return false;
    // Leg names come from these two texts, so a changed layout needs new toggles even for the same
    // file.
    return legPickerText (record, "ChannelLayout") == legPickerText (current, "ChannelLayout")
        && legPickerText (record, "ixmlTrackLayout") == legPickerText (current, "ixmlTrackLayout");
}

void LegPicker::setCurrentFile (const playerAttributes& record)
{
    if (isSameFile (record))
        return;

    // `rebuildLegs` and the preselection below read `current`, and the preselection needs the new
    // toggles, so this order must stay.
    current = record;
    pager.scrollTo (0, 0);
    rebuildLegs();

    // A stored matrix wins over the remembered labels, even when it turns out to be the identity
    // and chooses nothing.
    if (current.metadata != nullptr && current.metadata->hasKey ("_monitormatrix") && ! current.metadata->isNull ("_monitormatrix"))
        preselectFromMatrix();
    else if (rememberSelection)
        reselectLabels (rememberedLabels);
}

void LegPicker::preselectFromMatrix()
{
    if (auto* overview = findOverview())
        overview->monitorMatrixFound();

    // Text that does not parse leaves the default routing, which is the identity: nothing is
    // chosen then, the same as for a stored identity matrix.
    QLMonitorMatrixSettings matrix;
    matrix.reset();
    matrix.fromXmlText (current.metadata->getString ("_monitormatrix"));
    if (matrix.isIdentity())
        return;

    // A row beyond the file's channels has no toggle and is not chosen: the main content would
    // otherwise route a channel the file does not have.
    for (int leg = 0; leg < QLMonitorMatrixSettings::numLegs; ++leg)
    {
        auto* button = findLegButton (leg);
        if (button == nullptr || ! matrix.isLegAudible (leg))
            continue;
        button->setToggleState (true, juce::dontSendNotification);
        selectedLegs.setBit (leg);
        // Reported with `userAction` false, and `rememberedLabels` stays as it is: a matrix choice
        // does not replace what the user last clicked.
        if (auto* overview = findOverview())
            overview->channelToggled (leg, true, false, false);
    }
}

QLTrackRoundedTextButton* LegPicker::findLegButton (int leg) const
{
    for (auto* button : legButtons)
        if ((int) button->getProperties()["id"] == leg)
            return button;
    return nullptr;
}

juce::StringArray LegPicker::getSelectedLabels() const
{
    juce::StringArray selected;
    for (auto* button : legButtons)
        if (button->getToggleState())
            selected.add (button->getButtonText());
    return selected;
}

void LegPicker::createExpandButton (juce::Colour colour)
{
    // The triangle points right while the legs are hidden and left (rotated half a turn) while
    // they show; the image-fitted style scales it into the button.
    const auto triangle = juce::Drawable::parseSVGPath ("M18.765,15.345l-4.747-8.207l14.218,8.207l-14.218,8.207L18.765,15.345z");
    auto off = legPickerDrawable (triangle, colour);
    off->setStrokeFill (juce::Colours::black);
    off->setStrokeThickness (1.0f);
    auto rotated = triangle;
    const auto box = triangle.getBounds();
    rotated.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, box.getCentreX(), box.getCentreY()));
    auto on = legPickerDrawable (rotated, colour);
    on->setStrokeFill (juce::Colours::black);
    on->setStrokeThickness (1.0f);

    expandButton = std::make_unique<juce::DrawableButton> ("expand", juce::DrawableButton::ImageFitted);
    // `setImages` copies the drawables, so the local ones may go when this method returns. The
    // last argument is the image for the toggled-on state.
    expandButton->setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    expandButton->setClickingTogglesState (true);
    expandButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    expandButton->setWantsKeyboardFocus (false);
    expandButton->addListener (this);
    // A button made while the legs already show must start toggled on, without a notification that
    // would start a fade.
    if (isExpanded())
        expandButton->setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (*expandButton);
}

void LegPicker::createRememberButton (juce::Colour colour)
{
    auto customisation = QLCustomization::getInstance();
    // The `ImageRaw` style draws its images unscaled, so both paths are fitted to this box
    // beforehand.
    const juce::Rectangle<float> box (1.0f, 1.0f, 18.0f, 18.0f);
    auto on = legPickerDrawable (legPickerFitted (customisation->getPath ("remember"), box),
                                 colour.overlaidWith (juce::Colours::yellow.withAlpha (0.5f)));
    auto off = legPickerDrawable (legPickerFitted (customisation->getPath ("rememberOpen"), box), colour.darker (0.2f));

    rememberButton = std::make_unique<juce::DrawableButton> ("lock", juce::DrawableButton::ImageRaw);
    rememberButton->setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    rememberButton->setClickingTogglesState (true);
    rememberButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    rememberButton->setWantsKeyboardFocus (false);
    rememberButton->addListener (this);
    rememberButton->setTooltip ("Remember channel selections");
    if (rememberSelection)
        rememberButton->setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (*rememberButton);
}

void LegPicker::rebuildLegs()
{
    labels.clear();
    selectedLegs.clear();
    // Detach before deleting, as in the destructor. The overview gets no `channelToggled` call for
    // the choice dropped here.
    holder.removeAllChildren();
    for (int i = legButtons.size(); --i >= 0;)
        legButtons.remove (i);

    const int channels = current.metadata != nullptr && current.metadata->hasKey ("Channels")
                             ? current.metadata->getInt ("Channels") : 0;
    if (current.metadata == nullptr || channels < 1)
    {
        resized();   // the empty holder shrinks to nothing
        return;
    }

    const auto colour = findColour (juce::TextButton::buttonColourId, true);
    if (expandButton == nullptr)
        createExpandButton (colour);
    if (rememberButton == nullptr)
        createRememberButton (colour);

    // Tokens count as they are: an empty one ("Kick,,Snare") falls through to the next source.
    const auto ixml = legPickerText (current, "ixmlTrackLayout");
    const auto tracks = ixml.isNotEmpty() ? juce::StringArray::fromTokens (ixml, ",", {}) : juce::StringArray();
    const auto layout = juce::StringArray::fromTokens (legPickerText (current, "ChannelLayout"), "/", {});
    // An index past the end of a `StringArray` reads as an empty string, so short lists need no
    // check. With 4 channels, "Kick,,Snare" and the layout "L/R", the labels are "Kick", "R",
    // "Snare" and "Track 4".
    for (int i = 0; i < channels; ++i)
    {
        auto label = tracks[i];
        if (label.isEmpty())
            label = layout[i];
        if (label.isEmpty())
            label = "Track " + juce::String (i + 1);
        labels.add (label);
    }

    createLegButtons();
}

void LegPicker::createLegButtons()
{
    if (labels.isEmpty())
        return;

    // Six labels still get the normal style; from seven on all of them are compact.
    const bool compact = labels.size() > 6;
    for (int i = 0; i < labels.size(); ++i)
    {
        auto* button = new QLTrackRoundedTextButton (labels[i], compact);
        // The id is the zero-based leg number, by which `findLegButton` and the overview calls
        // identify the toggle.
        button->getProperties().set ("id", i);
        holder.addAndMakeVisible (button);
        button->setToggleState (false, juce::dontSendNotification);
        button->setTriggeredOnMouseDown (true);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        legButtons.add (button);
    }
    // Applies the present expanded state to the new toggles; it also lays them out and starts a
    // fade for each rebuilt file.
    setExpanded (isExpanded());
}

void LegPicker::setExpanded (bool expand)
{
    // `isExpanded` gives the new state from here on, before the fade has ended.
    expanded = expand;
    juggler->removeAll();

    auto* animation = new QLAnimatable<juce::Component> (&holder, 0.2, QLEasing::linear);
    if (expand)
        fadingIn = true;
    auto* target = &holder;
    animation->addProperty ([target] (float alpha) { target->setAlpha (alpha); },
                            [target] { return target->getAlpha(); },
                            expand ? 1.0f : 0.0f);

    // The finished signal also comes when a newer fade removes this one; the pager and the
    // holder then take this fade's state, which the newer one overrides when it ends.
    juce::Component::SafePointer<LegPicker> self (this);
    animation->finished.connect ([self, expand]
    {
        if (self == nullptr)
            return;
        self->holder.setEnabled (expand);
        self->pager.setVisible (expand);
        self->pager.setEnabled (expand);
    });

    // The lock button appears or vanishes at once; only the holder fades.
    if (rememberButton != nullptr)
        rememberButton->setVisible (expand);
    resized();

    // Set for both directions, so a completed fade-out clears the flag as well.
    animation->onComplete = [self]
    {
        if (self != nullptr)
            self->fadingIn = false;
    };
    juggler->add (animation);
    juggler->restart();
}

void LegPicker::buttonClicked (juce::Button* button)
{
    if (button == expandButton.get())
    {
        if (juggler->isRunning() || fadingIn)
        {
            // The toggle flipped itself; a fade is under way, so it goes back to what shows.
            expandButton->setToggleState (isExpanded(), juce::dontSendNotification);
            return;
        }
        // The click has already flipped the toggle, so it matches the state set here.
        setExpanded (! isExpanded());
        return;
    }
    if (button == rememberButton.get())
    {
        // Only the flag changes: `clickLeg` records labels whether or not the lock is on, so a
        // choice made before locking is carried over too.
        rememberSelection = rememberButton->getToggleState();
        return;
    }
    if (auto* legButton = dynamic_cast<QLTrackRoundedTextButton*> (button))
        clickLeg ((int) legButton->getProperties()["id"], juce::ModifierKeys::getCurrentModifiers());
}

void LegPicker::clickLeg (int leg, juce::ModifierKeys mods)
{
    auto* clicked = findLegButton (leg);
    if (clicked == nullptr)
        return;

    // Tested before Shift, so Ctrl and Shift together act as Ctrl.
    if (mods.isCtrlDown())
    {
        flipAndToggle (clicked, false);
    }
    else if (mods.isShiftDown())
    {
        if (! selectedLegs.isZero())
        {
            // The search includes `leg` itself and gives -1 when nothing is found. A chosen leg
            // above is preferred: with 1 and 5 chosen, Shift on 3 fills 3 to 4. Otherwise the run
            // starts at the lowest chosen leg: Shift on 7 fills 1 to 7.
            const int next = selectedLegs.findNextSetBit (leg);
            const int first = selectedLegs.findNextSetBit (0);
            int from = -1, to = -1;
            if (next > leg)
                from = leg, to = next - 1;
            else if (first < leg)
                from = first, to = leg;

            // No run is found when the clicked leg is itself the lowest chosen one; it is then
            // switched off below.
            if (from >= 0)
            {
                for (int i = from; i <= to; ++i)
                {
                    if (auto* button = findLegButton (i))
                    {
                        button->setToggleState (true, juce::dontSendNotification);
                        legButtonToggled (button, true, false);
                    }
                }
                rememberedLabels = getSelectedLabels();
                return;
            }
        }
        flipAndToggle (clicked, false);
    }
    else
    {
        // A plain click on a leg that is on switches it off and clears the rest: with 1 and 3
        // chosen, clicking 3 leaves none.
        flipAndToggle (clicked, true);
    }
    rememberedLabels = getSelectedLabels();
}

void LegPicker::flipAndToggle (QLTrackRoundedTextButton* button, bool exclusive)
{
    button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
    legButtonToggled (button, true, exclusive);
}

void LegPicker::legButtonToggled (QLTrackRoundedTextButton* button, bool userAction, bool exclusive)
{
    if (button == nullptr)
        return;

    // The toggle's state is the input here, so callers set it before calling.
    const int leg = (int) button->getProperties()["id"];
    const bool on = button->getToggleState();
    // Clearing must precede `setBit`, or the clicked leg would be lost too.
    if (exclusive)
        selectedLegs.clear();
    selectedLegs.setBit (leg, on);

    if (auto* overview = findOverview())
        overview->channelToggled (leg, on, userAction, exclusive);

    // The other toggles go off silently; the overview hears of them only through `exclusive`.
    // During its call above they still show their old state, while `selectedLegs` is already new.
    if (exclusive)
        for (auto* other : legButtons)
            if (other != button)
                other->setToggleState (false, juce::dontSendNotification);
}

void LegPicker::reselectLabels (const juce::StringArray& wanted)
{
    for (auto* button : legButtons)
    {
        // Matching ignores case, and legs that share a name are all chosen. `rememberedLabels` is
        // not touched, so a name this file lacks can still match in a later one.
        if (! wanted.contains (button->getButtonText(), true))
            continue;
        button->setToggleState (true, juce::dontSendNotification);
        legButtonToggled (button, true, false);
    }
}

void LegPicker::resized()
{
    const int left = legSpacing + 40;
    pager.setBounds (left, 0, juce::jmax (0, getWidth() - left), getHeight());

    // The holder keeps its x, so a new layout does not move it sideways within the pager.
    holder.setBounds (holder.getX(), 0, juce::jmax (0, getWidth() - left), getHeight());
    int x = 0, total = 0;
    for (auto* button : legButtons)
    {
        // A glyph box 30.4 wide gives a width of 45, and the next toggle starts at 53.
        const int width = (int) (button->getGlyphBox().getWidth() + 15.0f);
        button->setBounds (x, 3, width, 20);
        x += width + legSpacing;
        total += width + legSpacing;
    }
    // The total includes the gap after the last toggle: two toggles of 45 make 106. Without
    // toggles it is 0.
    holder.setSize (total, getHeight());

    if (expandButton != nullptr)
        expandButton->setBounds (0, 5, 20, 20);
    if (rememberButton != nullptr)
        rememberButton->setBounds (20, 5, 30, 20);
}
