/*
 * Stacks the envelope editors in one tall content component and shows one row of it through a
 * viewport. showEnvelope prepares the ruler and the timed controls for one envelope and binds
 * their callbacks to the tree and property prefix it is given; duration edits from the ruler and
 * from the controls meet in setDuration. The gear menu acts on the editor that
 * currentEnvelopeIndex names, so the owner must write that value whenever it changes rows. The
 * constructor builds the flex tree that resized applies, and the destructor frees it.
 */
#include "sampler/panels/sound/QLEnvelopeHolder.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/pages/envelope/QLEnvelopeComponent.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/panels/sound/QLVSEControls.h"
#include "waveform/timeline/QLOverviewTimeline.h"
#include "waveform/timeline/QLTimelineAdjuster.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
using Edge = QLFlexNode::Edge;

// Ids start at 1 because a dismissed JUCE menu returns 0. User presets run upwards without limit
// from 300, so a new fixed item needs an id below that.
enum EnvelopeMenuIds
{
    resetId = 1,
    invertId = 2,
    copyId = 3,
    pasteId = 4,
    sineId = 100,
    squareId = 101,
    triangleId = 102,
    sawtoothId = 103,
    retriggerOneId = 200,
    retriggerTwoId = 201,
    firstUserPresetId = 300
};

struct PresetPoint
{
    // Handed to addPoint in this order. In the tables below x rises from 0 to 1, so the points are
    // added from left to right.
    float x, y, curve;
};

// Rise and fall are each split at level 0.5, at x = 0.25 and x = 0.75, so that each quarter of the
// wave carries its own curve value.
const PresetPoint sinePoints[] = { { 0.0f, 0.0f, 0.85f }, { 0.25f, 0.5f, -0.85f }, { 0.5f, 1.0f, 0.85f },
                                   { 0.75f, 0.5f, 0.85f }, { 1.0f, 0.0f, -0.85f } };
// The falling edge is a pair of points at 0.5 and 0.51: two separate x values stand for the jump
// from 1 to 0. The sawtooth below does the same with a gap of 0.0001.
const PresetPoint squarePoints[] = { { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.51f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
const PresetPoint trianglePoints[] = { { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
const PresetPoint sawtoothPoints[] = { { 0.0f, 0.5f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.5001f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.0f } };

// Replaces the editor's shape with a table whose length N is deduced from the array, so the tables
// may differ in size. onChange is called after the last point, when its handler can read the
// complete shape; an editor without a handler is left alone.
template <size_t N>
void applyPresetPoints (QLEnvelopeComponent& editor, const PresetPoint (&points)[N], bool rejectNear)
{
    editor.reset();
    for (const auto& p : points)
        editor.addPoint (p.x, p.y, p.curve, rejectNear);
    if (editor.onChange)
        editor.onChange();
}

// The same two names serve the menu's ticks and the switch in envelopeMenuItemChosen, so what is
// ticked and what is toggled cannot drift apart.
const juce::Identifier retriggerOne ("lfoone_retrigger");
const juce::Identifier retriggerTwo ("lfotwo_retrigger");
}

// Components come first and the flex tree second, because the nodes refer to the components by
// plain pointer. The layer holder may be null; the code that uses it tests for that.
QLEnvelopeHolder::QLEnvelopeHolder (QLLayerParameterHolder* holder)
    : layerHolder (holder)
{
    content = std::make_unique<juce::Component>();
    juce::ValueTree prefs ("ovPrefs");
    prefs.setProperty ("samplerMode", true, nullptr);
    timeline = std::make_unique<QLOverviewTimeline> (prefs, true);
    timelineAdjuster = std::make_unique<QLTimelineAdjuster>();
    controls = std::make_unique<QLVSEControls>();

    gearButton = std::make_unique<QLInterfaceButton> ("envmenu", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("gear");
    jassert (! style.normalPath.isEmpty());   // the customisation lacks the shape
    style.toggledOnColour = 0xffffff00;
    style.fillColour = 0xffffffff;
    style.outlineColour = 0;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    style.placement = juce::Justification::centred;
    gearButton->setStyle (style, true);
    // The connection is not stored: the signal belongs to gearButton, which this holder owns, so
    // it cannot outlast the captured pointer.
    gearButton->clicked.connect ([this] (bool) { showEnvelopeMenu(); });

    // The last two arguments also refuse wheel scrolling while the bars are hidden, so the user
    // cannot leave the view halfway between two rows.
    viewport.setScrollBarsShown (false, false, false, false);
    // False keeps the viewport from deleting the content, which the unique_ptr owns.
    viewport.setViewedComponent (content.get(), false);
    viewport.setWantsKeyboardFocus (false);

    addAndMakeVisible (*timelineAdjuster);
    addAndMakeVisible (*timeline);
    addAndMakeVisible (viewport);
    addAndMakeVisible (*controls);
    addAndMakeVisible (*gearButton);

    setWantsKeyboardFocus (false);
    // Clicks on the bare frame fall through to whatever lies behind it, while the children still
    // receive theirs.
    setInterceptsMouseClicks (false, true);

    // root: the body row over the label row.
    root = QLFlexNode::create();
    root->setFlexDirection (QLFlexNode::Direction::Column);
    root->setMargin (Edge::All, 2.0f);

    auto* body = root->appendNewChild();
    body->setFlexDirection (QLFlexNode::Direction::Row);
    body->setFlexGrow (1.0f);

    auto* left = body->appendNewChild();
    left->setFlexDirection (QLFlexNode::Direction::Column);
    left->setFlexGrow (1.0f);

    timelineRow = left->appendNewChild();
    timelineRow->setMargin (Edge::Top, 2.0f);
    // Zero height keeps the ruler out of sight until showEnvelope is called for a timed envelope.
    timelineRow->setHeight (0.0f);
    auto* inner = timelineRow->appendNewChild();
    inner->setFlexDirection (QLFlexNode::Direction::Row);
    inner->setFlexGrow (1.0f);
    inner->appendNewChild (static_cast<juce::Component*> (timelineAdjuster.get()), 20.0f);
    inner->appendNewChild (static_cast<juce::Component*> (timeline.get()))->setFlexGrow (1.0f);

    auto* viewNode = left->appendNewChild (static_cast<juce::Component*> (&viewport));
    viewNode->setFlexGrow (1.0f);
    viewNode->setMargin (Edge::Top, 2.0f);
    // The same 20 pixels as the adjuster's width above, so the editors start at the ruler's left
    // edge.
    viewNode->setMargin (Edge::Left, 20.0f);

    controlsNode = body->appendNewChild (static_cast<juce::Component*> (controls.get()));

    labelRow = root->appendNewChild (nullptr, QLFlexNode::undefined, 15.0f);
    labelRow->setFlexDirection (QLFlexNode::Direction::Row);

    currentEnvelopeIndex = 0;
}

// Callbacks and the viewed component are let go before the members are destroyed. Nodes the owner
// hung under the label row are part of this tree and go with it, so the owner must not free them
// itself.
QLEnvelopeHolder::~QLEnvelopeHolder()
{
    timelineAdjuster->onAdjust = nullptr;
    viewport.setViewedComponent (nullptr, false);
    QLFlexNode::freeRecursive (root);
    root = labelRow = timelineRow = controlsNode = nullptr;
}

// The order of the calls gives the row numbers. The array keeps a plain pointer, so the editor
// must live as long as the holder lays it out, and it gets its bounds at the next resized.
void QLEnvelopeHolder::addEnvelope (QLEnvelopeComponent* editor)
{
    if (editor == nullptr)
        return;
    content->addAndMakeVisible (editor);
    editors.add (editor);
}

int QLEnvelopeHolder::indexOfEnvelope (const QLEnvelopeComponent* editor) const
{
    return editor == nullptr ? -1 : editors.indexOf (const_cast<QLEnvelopeComponent*> (editor));
}

// Copies of a ValueTree share one node, so the lambdas below all work on the tree passed in. They
// replace those of the envelope shown before; for an LFO the old ones stay, with the ruler row
// collapsed.
void QLEnvelopeHolder::showEnvelope (bool timed, juce::ValueTree tree, const juce::String& prefix)
{
    timelineRow->setHeight (timed ? 15.0f : 0.0f);
    controlsNode->setWidth (timed ? 95.0f : QLFlexNode::undefined);

    if (timed)
    {
        jassert (prefix.isNotEmpty());   // a timed envelope names its property group

        auto& c = *controls;
        c.getLoopButton().setToggleState ((bool) tree.getProperty (prefix + "loop"), juce::dontSendNotification);
        c.getReleaseButton().setToggleState ((bool) tree.getProperty (prefix + "release"), juce::dontSendNotification);
        c.getRandomDirectionButton().setToggleState ((bool) tree.getProperty (prefix + "rnddir", 0), juce::dontSendNotification);
        // Hidden first because the doppler and pitch branches do not mention this button; the
        // others settle it through showRandomDirection.
        c.getRandomDirectionButton().setVisible (false);

        if (prefix == "tsedoppler")
        {
            c.showRange ((int) tree.getProperty (prefix + "range", 8), 1, 24);
        }
        else if (prefix == "tsepitch")
        {
            c.showRange ((int) tree.getProperty (prefix + "range", 0), 0, 60);
        }
        else if (prefix == "tsedirection" || prefix == "tsepan")
        {
            c.showRange (-1, 0, 0);
            c.showRandomDirection ((bool) tree.getProperty (prefix + "rnddir", 0), true);
        }
        else
        {
            c.showRange (-1, 0, 0);
            c.showRandomDirection (false, false);
        }

        // The callbacks are stored in child components and test this reference before they touch
        // the holder.
        juce::WeakReference<QLEnvelopeHolder> self (this);
        timelineAdjuster->onAdjust = [self, tree, prefix] (bool up)
        {
            if (self == nullptr)
                return;
            // One step is a quarter: 3 becomes 3.25 or 2.75. At the minimum of 0.5 a step down
            // asks for 0.25, which setDuration lifts back to 0.5.
            const float current = (float) tree.getProperty (prefix + "duration", 3);
            self->setDuration (tree, prefix, current + (up ? 0.25f : -0.25f));
        };

        const float d = (float) tree.getProperty (prefix + "duration", 3);
        timeline->setDuration (d);
        c.duration = d;

        c.onLoopChanged = [self, tree, prefix] (bool on) mutable
        {
            if (self != nullptr)
                tree.setProperty (prefix + "loop", on, nullptr);
        };
        c.onReleaseChanged = [self, tree, prefix] (bool on) mutable
        {
            if (self != nullptr)
                tree.setProperty (prefix + "release", on, nullptr);
        };
        c.onRandomDirectionChanged = [self, tree, prefix] (bool on) mutable
        {
            if (self != nullptr)
                tree.setProperty (prefix + "rnddir", on, nullptr);
        };
        c.onRangeChanged = [self, tree, prefix] (float v) mutable
        {
            // The cast drops the fraction, so a control value of 7.9 is stored as 7.
            if (self != nullptr)
                tree.setProperty (prefix + "range", (int) v, nullptr);
        };
        c.onDurationChanged = [self, tree, prefix] (float seconds)
        {
            if (self != nullptr)
                self->setDuration (tree, prefix, seconds);
        };
    }

    // The new row height and column width count only after a layout, and getViewHeight is right
    // for the new envelope only from here on.
    resized();
}

// The one path for duration edits. NaN is ignored since it would pass through the limits; 400 is
// stored as 300. The value is read back from the tree so that ruler and controls show what was
// really stored.
void QLEnvelopeHolder::setDuration (juce::ValueTree tree, const juce::String& prefix, float seconds)
{
    if (std::isnan (seconds))
        return;
    const float v = juce::jlimit (minimumDuration, maximumDuration, seconds);
    const juce::Identifier property (prefix + "duration");
    tree.setProperty (property, (double) v, nullptr);
    const float stored = (float) tree.getProperty (property, v);
    timeline->setDuration (stored);
    controls->duration = stored;
    repaint();
}

int QLEnvelopeHolder::getViewHeight() const
{
    return viewport.getHeight();
}

int QLEnvelopeHolder::getScrollY() const
{
    return viewport.getViewPositionY();
}

void QLEnvelopeHolder::setScrollY (int y)
{
    viewport.setViewPosition (viewport.getViewPositionX(), y);
}

QLEnvelopeComponent* QLEnvelopeHolder::getCurrentEditor() const
{
    const int index = (int) currentEnvelopeIndex.getValue();
    return juce::isPositiveAndBelow (index, editors.size()) ? editors.getUnchecked (index) : nullptr;
}

//==============================================================================
juce::File QLEnvelopeHolder::getUserPresetFolder()
{
    // Without a support folder the result is an empty File, which findUserPresets turns into an
    // empty list.
    const auto support = QLApplication::getInstance()->getSupportFolder();
    jassert (support != juce::File());   // the support folder is set before any sampler page exists
    if (support == juce::File())
        return {};
    return support.getChildFile ("Ferrite").getChildFile ("Envelopes");
}

juce::Array<juce::File> QLEnvelopeHolder::findUserPresets (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};
    // Links are followed, but never round a loop back into a folder already being searched.
    return folder.findChildFiles (juce::File::findFiles, true, "*.xml", juce::File::FollowSymlinks::noCycles);
}

juce::PopupMenu QLEnvelopeHolder::createEnvelopeMenu (juce::Array<juce::File>& presetFiles) const
{
    presetFiles = findUserPresets (getUserPresetFolder());

    juce::PopupMenu presets;
    presets.addItem (sineId, juce::translate ("Sine Wave"));
    presets.addItem (squareId, juce::translate ("Square Wave"));
    presets.addItem (triangleId, juce::translate ("Triangle Wave"));
    presets.addItem (sawtoothId, juce::translate ("Sawtooth Wave"));
    bool headed = false;
    for (int i = 0; i < presetFiles.size(); ++i)
    {
        const auto& file = presetFiles.getReference (i);
        // A hidden file gets no item but still uses up its number: with a, a hidden b, and c, the
        // ids are 300 and 302. The header appears only once a visible file turns up.
        if (file.isHidden())
            continue;
        if (! headed)
        {
            presets.addSectionHeader (juce::translate ("User Presets"));
            headed = true;
        }
        presets.addItem (firstUserPresetId + i, file.getFileNameWithoutExtension());
    }

    // Without a layer the tree is invalid and its properties read as 0, so both retrigger items
    // show no tick.
    const auto tree = layerHolder != nullptr ? layerHolder->effectTree : juce::ValueTree();
    juce::PopupMenu menu;
    menu.addSubMenu (juce::translate ("Presets"), presets);
    menu.addItem (invertId, juce::translate ("Invert Current Envelope"));
    menu.addSeparator();
    menu.addItem (resetId, juce::translate ("Reset Current Envelope"));
    menu.addSeparator();
    menu.addItem (copyId, juce::translate ("Copy Current Envelope"));
    // A cheap test that only greys the item out; the text is parsed when the item is chosen.
    menu.addItem (pasteId, juce::translate ("Paste Current Envelope"),
                  juce::SystemClipboard::getTextFromClipboard().contains ("envelopes"));
    menu.addSeparator();
    menu.addItem (retriggerOneId, juce::translate ("Retrigger LFO 1"), true, (double) tree.getProperty (retriggerOne) > 0.5);
    menu.addItem (retriggerTwoId, juce::translate ("Retrigger LFO 2"), true, (double) tree.getProperty (retriggerTwo) > 0.5);
    return menu;
}

void QLEnvelopeHolder::showEnvelopeMenu()
{
    juce::Array<juce::File> presetFiles;
    auto menu = createEnvelopeMenu (presetFiles);
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    // The menu is asynchronous, so the panel may be gone when it closes. The file list travels
    // along by value: an id then still means the file the user saw, even if the folder has changed
    // since.
    juce::Component::SafePointer<QLEnvelopeHolder> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (gearButton.get()),
                        [self, presetFiles] (int result)
                        {
                            if (self != nullptr)
                                self->envelopeMenuItemChosen (result, presetFiles);
                        });
}

void QLEnvelopeHolder::envelopeMenuItemChosen (int id)
{
    envelopeMenuItemChosen (id, findUserPresets (getUserPresetFolder()));
}

void QLEnvelopeHolder::envelopeMenuItemChosen (int id, const juce::Array<juce::File>& presetFiles)
{
    if (id <= 0)
        return;

    // Handled before the editor lookup, because these switches belong to the layer and work with
    // no current editor.
    if (id == retriggerOneId || id == retriggerTwoId)
    {
        if (layerHolder == nullptr)
            return;
        const auto& property = id == retriggerOneId ? retriggerOne : retriggerTwo;
        const bool on = (double) layerHolder->effectTree.getProperty (property) > 0.5;
        layerHolder->setParameter (property.toString(), on ? 0.0f : 1.0f, false, false);
        return;
    }

    auto* editor = getCurrentEditor();
    if (editor == nullptr)
        return;

    switch (id)
    {
        case resetId:       editor->reset(); return;
        case invertId:      editor->invert(); return;
        case copyId:
        {
            const auto state = editor->createStateTree();
            if (state.isValid())
                juce::SystemClipboard::copyTextToClipboard (state.toXmlString());
            return;
        }
        case pasteId:
        {
            const auto state = QLEnvelopeComponent::parseStateText (juce::SystemClipboard::getTextFromClipboard());
            if (state.isValid())
                editor->setState (state, true);
            return;
        }
        case sineId:        applyPresetPoints (*editor, sinePoints, true); return;
        case squareId:      applyPresetPoints (*editor, squarePoints, false); return;
        case triangleId:    applyPresetPoints (*editor, trianglePoints, false); return;
        case sawtoothId:    applyPresetPoints (*editor, sawtoothPoints, false); return;
        default: break;
    }

    // Item 302 asks for position 2. Both the list's bounds and the file are tested, since the file
    // may have been deleted while the menu was open; text that does not parse leaves the editor as
    // it was.
    if (id >= firstUserPresetId)
    {
        const int position = id - firstUserPresetId;
        if (! juce::isPositiveAndBelow (position, presetFiles.size()))
            return;
        const auto& file = presetFiles.getReference (position);
        if (! file.existsAsFile())
            return;
        const auto state = QLEnvelopeComponent::parseStateText (file.loadFileAsString());
        if (state.isValid())
            editor->setState (state, true);
    }
}

//==============================================================================
void QLEnvelopeHolder::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    juce::Path outer;
    outer.addRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f);
    g.setColour (juce::Colours::black);
    g.fillPath (outer);
    g.setColour (juce::Colour (0xff464557));
    g.strokePath (outer, juce::PathStrokeType (2.0f));

    juce::Path inner;
    inner.addRoundedRectangle (2.5f, 2.5f, juce::jmax (w - 5.0f, 0.0f), juce::jmax (h - 5.0f, 0.0f), 5.0f);
    g.setColour (juce::Colour (0xff323232));
    g.fillPath (inner);

    const float m = juce::jmax (h - 10.0f, 0.0f);
    if (m > 100.0f)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, 5);
        // Turns the text to read upwards: a point (x, y) lands at (y, m - x), so the text box
        // covers x from 3 to 19 and runs from the bottom to the top.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, m));
        g.setColour (juce::Colour (0xffebeaea));
        g.drawText (juce::translate ("ENVELOPES"), juce::Rectangle<float> (0.0f, 3.0f, m, 16.0f), juce::Justification::centred, true);
    }
}

// Lays out the frame, then stacks the editors at one viewport height each. The content is shifted
// by the current row at once: row 2 at a height of 120 puts it at -240.
void QLEnvelopeHolder::resized()
{
    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (root);

    const int viewWidth = viewport.getWidth(), viewHeight = viewport.getHeight();
    int y = 0;
    for (auto* editor : editors)
    {
        editor->setBounds (0, y, viewWidth - 3, viewHeight);
        y = editor->getBottom();
    }

    gearButton->setBounds (2, getHeight() - 24, 20, 20);
    content->setBounds (0, -viewHeight * (int) currentEnvelopeIndex.getValue(), viewWidth, y);
}
