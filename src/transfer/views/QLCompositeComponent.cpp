/*
 * Edits the settings for joining several sounds into one file, and runs the join. The controls
 * work on one ValueTree: some are bound to its properties, others write theirs from a listener
 * callback. startCompositing checks folder, sounds and formats, then gives a copy of the tree to a
 * QLCompositeTransfer, along with a pointer to the progress value and a callback for its end.
 * While the page lives, a run ends through compositeFinished or cancelCompositing; both restore
 * the controls and report through doneFunction.
 */
#include "transfer/views/QLCompositeComponent.h"

#include "app/preferences/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "transfer/derived/QLCompositeTransfer.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
// The index ties id, text and toggle together, so both arrays must keep the same order. The id is
// what the "active" property stores, and startCompositing tests for "m", so a changed id no longer
// fits stored settings.
const char* const compositePolicyIds[3] = { "m", "l", "u" };
const char* const compositePolicyTexts[3] = { "Samplerates & bit depths must match", "Downsample sr & bit depth to lowest",
                                              "Upsample sr & bit depth to highest" };

// A valid tree from the caller wins, then the application's "composite" settings, created if
// absent, then a detached tree when there is no application. A ValueTree is a handle to shared
// data, so edits on the page change the chosen tree itself.
juce::ValueTree compositeOptionsTree (const juce::ValueTree& given)
{
    if (given.isValid())
        return given;
    auto app = QLApplication::getInstance();
    return app != nullptr ? app->v5Prefs.getOrCreateChildWithName ("composite", nullptr) : juce::ValueTree ("composite");
}
}

QLCompositeComponent::QLCompositeComponent (juce::ValueTree tree)
    : options (compositeOptionsTree (tree)), pathRow (options)
{
    helpButton = std::make_unique<QLHelpButton> ("combine", juce::Colour (0xffe8e8e8));
    addAndMakeVisible (optionsPanel);
    addAndMakeVisible (*helpButton);

    for (size_t i = 0; i < policyToggles.size(); ++i)
    {
        auto& toggle = policyToggles[i];
        toggle = std::make_unique<juce::ToggleButton> (compositePolicyTexts[i]);
        toggle->setComponentID (compositePolicyIds[i]);
        toggle->setRadioGroupId (1, juce::dontSendNotification);
        toggle->setLookAndFeel (&radioLook);
        toggle->setToggleState (options.getProperty ("active", "m").toString() == compositePolicyIds[i], juce::dontSendNotification);
        toggle->addListener (this);
        optionsPanel.addAndMakeVisible (*toggle);
    }

    addCaption (typeCaption, TRANS ("File Type") + ":");
    for (int i = 0; i < fileTypeEntries.size(); ++i)
        fileTypeBox.addItem (fileTypeEntries[i].upToFirstOccurrenceOf (":", false, false), i + 1);
    // Entries read "label:value": for "A:b" the box shows A and the tree holds b. Item ids are the
    // index plus one, because a ComboBox keeps id 0 for no selection, so a match at index 2
    // selects id 3. Without a match the first entry is shown.
    int shown = 1;
    for (int i = 0; i < fileTypeEntries.size(); ++i)
        if (fileTypeEntries[i].fromFirstOccurrenceOf (":", false, false) == options.getProperty ("fileType").toString())
            shown = i + 1;
    fileTypeBox.setSelectedId (shown, juce::dontSendNotification);
    fileTypeBox.addListener (this);
    optionsPanel.addAndMakeVisible (fileTypeBox);

    addCaption (schemeCaption, TRANS ("Naming Scheme") + " :");
    schemeText.setEditable (true, false, false);
    schemeText.getTextValue().referTo (options.getPropertyAsValue ("filenameScheme", nullptr));
    optionsPanel.addAndMakeVisible (schemeText);

    addCaption (limitCaption, TRANS ("Filename Length Limit") + ":");
    // The range is set before the binding, because a slider holds its value to its current range:
    // a stored length could otherwise be clipped to the default range and written back.
    limitSlider.setRange (0.0, 255.0, 1.0);
    limitSlider.getValueObject().referTo (options.getPropertyAsValue ("filenameLimit", nullptr));
    optionsPanel.addAndMakeVisible (limitSlider);

    optionsPanel.addAndMakeVisible (pathRow);

    addCaption (spacingCaption, TRANS ("Item Spacing") + ":");
    spacingSlider.setRange (0.0, 10.0, 0.025);
    spacingSlider.setTextValueSuffix (" " + TRANS ("seconds"));
    spacingSlider.getValueObject().referTo (options.getPropertyAsValue ("spacing", nullptr));
    optionsPanel.addAndMakeVisible (spacingSlider);

    regionsToggle.getToggleStateValue().referTo (options.getPropertyAsValue ("ferriteregions", nullptr));
    markersToggle.getToggleStateValue().referTo (options.getPropertyAsValue ("markers", nullptr));
    optionsPanel.addAndMakeVisible (regionsToggle);
    optionsPanel.addAndMakeVisible (markersToggle);

    optionsPanel.addChildComponent (progressBar);
    optionsPanel.addChildComponent (cancelButton);
    optionsPanel.addAndMakeVisible (createButton);
    createButton.addListener (this);
    cancelButton.addListener (this);

    // The layout nodes take the toggles' raw pointers, so the toggles must have been created by
    // now.
    buildLayout();
    resetControls();
}

QLCompositeComponent::~QLCompositeComponent()
{
    transfer.reset();   // stops its thread and waits
    // The toggles drop radioLook here, so that none still points to it while the members are
    // destroyed.
    for (auto& toggle : policyToggles)
        toggle->setLookAndFeel (nullptr);
    QLFlexNode::freeRecursive (layout);
}

void QLCompositeComponent::addCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    optionsPanel.addAndMakeVisible (label);
}

void QLCompositeComponent::buildLayout()
{
    using Edge = QLFlexNode::Edge;
    layout = QLFlexNode::create();
    layout->setFlexDirection (QLFlexNode::Direction::Column);
    layout->setMargin (Edge::All, 10.0f);
    layout->setMargin (Edge::Top, 40.0f);

    for (size_t i = 0; i < policyToggles.size(); ++i)
        layout->appendNewChild (policyToggles[i].get(), QLFlexNode::undefined, 23.0f);
    // Index 2 is the last policy toggle; this holds only while the toggles are the first children
    // added.
    layout->getChild (2)->setMargin (Edge::Bottom, 10.0f);

    const auto row = [this] (float height)
    {
        auto* node = layout->appendNewChild (nullptr, QLFlexNode::undefined, height);
        node->setFlexDirection (QLFlexNode::Direction::Row);
        return node;
    };

    auto* typeRow = row (20.0f);
    typeRow->appendNewChild (&typeCaption, 150.0f, 20.0f);
    typeRow->appendNewChild (&fileTypeBox, 110.0f, 20.0f);

    auto* schemeRow = row (20.0f);
    schemeRow->setMargin (Edge::Top, 5.0f);
    schemeRow->appendNewChild (&schemeCaption, 150.0f, 20.0f);
    auto* scheme = schemeRow->appendNewChild (&schemeText, QLFlexNode::undefined, 20.0f);
    scheme->setFlexGrow (1.0f);
    scheme->setMargin (Edge::Right, 20.0f);

    auto* limitRow = row (20.0f);
    limitRow->setMargin (Edge::Top, 5.0f);
    limitRow->appendNewChild (&limitCaption, 150.0f, 20.0f);
    limitRow->appendNewChild (&limitSlider, 150.0f, 20.0f);

    layout->appendNewChild (&pathRow, QLFlexNode::undefined, 55.0f)->setMargin (Edge::Top, 10.0f);

    auto* spacingRow = row (20.0f);
    spacingRow->setMargin (Edge::Top, 15.0f);
    spacingRow->appendNewChild (&spacingCaption, 95.0f, 20.0f);
    spacingRow->appendNewChild (&spacingSlider, 150.0f, 20.0f);

    auto* regions = layout->appendNewChild (&regionsToggle, QLFlexNode::undefined, 23.0f);
    regions->setMargin (Edge::Top, 10.0f);
    regions->setMargin (Edge::Horizontal, 10.0f);
    layout->appendNewChild (&markersToggle, QLFlexNode::undefined, 23.0f)->setMargin (Edge::Horizontal, 10.0f);

    // The bottom row sits on the lower edge, its buttons packed to the right.
    auto* spacer = layout->appendNewChild();
    spacer->setFlexGrow (1.0f);
    auto* bottom = row (20.0f);
    bottom->setJustifyContent (QLFlexNode::Justify::FlexEnd);
    bottom->setMargin (Edge::Bottom, 10.0f);
    auto* bar = bottom->appendNewChild (&progressBar, QLFlexNode::undefined, 20.0f);
    // The bar takes the width the buttons leave. With margins, the buttons need 80 and 70 and the
    // bar's own margins 10, so a row of 580 gives a bar of 420.
    bar->setFlexGrow (1.0f);
    bar->setMargin (Edge::Horizontal, 5.0f);
    bottom->appendNewChild (&cancelButton, 70.0f, 20.0f)->setMargin (Edge::Horizontal, 5.0f);
    bottom->appendNewChild (&createButton, 60.0f, 20.0f)->setMargin (Edge::Horizontal, 5.0f);
}

void QLCompositeComponent::resetControls()
{
    running = false;
    optionsPanel.setEnabled (true);
    progressBar.setVisible (false);
    cancelButton.setVisible (false);
    progress = 0.0;
    createButton.setVisible (true);
    createButton.setEnabled (true);
}

void QLCompositeComponent::comboBoxChanged (juce::ComboBox* box)
{
    // With nothing selected the id is 0 and the index -1, for which a StringArray returns an empty
    // string; that has no colon, so the stored type is kept.
    const auto entry = fileTypeEntries[box->getSelectedId() - 1];
    jassert (entry.containsChar (':'));
    if (entry.containsChar (':'))
        options.setProperty ("fileType", entry.fromFirstOccurrenceOf (":", false, false), nullptr);
}

void QLCompositeComponent::buttonClicked (juce::Button* button)
{
    if (button == &createButton)
    {
        startCompositing();
        return;
    }
    if (button == &cancelButton)
    {
        cancelCompositing();
        return;
    }
    // In a radio group the toggle being switched off can report a click too, so only the one that
    // is now on writes its id.
    for (auto& toggle : policyToggles)
        if (button == toggle.get() && toggle->getToggleState())
            options.setProperty ("active", toggle->getComponentID(), nullptr);
}

// Returns false when a check fails, before any control is locked or the tree is changed, and
// without calling doneFunction. True means only that the run has started; its outcome comes later
// through doneFunction.
bool QLCompositeComponent::startCompositing()
{
    juce::Logger::writeToLog ("Compositing Audio Files");

    const juce::File folder (options.getProperty ("xferPath").toString());
    if (! juce::File::isAbsolutePath (options.getProperty ("xferPath").toString()) || ! folder.isDirectory())
    {
        QLAlertPresenter::showMessage ("Invalid Transfer Path", "The transfer path does not exist, please check the path and try again",
                                       QLAlert::Icon::none);
        return false;
    }

    jassert (soundsFunction != nullptr);
    if (! soundsFunction)
        return false;
    const auto items = soundsFunction();
    if (items.isEmpty())
    {
        QLAlertPresenter::showMessage ("No files selected", "Select some files in the main results that you want to combine and try again.",
                                       QLAlert::Icon::none);
        return false;
    }

    // Missing metadata reads as empty text. Values are compared as text, so two sounds without a
    // bit depth match each other, while one without it and one with "24" do not.
    const auto valueOf = [] (const playerAttributes& item, const char* key)
    {
        return item.metadata != nullptr ? item.metadata->getString (key) : juce::String();
    };
    const auto& first = items.getReference (0);
    const auto depth = valueOf (first, "BitDepth"), rate = valueOf (first, "SampleRate");
    int maxChannels = first.metadata != nullptr ? first.metadata->getInt ("Channels", 1) : 1;
    const bool mustMatch = options.getProperty ("active", "m").toString() == "m";

    // Comparing each later sound with the first is enough to find a mismatch. Rates of 44100,
    // 44100 and 48000 stop at the third sound under "m", but pass under "l" or "u".
    for (int i = 1; i < items.size(); ++i)
    {
        const auto& item = items.getReference (i);
        maxChannels = juce::jmax (maxChannels, item.metadata != nullptr ? item.metadata->getInt ("Channels", 1) : 1);
        if (maxChannels > 2)
        {
            QLAlertPresenter::showMessage ("Channel Count Too High", "Higher Channel Counts need for testing, this process is aborted.",
                                           QLAlert::Icon::none);
            return false;
        }
        if (mustMatch && valueOf (item, "BitDepth") != depth)
        {
            QLAlertPresenter::showMessage ("BitDepth Mismatch",
                                           "The bit depths of the files don't match.  Choose whether you want to up or downsample.",
                                           QLAlert::Icon::none);
            return false;
        }
        if (mustMatch && valueOf (item, "SampleRate") != rate)
        {
            QLAlertPresenter::showMessage ("SampleRate Mismatch",
                                           "The sample rates of the files don't match.  Choose whether you want to up or downsample.",
                                           QLAlert::Icon::none);
            return false;
        }
    }

    optionsPanel.setEnabled (false);
    createButton.setEnabled (false);
    progressBar.setVisible (true);
    cancelButton.setVisible (true);
    // The cancel button and the progress stay usable while the options are locked.
    cancelButton.setEnabled (true);
    // Written before the copy is taken, so that the transfer receives it; a mono and a stereo
    // sound give 2.
    options.setProperty ("maxchannels", maxChannels, nullptr);

    // The transfer works on its own copy, so later edits on the page cannot reach a run in
    // progress or touch a tree that another thread is reading.
    transfer = std::make_unique<QLCompositeTransfer> (&progress, options.createCopy());
    juce::Component::SafePointer<QLCompositeComponent> safe (this);
    // If run 1 is cancelled, runNumber goes to 2; a late end of run 1 then compares 1 with 2 and
    // is dropped, and the next start is run 3.
    const int run = ++runNumber;
    // A run's end posted just before it was cancelled or replaced is not this run's end.
    transfer->completionCallback = [safe, run] (const juce::File& file)
    {
        if (safe != nullptr && safe->runNumber == run)
            safe->compositeFinished (file);
    };
    running = true;
    transfer->start (items);
    return true;
}

void QLCompositeComponent::cancelCompositing()
{
    // Raised before the transfer is destroyed, so that an end posted while it stops is already out
    // of date. The cancel is reported below instead, so doneFunction hears of it once.
    ++runNumber;
    transfer.reset();
    resetControls();
    jassert (doneFunction != nullptr);
    if (doneFunction)
        doneFunction (false, {});
}

void QLCompositeComponent::compositeFinished (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    resetControls();
    // A run that wrote nothing is no success, whatever the path says.
    const bool written = file != juce::File() && file.existsAsFile();
    // The controls are reset by now, so the receiver finds the page ready for another run. A run
    // without a written file gives the same answer as a cancel: false and an empty file.
    if (doneFunction)
        doneFunction (written, written ? file : juce::File());
}

void QLCompositeComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (15.0f);
    g.drawText ("COMBINE FILES TO NEW FILE", 0, 0, getWidth(), 36, juce::Justification::centred);

    if (layout != nullptr && layout->getLayoutHeight() > 10.0f)
    {
        g.setColour (juce::Colour (0xff4f4f4f));
        g.fillRoundedRectangle (layout->getLayoutLeft(), layout->getLayoutTop(), layout->getLayoutWidth(), layout->getLayoutHeight(), 5.0f);
    }
}

void QLCompositeComponent::resized()
{
    helpButton->setTopLeftPosition (5, 5);
    // The panel covers the whole page from its origin, so positions worked out for the page also
    // hold for the controls inside the panel. The help button is outside the layout tree and is
    // placed by hand.
    optionsPanel.setBounds (getLocalBounds());
    layout->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyRootLayout (layout);
    repaint();
}
