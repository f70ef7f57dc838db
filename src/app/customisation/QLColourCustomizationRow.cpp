/*
 * Pairs a translated caption with a colour chit for one key. The constructor first gets hold of
 * the label table, which all living rows share, then looks up its own caption and hands the tree
 * to the chit. After that the row only does layout; reading, writing and repainting the colour are
 * the chit's work.
 */
#include "app/customisation/QLColourCustomizationRow.h"

#include "platform/flex/QLFlexNode.h"
#include "search/look/QLCaptionFont.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
// Returns the living table, or builds a new one when no row holds it. The static is a weak_ptr, so
// it never keeps the table alive itself; each row's `labels` member does.
std::shared_ptr<const QLColourCustomizationRow::LabelMap> qlSharedColourLabels()
{
    // Kept only while a row holds it: the panel's rows come and go with the preferences page.
    static std::weak_ptr<const QLColourCustomizationRow::LabelMap> shared;
    // Of the panel's 32 rows the first finds nothing here and builds the table; the other 31 take
    // this way out.
    if (auto labels = shared.lock())
        return labels;

    // The texts are kept untranslated, and the row translates its own. Two texts occur twice, for
    // `waveBGColor` and `bgColor` and for `waveSelectionColor` and `selectionColor`, so a text
    // does not identify a key.
    auto labels = std::make_shared<const QLColourCustomizationRow::LabelMap> (QLColourCustomizationRow::LabelMap {
        { "mainWinBGColor", "Main Window Background Colour" },
        { "controlTextColor", "Interface Text Colour" },
        { "tableBGColor", "Main Results Background Colour" },
        { "tableFontColor", "Main Results Text Colour" },
        { "tableGridColor", "Main Results Grid Colour" },
        { "tableScrollbarColour", "Main Results Scrollbar Colour" },
        { "textSelectionColor", "Selected Highlight Colour" },
        { "highlightedTextColor", "Selected Text Colour" },
        { "playedColor", "Played Text Colour" },
        { "waveBGColor", "Waveform Background Colour" },
        { "waveColor", "Waveform Colour" },
        { "waveSelectionColor", "Waveform Selection Colour" },
        { "identColor", "Waveform Auto-Identified Region Colour" },
        { "mdPanelBGColor", "Metadata Panel Background Colour" },
        { "mdPanelScrollbarColor", "Metadata Panel Scrollbar Colour" },
        { "mdPanelLabelColor", "Metadata Panel Label Colour" },
        { "mdPanelTextColor", "Metadata Panel Text Colour" },
        { "spottingBGColor", "Spotting Panel Background Colour" },
        { "spottingTextColor", "Spotting Panel Text Colour" },
        { "spottingSelectionColor", "Spotting Panel Selection Colour" },
        { "spottingScrollColor", "Spotting Panel Scroll Thumb Colour" },
        { "summaryBGColor", "Summary Pane Background Colour" },
        { "summaryTextColor", "Summary Pane Text Colour" },
        { "toolbarBGColor", "Toolbar Background Colour" },
        { "toolbarIconColor", "Toolbar Icon Colour" },
        { "toolbarTextColor", "Toolbar Text Colour" },
        { "fbBackgroundColour", "Filter Browser Background Colour" },
        { "fbTextColour", "Filter Browser Text Colour" },
        { "fbSelectionColour", "Filter Browser Selection Colour" },
        { "fbOutlineColour", "Filter Browser Outline Colour" },
        { "fbHeadingColour", "Filter Browser Heading Colour" },
        { "fbScrollbarColour", "Filter Browser Scrollbar Colour" },
        { "bgColor", "Waveform Background Colour" },
        { "selectionColor", "Waveform Selection Colour" },
    });
    shared = labels;
    return labels;
}
}

// `labels` has to be set before the body runs, because labelFor() reads it.
QLColourCustomizationRow::QLColourCustomizationRow (const juce::String& key, juce::ValueTree colours)
    : labels (qlSharedColourLabels()), chit (key, std::move (colours))
{
    label.setName ("colorLabel");
    label.setText (juce::translate (labelFor (key)), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    label.setFont (QLCaptionFont::getFont (12.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFD3D3D3));
    addAndMakeVisible (label);
    addAndMakeVisible (chit);
}

QLColourCustomizationRow::~QLColourCustomizationRow() = default;

// The lookup is exact and respects case, so a key must be spelled as in the table.
juce::String QLColourCustomizationRow::labelFor (const juce::String& key) const
{
    const auto found = labels->find (key);
    if (found == labels->end())
    {
        jassertfalse;   // a colour key without a label
        return {};
    }
    return found->second;
}

// Builds a small node tree, applies it to the two children and frees it on return; unlike the
// panel, the row keeps no layout between calls.
void QLColourCustomizationRow::resized()
{
    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> root (QLFlexNode::create(), &QLFlexNode::freeRecursive);
    root->setFlexDirection (QLFlexNode::Direction::Row);

    auto* labelNode = QLFlexNode::create();
    labelNode->setWidth (200.0f);
    labelNode->setContext (&label);
    root->insertChild (labelNode, 0);

    auto* chitNode = QLFlexNode::create();
    chitNode->setWidth (50.0f);
    // The margin comes on top of the width: the chit starts at 200 + 2 = 202, and a row 25 high
    // leaves it 21.
    chitNode->setMargin (QLFlexNode::Edge::All, 2.0f);
    chitNode->setContext (&chit);
    root->insertChild (chitNode, 1);

    root->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (root.get(), 0, 0, false);
}
