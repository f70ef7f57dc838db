/*
 * Builds the waveform preferences page and ties its controls to the "ovPrefs" branch of the
 * application's extra preferences. Toggles share their value directly with a property of that
 * tree, while the two combo boxes go through comboBoxChanged(), which stores the chosen duration
 * in seconds. Positions come from a flex layout tree built once in the constructor; resized()
 * calculates it for the current width and then adjusts the page's own height to the result. The
 * preference tree must be fetched before the controls are bound, and the layout must exist before
 * the first setSize().
 */
#include "waveform/prefs/QLWaveformPrefs.h"

#include "app/preferences/QLApplication.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
    const juce::Colour waveformPrefsTextColour (0xffd3d3d3);
    const juce::Colour waveformPrefsHelpColour (0xff868686);

    /** A sampler font when its face was registered, else the default font at that height. */
    juce::Font waveformPrefsFont (const juce::String& family, const juce::String& style, float height)
    {
        auto fonts = QLSamplerFonts::getInstance();
        if (QLFreeType::getInstance()->hasFace (family, style))
            return FTFont::makeFont (family, style, height);
        return juce::Font (height);
    }

    juce::Font waveformPrefsHelpFont()   { return waveformPrefsFont ("Roboto", "Regular", 13.0f); }
    juce::Font waveformPrefsLabelFont()  { return waveformPrefsFont ("Barlow", "SemiBold", 15.0f); }

    juce::String waveformPrefsSeconds (float seconds)
    {
        // The number in its shortest form: "0.5", "1", "30".
        const auto number = seconds == std::floor (seconds) ? juce::String ((int) seconds) : juce::String (seconds);
        return number + " seconds";
    }

    // A size of 0 or less leaves that side to the layout.
    QLFlexNode* waveformPrefsNode (QLFlexNode* parent, juce::Component* component, float width, float height)
    {
        return parent->appendNewChild (component, width > 0.0f ? width : QLFlexNode::undefined,
                                       height > 0.0f ? height : QLFlexNode::undefined);
    }
}

// Creates the controls in an order that matters: the preference tree first, then the bound toggles
// and filled combo boxes, then the listeners, and finally the layout and size. The names given to
// the labels are component names, not the text they show.
QLWaveformPrefs::QLWaveformPrefs (juce::ApplicationCommandManager* commands)
    : layoutRoot (nullptr, &QLFlexNode::freeRecursive),
      extraHelp ("viewExtraHelpHelp"), zoomHelp ("zoomHelp"), zoomLabel ("srlabel"),
      maxDurationHelp ("zoomDurationHelp"), maxDurationLabel ("srlabel"),
      zoomChoices { 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 30.0f },
      maxDurationChoices { { -1.0f, "No Limit" }, { 30.0f, "30 Seconds" }, { 60.0f, "1 minute" },
                           { 120.0f, "2 minutes" }, { 300.0f, "5 minutes" }, { 600.0f, "10 minutes" } }
{
    // The help button follows the preference that shows help; it is not made visible here.
    helpButton = std::make_unique<QLHelpButton> ("prefs-waveform", juce::Colour (0xffadd8e6));
    addChildComponent (*helpButton);

    // Created when absent, so the bindings below have a tree to write to even on a first run.
    ovPrefs = QLApplication::getInstance()->extraPrefs.getOrCreateChildWithName ("ovPrefs", nullptr);

    const auto bindToggle = [this] (juce::ToggleButton& toggle, const char* text, const char* key)
    {
        toggle.setButtonText (text);
        // The button's state and the property become one value: a click writes the preference and
        // an outside change moves the button, with no listener here. A property that is not set
        // yet reads as off. The null means that no undo manager records the change.
        toggle.getToggleStateValue().referTo (ovPrefs.getPropertyAsValue (key, nullptr));
        toggle.setColour (juce::ToggleButton::textColourId, waveformPrefsTextColour);
        addAndMakeVisible (toggle);
    };
    bindToggle (artworkToggle, "VIEW ARTWORK", "viewArtwork");
    bindToggle (timelineToggle, "VIEW TIMELINE", "viewTimeline");
    bindToggle (identToggle, "VIEW AUTODETECTED REGIONS", "viewIdentMarkers");
    bindToggle (trackLabelsToggle, "VIEW TRACK LABELS", "viewTrackLabels");
    bindToggle (markersToggle, "VIEW WAVE MARKERS", "viewMarkers");
    bindToggle (extraControlsToggle, "VIEW EXTRA WAVEFORM CONTROLS", "viewExtraControls");

    const auto helpLabel = [this] (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (waveformPrefsHelpFont());
        label.setColour (juce::Label::textColourId, waveformPrefsHelpColour);
        label.setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (label);
    };
    helpLabel (extraHelp, "Just to the right of all the Leg Picker labels are a whole slew of extra controls.  These inclde the "
                          "ability to modify what Quillon consider's auto regions, ability to go to the next/previous/capture.  "
                          "Recall of embedded DSP presets, etc.  If you are just dialog editing you may want to use all this "
                          "space just for the leg picker.");

    bindToggle (dragToggle, "VIEW DRAG TRANSFER BAR", "waveformDrag");

    juce::String zoomText ("Zoom to Duration allows you to use a key command to zoom the waveform area to fill a particular "
                           "duration.\rHitting this shortcut again will toggle back to your previous zoom.\rThe zoom focuses "
                           "on where your mouse pointer currently is within the waveform.\r");
    // The shortcut line is left out without a command manager, when the command is not registered,
    // or when it has no default key.
    if (commands != nullptr)
        if (auto* info = commands->getCommandForID (zoomToDurationCommand))
            if (! info->defaultKeypresses.isEmpty())
                zoomText << "\rThe current shortcut key is:" << info->defaultKeypresses.getReference (0).getTextDescription();
    helpLabel (zoomHelp, zoomText);

    const auto nameLabel = [this] (juce::Label& label, const juce::String& text)
    {
        label.setText (text + ":", juce::dontSendNotification);
        label.setFont (waveformPrefsLabelFont());
        label.setColour (juce::Label::textColourId, waveformPrefsTextColour);
        label.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
    };
    nameLabel (zoomLabel, "ZOOM TO DURATION");

    // A stored value that matches no choice selects the first one, 0.5 seconds. A property that is
    // missing reads as 5.0 and selects index 3.
    int zoomIndex = 0;
    const double storedZoom = (double) ovPrefs.getProperty ("zoomLevel", 5.0);
    for (int i = 0; i < (int) zoomChoices.size(); ++i)
    {
        // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected"; the index into
        // zoomChoices is therefore the id less 1.
        zoomCombo.addItem (waveformPrefsSeconds (zoomChoices[(size_t) i]), i + 1);
        // Exact comparison works because the property is written from these same floats, and a
        // float converts to double without loss.
        if ((double) zoomChoices[(size_t) i] == storedZoom)
            zoomIndex = i;
    }
    addAndMakeVisible (zoomCombo);

    helpLabel (maxDurationHelp, "Zoom to Maximum Duration allows you to choose the initial maximum duration to view in the "
                                "waveform when you first choose a sound.\rShort sounds will not be affected.\rUseful when you "
                                "have 30 minute takes and are always initally zooming in.\rNow you can choose the initial "
                                "amount to zoom.");
    nameLabel (maxDurationLabel, "ZOOM TO MAXIMUM DURATION");

    // The fallback is index 1, 30 seconds, while a missing property reads as -1 and selects "No
    // Limit" at index 0. A stored 45, for example, matches nothing and ends up as 30 seconds.
    int maxIndex = 1;
    const double storedMax = (double) ovPrefs.getProperty ("maxDurationToView", -1.0);
    for (int i = 0; i < (int) maxDurationChoices.size(); ++i)
    {
        maxDurationCombo.addItem (maxDurationChoices[(size_t) i].second, i + 1);
        if ((double) maxDurationChoices[(size_t) i].first == storedMax)
            maxIndex = i;
    }
    addAndMakeVisible (maxDurationCombo);

    // The asynchronous notification arrives after the listener is attached, so each box writes
    // its selection back once: a stored value that matches no choice is replaced.
    for (auto* box : { &zoomCombo, &maxDurationCombo })
        box->setJustificationType (juce::Justification::centred);
    zoomCombo.setSelectedItemIndex (zoomIndex, juce::sendNotificationAsync);
    maxDurationCombo.setSelectedItemIndex (maxIndex, juce::sendNotificationAsync);
    zoomCombo.addListener (this);
    maxDurationCombo.addListener (this);

    titleFont = waveformPrefsLabelFont().withHeight (15.0f);
    // Has to come before setSize() below, which calls resized() at once, and that uses layoutRoot.
    buildLayout();

    // The page's width as the preferences window's tabs show it; resized sets its height.
    setSize (990, 400);
}

// The boxes are members and outlive this body, so they are detached first and cannot call back
// into a page that is being destroyed.
QLWaveformPrefs::~QLWaveformPrefs()
{
    zoomCombo.removeListener (this);
    maxDurationCombo.removeListener (this);
}

// Matches the visible text exactly, including its capitals, so changing a caption in the
// constructor also changes what callers must ask for. Returns null when no toggle has the text.
juce::ToggleButton* QLWaveformPrefs::findToggle (const juce::String& text)
{
    for (auto* toggle : { &artworkToggle, &timelineToggle, &identToggle, &trackLabelsToggle, &markersToggle,
                          &extraControlsToggle, &dragToggle })
        if (toggle->getButtonText() == text)
            return toggle;
    return nullptr;
}

// Stores the duration itself and not the index, so choices can be added or reordered without
// changing what a saved preference means. Picking "2 minutes", index 3, stores 120.
void QLWaveformPrefs::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &zoomCombo)
    {
        const int index = zoomCombo.getSelectedItemIndex();
        const float value = juce::isPositiveAndBelow (index, (int) zoomChoices.size()) ? zoomChoices[(size_t) index] : 0.0f;
        if (! (value > 0.01f))
        {
            jassertfalse;
            juce::Logger::writeToLog ("QLWaveformPrefs: a zoom choice of " + juce::String (value));
        }
        ovPrefs.setProperty ("zoomLevel", value, nullptr);
    }
    else if (box == &maxDurationCombo)
    {
        const int index = maxDurationCombo.getSelectedItemIndex();
        // With nothing selected the index is -1, and the stored maximum stays as it was.
        if (juce::isPositiveAndBelow (index, (int) maxDurationChoices.size()))
            ovPrefs.setProperty ("maxDurationToView", maxDurationChoices[(size_t) index].first, nullptr);
    }
}

// Builds the tree that resized() calculates: a row with the toggles on the left and the two
// duration choices on the right. The nodes refer to the member components, so the tree is built
// once and reused. A control that gets no node here is not positioned by the layout.
void QLWaveformPrefs::buildLayout()
{
    layoutRoot.reset (QLFlexNode::create());
    // Keeps the controls below the 30-pixel title band that paint() draws.
    layoutRoot->setMargin (QLFlexNode::Edge::Top, 40.0f);
    layoutRoot->setFlexGrow (1.0f);

    auto* row = waveformPrefsNode (layoutRoot.get(), nullptr, 0.0f, 0.0f);
    row->setFlexDirection (QLFlexNode::Direction::Row);
    row->setFlexGrow (1.0f);

    auto* left = waveformPrefsNode (row, nullptr, 0.0f, 0.0f);
    left->setFlexGrow (1.0f);
    left->setMargin (QLFlexNode::Edge::All, 15.0f);
    // The order here is the order on the page, whatever the order of creation. Seven rows of 25
    // and the help text's 100 make 275 pixels, against 240 in the right column, so the left side
    // decides the page's height.
    for (auto* toggle : { &timelineToggle, &artworkToggle, &identToggle, &trackLabelsToggle, &markersToggle, &dragToggle,
                          &extraControlsToggle })
        waveformPrefsNode (left, toggle, 0.0f, 25.0f);
    waveformPrefsNode (left, &extraHelp, 0.0f, 100.0f);

    auto* right = waveformPrefsNode (row, nullptr, 0.0f, 0.0f);
    right->setFlexGrow (0.75f);
    right->setMargin (QLFlexNode::Edge::All, 15.0f);

    auto* zoomRow = waveformPrefsNode (right, nullptr, 0.0f, 25.0f);
    zoomRow->setFlexDirection (QLFlexNode::Direction::Row);
    waveformPrefsNode (zoomRow, &zoomLabel, 250.0f, 25.0f);
    waveformPrefsNode (zoomRow, &zoomCombo, 200.0f, 25.0f);
    // The text height is fixed and does not follow the label's content; a longer help text needs a
    // larger number here.
    waveformPrefsNode (right, &zoomHelp, 0.0f, 80.0f)->setMargin (QLFlexNode::Edge::Top, 10.0f);

    auto* maxRow = waveformPrefsNode (right, nullptr, 0.0f, 25.0f);
    maxRow->setFlexDirection (QLFlexNode::Direction::Row);
    maxRow->setMargin (QLFlexNode::Edge::Top, 10.0f);
    waveformPrefsNode (maxRow, &maxDurationLabel, 250.0f, 25.0f);
    waveformPrefsNode (maxRow, &maxDurationCombo, 200.0f, 25.0f);
    waveformPrefsNode (right, &maxDurationHelp, 0.0f, 80.0f)->setMargin (QLFlexNode::Edge::Top, 10.0f);
}

void QLWaveformPrefs::resized()
{
    // Only the width is given. The undefined height lets the tree take the height its content
    // needs, which is read back below.
    layoutRoot->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyRootLayout (layoutRoot.get());
    // Placed by hand because the help button has no node in the layout tree.
    helpButton->setTopLeftPosition (5, 5);

    // The page is as tall as its layout, plus room below it.
    const int height = (int) layoutRoot->getLayoutHeight() + 70;
    // setSize() calls resized() again. The height depends on the width alone, so the second pass
    // finds it equal and the recursion ends there; without the test it would rely on setSize()
    // ignoring an unchanged size.
    if (getHeight() != height)
        setSize (getWidth(), height);
}

// The title is centred in a box of 36 pixels over a band of 30, so it sits 3 pixels below the
// band's middle.
void QLWaveformPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (titleFont);
    g.drawText ("WAVEFORM PREFERENCES", 0, 0, getWidth(), 36, juce::Justification::centred, false);
}
