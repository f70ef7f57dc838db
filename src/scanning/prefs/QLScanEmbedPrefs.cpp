/*
 * Builds the page from a single table: one row gives a toggle bound to a property of the tree
 * passed in, and a label that explains it. The constructor makes the components first, then a
 * column of flex nodes that point at them, and sets the size last. That size change runs
 * resized(), which places the components from the nodes and then fits the page's height to its
 * content. The two arrays and the table share one index, so their order has to agree.
 */
#include "scanning/prefs/QLScanEmbedPrefs.h"

#include "platform/flex/QLFlexNode.h"
#include "scanning/background/ScanningFonts.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/layout/QLYogaLayout.h"

#include <iterator>

namespace
{
// One switch and its explanation. The key is the property name in the preferences tree, so
// changing it detaches the switch from values already stored under it.
struct ScanEmbedSwitch
{
    const char* text;
    const char* key;
    const char* labelName;
    const char* labelText;
    // The layout does not measure the text: this is the fixed height the label gets, so a longer
    // explanation needs a larger number here.
    float labelHeight;
    float labelBottom;
};

// In display order.
const ScanEmbedSwitch scanEmbedSwitches[] = {
    { "FLAC EXTENDED EMBEDDING", "flacInterop", "flacLabel",
      "Normally Quillon embed's JUST its own container chunk into FLAC files to keep things compact.\r"
      "If using FLAC files in REAPER or for distribution you may want to embed extra metadata chunks for interoperability.",
      45.0f, 5.0f },
    { "CANTAR MODE GROUPING", "cantarMode", "cantarLabel",
      "The Cantar field recorder names multi-mono files with a _1 nomenclature\r"
      "This conflicts with Quillon's use of _1 to make new file names.  Normally these files are scanned in separately.\r"
      "By enabling Cantar mode, you tell Quillon you want files named that way to be grouped together.  You have to enable this before scanning.",
      55.0f, 5.0f },
    { "COMMIT FERRITE REGIONS BACK TO FILE", "commitRegions", "ferriteHelp",
      "When capturing regions for use in Ferrite, do you want the regions saved into the file so they recall the next time you use it?\r"
      "File needs to be accessible and writable.",
      35.0f, 5.0f },
    { "SCAN GEOLOCATION FROM ASSIGNED PICTURES", "scanGeo", "geoHelp",
      "If you use a smartphone to capture pictures while out recording, you can ask Quillon to read and fill out this GPS/GeoLocation data.",
      35.0f, 5.0f },
    { "EMBED GEOLOCATION INTO SOUND FILES", "embedGeo", "embedHelp",
      "As geolocation can tell viewers a lot about where you recorded the sounds, you may want to keep this option off for privacy reasons.",
      35.0f, 0.0f },
    { "READ SHOOTDATE WHEN ASSIGNING PICTURES", "scanShootDate", "shootHelp",
      "Some cameras and phones will embed some metadata with the date and time of when it was taken.  With this option on, this metadata is moved to the ShootDate field.",
      35.0f, 25.0f },
};

// The node refers to the component without owning it. The caller has to insert the node into a
// tree, since it is freed through that tree's root.
QLFlexNode* scanEmbedNode (juce::Component* component, float height, float left, float bottom)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    node->setHeight (height);
    node->setMargin (QLFlexNode::Edge::Left, left);
    node->setMargin (QLFlexNode::Edge::Bottom, bottom);
    return node;
}
}

void QLScanEmbedPrefs::FreeLayout::operator() (QLFlexNode* node) const
{
    // The child nodes are held by no smart pointer, so freeing has to go down from the root.
    QLFlexNode::freeRecursive (node);
}

QLScanEmbedPrefs::QLScanEmbedPrefs (const juce::ValueTree& v5Prefs)
    : preferences (v5Prefs)
{
    helpButton = std::make_unique<QLHelpButton> ("prefs-scanning", juce::Colour (0xffadd8e6));
    addAndMakeVisible (*helpButton);

    // Made cantar first, as the page always has (the children's order is the focus order); the
    // arrays keep the display order.
    for (int i = 0; i < (int) std::size (scanEmbedSwitches); ++i)
    {
        // Empty slots let set() fill the arrays in any order. On an empty array set (1) would
        // append at slot 0, and the set (0) after it would delete that component.
        switches.add (nullptr);
        labels.add (nullptr);
    }

    // Has to name each table row exactly once: a row left out would keep null pointers in both
    // arrays, and the layout loop below would use them.
    for (int index : { 1, 0, 2, 3, 4, 5 })
    {
        const auto& entry = scanEmbedSwitches[index];
        auto* toggle = switches.set (index, new juce::ToggleButton (entry.text));
        // The null undo manager keeps these changes out of any undo history.
        toggle->getToggleStateValue().referTo (preferences.getPropertyAsValue (entry.key, nullptr));
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffd3d3d3));
        addAndMakeVisible (*toggle);

        auto* label = labels.set (index, new juce::Label (entry.labelName, entry.labelText));
        label->setFont (scanningInterfaceFont (12.0f));
        // A minimum scale of 1 stops the label from squeezing its text horizontally to make it
        // fit.
        label->setMinimumHorizontalScale (1.0f);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3).withAlpha (0.4f));
        label->setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (*label);
    }

    layout.reset (QLFlexNode::create());
    layout->setFlexDirection (QLFlexNode::Direction::Column);
    layout->setFlexGrow (1.0f);
    layout->setMargin (QLFlexNode::Edge::All, 15.0f);
    // Starts the first switch 10 pixels below the 30 pixel title band that paint() fills.
    layout->setMargin (QLFlexNode::Edge::Top, 40.0f);

    // Appending at the current child count alternates switch and label down the column. The first
    // pair takes 25 + 45 + 5 = 75 pixels.
    for (int i = 0; i < switches.size(); ++i)
    {
        const auto& entry = scanEmbedSwitches[i];
        layout->insertChild (scanEmbedNode (switches[i], 25.0f, 0.0f, 0.0f), layout->getChildCount());
        layout->insertChild (scanEmbedNode (labels[i], entry.labelHeight, 20.0f, entry.labelBottom), layout->getChildCount());
    }

    // Stays last: it calls resized() at once, which uses the layout and the help button. The 500
    // is provisional, as resized() replaces it with the height of the content.
    setSize (600, 500);
}

QLScanEmbedPrefs::~QLScanEmbedPrefs()
{
    // The nodes point at the components, so they go while those still exist. The member order,
    // with layout last, gives the same result.
    layout.reset();
}

juce::Array<juce::ToggleButton*> QLScanEmbedPrefs::getSwitches() const
{
    // The pointers stay owned by the page and are valid only as long as it exists.
    return juce::Array<juce::ToggleButton*> (switches.begin(), switches.size());
}

juce::Array<juce::Label*> QLScanEmbedPrefs::getLabels() const
{
    return juce::Array<juce::Label*> (labels.begin(), labels.size());
}

void QLScanEmbedPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (scanningInterfaceFont (15.0f));
    g.drawText ("SCANNING & EMBEDDING", juce::Rectangle<int> (0, 0, getWidth(), 36), juce::Justification::centred, false);
}

void QLScanEmbedPrefs::resized()
{
    // An undefined height lets the column take what its children need, 435 pixels with the present
    // table. Adding 40 for the top margin makes the page 475 high.
    layout->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyRootLayout (layout.get());
    helpButton->setTopLeftPosition (5, 5);

    const int height = juce::roundToInt (layout->getLayoutHeight()) + 40;

    // setSize() calls resized() again. The width is unchanged, so the second pass finds the same
    // height and the recursion stops.
    if (getHeight() != height)
        setSize (getWidth(), height);
}
