/*
 * Builds the colour panel, lays it out and turns the choices of its presets menu into writes on
 * two preference trees. The constructor makes one row per colour key of getEntries(), in that
 * order, then the extra chits, and last a flex tree that points at them and that resized()
 * measures. Presets and imports put colour texts into `colours` and the `altRowColors` flag into
 * `v5Prefs`; they touch no row, because the chits listen to their trees and repaint themselves. An
 * export reads the same two trees, so its file has the shape that an import looks for.
 */
#include "app/customisation/QLColourCustomizationComponent.h"
#include "platform/files/FileReplacement.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "foundation/formats/QLJuceXml.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "search/look/QLCaptionFont.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
/** One colour of the four schemes: its text in "Reset to V5 Look", "Reset to v4.5 Look",
    "Reset to Light Theme" and "Reset to Classic Theme", null where a scheme leaves it alone.
    The texts are written as they stand (mixed case). */
struct QLColourPresetRow
{
    // The property name in the colours tree, which must match the tree's spelling exactly; both
    // "Color" and "Colour" endings occur.
    const char* key;
    // Indexed by the preset's menu id minus one, so the order of the four texts is tied to the
    // MenuItem enum.
    const char* values[4];
};

// Rows with a single text belong to the V5 look alone; the other three schemes leave those
// properties as they are. The table also holds `bgColor` and `selectionColor`, which have no row
// in the panel, while `tableScrollbarColour` and `highlightedTextColor` have a row but are in no
// scheme.
const QLColourPresetRow qlColourPresets[] = {
    { "mainWinBGColor",         { "FF30373A", "ff5f686d", "ffffffff", "ff000064" } },
    { "controlTextColor",       { "FFFFFFFF", "ffc5cdd3", "ff000000", "ff00fa00" } },
    { "playedColor",            { "FFCCAC4D", "ffadc3ff", "ffffffff", "ff646782" } },
    { "selectionColor",         { "ff2f6089", nullptr, nullptr, nullptr } },
    { "waveSelectionColor",     { "ff2f6089", "ff2f6089", "ff343434", "ffff2600" } },
    { "bgColor",                { "ff000000", nullptr, nullptr, nullptr } },
    { "tableBGColor",           { "FF212D32", "ff1c1c1c", "ffffffff", "ff050d41" } },
    { "tableFontColor",         { "fff4f4f4", "fff4f4f4", "ff000000", "fffefc00" } },
    { "tableGridColor",         { "FF363B44", "ff2d2d2d", "ffb9b9b9", "ff1d1305" } },
    { "textSelectionColor",     { "FF605555", "ff4150aa", "ffb2d7ff", "ffff2600" } },
    { "waveColor",              { "FFA3A3A3", "ff9e938b", "ffe8e2bd", "fffffc00" } },
    { "identColor",             { "ff9e938b", nullptr, nullptr, nullptr } },
    { "waveBGColor",            { "FF191919", "ff000000", "ff5e5d52", "ff000000" } },
    { "mdPanelBGColor",         { "FF2B2B2B", nullptr, nullptr, nullptr } },
    { "toolbarBGColor",         { "FF333333", nullptr, nullptr, nullptr } },
    { "toolbarIconColor",       { "FFF3F3BC", nullptr, nullptr, nullptr } },
    { "toolbarTextColor",       { "ffeeeeee", nullptr, nullptr, nullptr } },
    { "fbBackgroundColour",     { "FF090325", nullptr, nullptr, nullptr } },
    { "fbTextColour",           { "ffeeeeee", nullptr, nullptr, nullptr } },
    { "fbSelectionColour",      { "FF787878", nullptr, nullptr, nullptr } },
    { "fbOutlineColour",        { "FF515151", nullptr, nullptr, nullptr } },
    { "fbHeadingColour",        { "FFececec", nullptr, nullptr, nullptr } },
    { "fbScrollbarColour",      { "FF7D7D7D", nullptr, nullptr, nullptr } },
    { "mdPanelLabelColor",      { "FFEBEB2E", nullptr, nullptr, nullptr } },
    { "summaryBGColor",         { "ffF5F4F5", nullptr, nullptr, nullptr } },
    { "summaryTextColor",       { "ff000000", nullptr, nullptr, nullptr } },
    { "mdPanelScrollbarColor",  { "ff5c5c70", nullptr, nullptr, nullptr } },
    { "mdPanelTextColor",       { "fffcfcfc", nullptr, nullptr, nullptr } },
    { "spottingBGColor",        { "FF30373A", nullptr, nullptr, nullptr } },
    { "spottingTextColor",      { "FFD7D7D7", nullptr, nullptr, nullptr } },
    { "spottingSelectionColor", { "FFA0A4E6", nullptr, nullptr, nullptr } },
    { "spottingScrollColor",    { "FF7275A4", nullptr, nullptr, nullptr } },
};

// The `altRowColors` flag of each scheme, in the same column order as QLColourPresetRow::values;
// only the light theme turns it on.
const bool qlPresetAlternateRows[4] = { false, false, true, false };

// Appends a new node as the last child of `owner`, so the order of calls is the order on screen.
// The component is only pointed at, never owned; a null one makes a plain container. The node
// itself is freed with the root by freeRecursive.
QLFlexNode* qlColourPanelNode (QLFlexNode* owner, juce::Component* component = nullptr)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    owner->insertChild (node, owner->getChildCount());
    return node;
}

/** A line of two controls below the columns: a 200-wide label and an 80-wide control. */
void qlColourPanelLine (QLFlexNode* root, juce::Component& label, juce::Component& control, float topMargin)
{
    auto* line = qlColourPanelNode (root);
    line->setFlexDirection (QLFlexNode::Direction::Row);
    line->setHeight (25.0f);
    line->setMargin (QLFlexNode::Edge::Top, topMargin);
    qlColourPanelNode (line, &label)->setWidth (200.0f);
    auto* chit = qlColourPanelNode (line, &control);
    chit->setWidth (80.0f);
    // Leaves 20 of the line's 25 for the control.
    chit->setMargin (QLFlexNode::Edge::Bottom, 5.0f);
}

// `name` is the component name and stays untranslated; only `text` goes through the translation
// table.
void qlStyleCaption (juce::Label& label, const juce::String& name, const juce::String& text,
                     juce::Justification justification, juce::Colour colour)
{
    label.setName (name);
    label.setText (juce::translate (text), juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setFont (QLCaptionFont::getFont (12.0f));
    label.setColour (juce::Label::textColourId, colour);
}
}

//==============================================================================
const juce::StringArray& QLColourCustomizationComponent::getEntries()
{
    // Made on the first call and kept for the life of the process, so the returned reference stays
    // valid. The first column has 13 keys and the second 19, which makes 32 rows.
    static const juce::StringArray entries {
        "=", "mainWinBGColor", "controlTextColor", "-", "tableBGColor", "tableFontColor", "tableGridColor",
        "tableScrollbarColour", "textSelectionColor", "highlightedTextColor", "playedColor", "-", "waveBGColor",
        "waveColor", "waveSelectionColor", "identColor",
        "=", "mdPanelBGColor", "mdPanelScrollbarColor", "mdPanelLabelColor", "mdPanelTextColor", "-",
        "spottingBGColor", "spottingTextColor", "spottingSelectionColor", "spottingScrollColor", "-",
        "summaryBGColor", "summaryTextColor", "-", "toolbarBGColor", "toolbarIconColor", "toolbarTextColor", "-",
        "fbBackgroundColour", "fbTextColour", "fbSelectionColour", "fbOutlineColour", "fbHeadingColour", "fbScrollbarColour",
    };
    return entries;
}

// A ValueTree is a handle to shared data, so the copies given to the rows and chits all edit the
// same properties. `root` starts empty but needs its deleter here, since a unique_ptr with a
// function pointer as deleter has no default constructor.
QLColourCustomizationComponent::QLColourCustomizationComponent (juce::ValueTree coloursTree)
    : colours (std::move (coloursTree)),
      v5Prefs (QLApplication::getInstance()->v5Prefs),
      root (nullptr, &QLFlexNode::freeRecursive)
{
    helpButton = std::make_unique<QLHelpButton> ("prefs-colours", juce::Colour (0xFFADD8E6));
    addAndMakeVisible (*helpButton);

    presetsButton = std::make_unique<QLInterfaceButton> ("presets", false);
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath ("menu");
    // An ARGB value of 0 is fully transparent.
    style.toggledOnColour = 0;
    style.fillColour = 0xFFD3D3D3;
    style.outlineColour = 0;
    // The same 25 as the button's node and line in buildLayout().
    style.width = style.height = 25;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 5;
    style.placement = juce::Justification::centred;
    presetsButton->setStyle (style, false);
    presetsButton->clicked.connect ([this] (bool) { showPresetsMenu(); });
    addAndMakeVisible (*presetsButton);

    qlStyleCaption (presetsLabel, "unlockLabel", "Colour Presets", juce::Justification::centredLeft, juce::Colours::white);
    addAndMakeVisible (presetsLabel);

    // The rows are made in entry order with the markers skipped, and buildLayout() relies on that
    // to pair them with the entries again by counting. The OwnedArray owns them; the parent
    // component does not.
    for (auto& entry : getEntries())
        if (entry != "=" && entry != "-")
            addAndMakeVisible (rows.add (new QLColourCustomizationRow (entry, colours)));

    qlStyleCaption (spectrumLabel, "spectrumLabel", "Spectrum Colour", juce::Justification::centredRight, juce::Colour (0xFFD3D3D3));
    addAndMakeVisible (spectrumLabel);
    spectrumChit = std::make_unique<QLSpectrumChit> ("spectrumColour", v5Prefs);
    addAndMakeVisible (*spectrumChit);

    qlStyleCaption (miniLabel, "minicolourLabel", "Mini Waveform Colour", juce::Justification::centredRight, juce::Colour (0xFFD3D3D3));
    addAndMakeVisible (miniLabel);
    // This colour lives in the "mini" child of `v5Prefs`. The child is created when absent,
    // because an invalid tree could not hold the property the chit writes.
    miniChit = std::make_unique<QLColourChit> ("waveformColour", v5Prefs.getOrCreateChildWithName ("mini", nullptr));
    addAndMakeVisible (*miniChit);

    // Must come last: the layout dereferences the chits and stores plain pointers to the controls
    // made above.
    buildLayout();
}

// Defined here and not in the header, where the two button types are only forward declared and
// their unique_ptrs could not delete them. `root` is the last member, so the nodes go before the
// controls they point at.
QLColourCustomizationComponent::~QLColourCustomizationComponent() = default;

// Builds the node tree once; resized() then only recalculates it. The taller second column sets
// the height of the columns: 19 rows and 4 gaps of 25 each give 575. The three lines below add 45,
// 25 and 55 with their margins, 700 in all.
void QLColourCustomizationComponent::buildLayout()
{
    root.reset (QLFlexNode::create());
    root->setFlexDirection (QLFlexNode::Direction::Column);
    root->setMargin (QLFlexNode::Edge::All, 15.0f);
    // Replaces the 15 on this one edge, so that the content starts 10 below the 30-pixel title
    // band of paint().
    root->setMargin (QLFlexNode::Edge::Top, 40.0f);

    auto* columns = qlColourPanelNode (root.get());
    columns->setFlexDirection (QLFlexNode::Direction::Row);

    QLFlexNode* column = nullptr;
    bool gap = false;
    int rowIndex = 0;
    for (auto& entry : getEntries())
    {
        if (entry == "=")
        {
            column = qlColourPanelNode (columns);
            // Both columns grow by the same factor and share the width.
            column->setFlexGrow (1.0f);
            gap = false;
            continue;
        }
        if (entry == "-")
        {
            // A gap adds no node; it is remembered and becomes the top margin of the next row. Two
            // markers in a row thus give one gap, and one right before a new column gives none.
            gap = true;
            continue;
        }

        // Counts colour keys only, in step with the constructor's loop. It advances before the
        // column check, so a skipped key does not shift the rows after it.
        auto* row = rows[rowIndex++];
        if (column == nullptr)
        {
            jassertfalse;   // a colour key before the first column
            continue;
        }
        auto* leaf = qlColourPanelNode (column, row);
        leaf->setHeight (25.0f);
        if (gap)
            leaf->setMargin (QLFlexNode::Edge::Top, 25.0f);
        gap = false;
    }

    qlColourPanelLine (root.get(), spectrumLabel, *spectrumChit, 20.0f);
    qlColourPanelLine (root.get(), miniLabel, *miniChit, 0.0f);

    auto* presetsLine = qlColourPanelNode (root.get());
    presetsLine->setFlexDirection (QLFlexNode::Direction::Row);
    presetsLine->setHeight (25.0f);
    presetsLine->setMargin (QLFlexNode::Edge::Top, 30.0f);
    qlColourPanelNode (presetsLine, presetsButton.get())->setWidth (25.0f);
    auto* caption = qlColourPanelNode (presetsLine, &presetsLabel);
    caption->setFlexGrow (1.0f);
    caption->setMargin (QLFlexNode::Edge::Top, 5.0f);
}

void QLColourCustomizationComponent::resized()
{
    // The width is given and the height left undefined, so the height follows from the content.
    root->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyRootLayout (root.get());
    helpButton->setTopLeftPosition (5, 5);

    // The page scrolls the panel: it is as tall as its content, whatever it was given.
    setSize (getWidth(), (int) root->getLayoutHeight() + 50);
}

void QLColourCustomizationComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF323030));
    g.setColour (juce::Colour (0xFF5B5B5E));
    // The title band; the help button, placed at (5, 5) by resized(), starts inside it.
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xFFE8E8E8));
    g.setFont (QLCaptionFont::getFont (15.0f));
    // The text box is 36 high over a band of 30, which puts the centre of the title at 18 instead
    // of 15.
    g.drawText (juce::translate ("COLOURS"), juce::Rectangle<int> (0, 0, getWidth(), 36), juce::Justification::centred, false);
}

//==============================================================================
void QLColourCustomizationComponent::showPresetsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (v5Look, juce::translate ("Reset to V5 Look"));
    menu.addItem (v45Look, juce::translate ("Reset to v4.5 Look"));
    menu.addItem (lightTheme, juce::translate ("Reset to Light Theme"));
    menu.addItem (classicTheme, juce::translate ("Reset to Classic Theme"));
    menu.addSeparator();
    menu.addItem (exportColours, juce::translate ("Export Current Colours"));
    menu.addItem (importColours, juce::translate ("Import Colours"));

    // The menu returns at once and its callback runs later, when the panel may already be gone;
    // the SafePointer is null by then, and the choice is dropped.
    juce::Component::SafePointer<QLColourCustomizationComponent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (presetsButton.get()),
                        [safeThis] (int id)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleMenuChoice (id);
                        });
}

void QLColourCustomizationComponent::handleMenuChoice (int id)
{
    // The range test needs the four scheme ids to stay consecutive. An id outside the known ones,
    // such as 0, falls through all the branches.
    if (id >= v5Look && id <= classicTheme)
        applyPreset (id);
    else if (id == exportColours)
        exportColourScheme();
    else if (id == importColours)
        importColourScheme();
}

void QLColourCustomizationComponent::applyPreset (int preset)
{
    // The method is public, and this check keeps the index below inside both tables.
    if (preset < v5Look || preset > classicTheme)
        return;

    // Light theme, for example, has id 3 and takes column 2: `mainWinBGColor` becomes "ffffffff"
    // and `altRowColors` becomes true.
    const int column = preset - 1;
    // A null text skips the property, so the result depends on what was there before: after V5 and
    // then the light theme, `toolbarBGColor` still has its V5 value.
    for (auto& row : qlColourPresets)
        if (row.values[column] != nullptr)
            colours.setProperty (row.key, juce::String (row.values[column]), nullptr);
    v5Prefs.setProperty ("altRowColors", qlPresetAlternateRows[column], nullptr);
}

// Puts the flag on the root as "1" or "0", with a missing property counting as off, and the
// colours as attributes of one child element.
std::unique_ptr<juce::XmlElement> QLColourCustomizationComponent::createPresetXml() const
{
    auto document = std::make_unique<juce::XmlElement> ("colorPreset");
    document->setAttribute ("altRowColors", (bool) v5Prefs.getProperty ("altRowColors", false) ? "1" : "0");
    if (auto copy = colours.createXml())
    {
        // createXml() names the element after the tree's type; applyPresetFile() looks for
        // "colours", so the name is set here whatever the type is.
        copy->setTagName ("colours");
        // The document takes ownership of the child, hence the release().
        document->addChildElement (copy.release());
    }
    return document;
}

bool QLColourCustomizationComponent::writePreset (const juce::File& target) const
{
    // Written beside the target and moved over it only when complete: a failed write leaves an
    // existing scheme file as it was.
    const auto document = createPresetXml();
    return writeFileWhole (target, [&document] (juce::OutputStream& out)
    {
        document->writeTo (out);
        return true;
    }).wasOk();
}

// Waits for the dialog and then settles the name: "blue" becomes "blue.txt", "my.scheme" becomes
// "my.txt", and "Blue.TXT" stays, since the extension is compared without regard to case.
void QLColourCustomizationComponent::exportColourScheme()
{
    QLChooserRequest request;
    request.title = juce::translate ("Choose Export Location");
    request.patterns = "*.txt";
    request.mode = QLChooserRequest::Mode::save;
    request.warnAboutOverwriting = true;

    const auto chosen = QLChooserPresenter::chooseOne (request);
    // An empty File means that the dialog was cancelled.
    if (chosen == juce::File())
        return;

    // The dialog warned about the name the user typed; a forced ".txt" may land on another
    // file, which deserves its own warning.
    const auto target = chosen.hasFileExtension ("txt") ? chosen : chosen.withFileExtension ("txt");
    // Asks only when the name was changed and the new one is taken; an unchanged name was already
    // covered by the dialog's own warning.
    if (target != chosen && target.existsAsFile()
        && ! QLAlertPresenter::askOkCancel (juce::translate ("Export Current Colours"),
                                            "\"" + target.getFileName() + "\" already exists. Do you want to replace it?"))
        return;

    if (! writePreset (target))
        QLAlertPresenter::showMessage (juce::translate ("Export Current Colours"),
                                       "The colours could not be written to \"" + target.getFullPathName() + "\".");
}

void QLColourCustomizationComponent::importColourScheme()
{
    QLChooserRequest request;
    request.title = juce::translate ("Choose Colour Preset");
    request.patterns = "*.txt";
    request.mode = QLChooserRequest::Mode::openFiles;

    const auto chosen = QLChooserPresenter::chooseOne (request);
    if (chosen != juce::File())
        applyPresetFile (chosen);
}

void QLColourCustomizationComponent::applyPresetFile (const juce::File& file)
{
    // A null document means the file did not parse; leaving here keeps both trees unchanged.
    auto document = parseJuceXml (file);
    if (document == nullptr)
        return;

    // Whatever the root is called, its flag and its colours are taken.
    v5Prefs.setProperty ("altRowColors", document->hasAttribute ("altRowColors")
                                             ? juce::var (document->getStringAttribute ("altRowColors"))
                                             : juce::var(),
                         nullptr);

    // The flag has been written by now, so a document without this child changes `altRowColors`
    // alone.
    auto* scheme = document->getChildByName ("colours");
    if (scheme == nullptr)
    {
        jassertfalse;   // a preset without colours
        return;
    }

    // Attributes are copied by name, as text, just as applyPreset() writes them. A colour that the
    // file does not list keeps its present value.
    for (int i = 0; i < scheme->getNumAttributes(); ++i)
        colours.setProperty (scheme->getAttributeName (i), scheme->getAttributeValue (i), nullptr);
}
