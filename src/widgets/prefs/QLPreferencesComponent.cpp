/*
 * Builds the General preferences page: controls bound straight to the application's preference
 * trees, so that a change is stored without a save step, and a flex tree that places them. The
 * constructor makes the controls and calls buildLayout last, which looks them up by name or key.
 * From then on resized turns a width into the page's height and reports it through onResized. The
 * font button, the token button and the http caption are not bound in this way and have their own
 * handlers.
 */
#include "widgets/prefs/QLPreferencesComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/launcher/QLLauncher.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/layout/QLYogaLayout.h"
#include "widgets/prefs/QLPrefsFonts.h"

namespace
{
const juce::Colour prefsTextColour (0xffd3d3d3);
const juce::Colour prefsHelpColour (0xff969696);      // the text colour darkened by 0.4
const juce::Colour prefsSupportColour (0xffafafaf);   // darkened by 0.2

// Stands in for the address source when the caller gives none; the texts keep the order in which
// the system lists the addresses.
juce::StringArray prefsMachineAddresses()
{
    juce::StringArray texts;
    for (auto& address : juce::IPAddress::getAllAddresses())
        texts.add (address.toString());
    return texts;
}

juce::StringArray prefsInstalledTypefaces()
{
    return juce::Font::findAllTypefaceNames();
}

using Edge = QLFlexNode::Edge;

/** A leaf node placing a component, appended to the parent. */
QLFlexNode* prefsNode (QLFlexNode* parent, juce::Component* component)
{
    auto* node = QLFlexNode::create();
    node->setContext (component);
    // Appending at the end makes the order of the calls the order on the page. The node then
    // belongs to its parent, and freeing the root frees it too.
    parent->insertChild (node, parent->getChildCount());
    return node;
}

QLFlexNode* prefsRow (QLFlexNode* parent)
{
    // A row has no component of its own and only groups its children.
    auto* node = prefsNode (parent, nullptr);
    node->setFlexDirection (QLFlexNode::Direction::Row);
    return node;
}
}

QLPreferencesComponent::QLPreferencesComponent (Sources sources)
    : layoutRoot (nullptr, &QLFlexNode::freeRecursive)
{
    // Each source is filled in by itself, so a caller may replace one and keep the machine's
    // answer for the other.
    if (! sources.addresses)
        sources.addresses = prefsMachineAddresses;
    if (! sources.typefaces)
        sources.typefaces = prefsInstalledTypefaces;

    auto app = QLApplication::getInstance();
    // Copies of a ValueTree share the same data, so controls bound to these two write into the
    // application's own preferences.
    auto v5 = app->v5Prefs, extra = app->extraPrefs;

    helpButton = std::make_unique<QLHelpButton> ("prefs-general", juce::Colour (0xffadd8e6));
    addChildComponent (*helpButton);   // it shows itself while helpVisible is on
    helpButton->setTopLeftPosition (5, 5);

    // The order of the calls from here on does not decide where a control appears; buildLayout
    // does. The first text is the caption, the second the preference key, which also becomes the
    // control's name.
    addToggle ("Autoplay when selection changes", "autoPlay", v5, true);
    addToggle ("Filter right panel artwork when searching", "filterArtwork", v5, true);
    addToggle ("Tag to spotting folder when spotting", "useSpottingPanel", v5, true);
    addToggle ("Visualize play history", "visualizePlayHistory", extra, true);
    addLabel ("tagSpotLabel", "Leave off unless you want to automatically tag sounds into the spotting panel.", false);
    addToggle ("Show Search Suggestions", "autosuggest", v5, true);

    // The server listens on the machine alone unless it is also opened to the network, where
    // every peer must show the server's token; only then does its caption name a LAN address.
    auto& http = addToggle ({}, "httpserver", v5, false);
    auto& network = addToggle ("On the network (with the token)", "httpserverNetwork", v5, true);
    // Read once: the caption lambda below keeps its own copy of the list.
    const auto addresses = sources.addresses();
    // A server switched on that could not take its port says so in its caption, and the
    // tooltip keeps the whole reason.
    if (httpServerState)
        httpStateValue.referTo (httpServerState());
    // The lambda refers to the two toggles by reference, which holds because the page's control
    // list owns them. It needs both inputs each time, the network toggle and the server's state,
    // so either change runs the whole of it.
    updateHttpCaption = [this, &http, &network, addresses]
    {
        const auto state = httpStateValue.toString();
        // A state of "port in use" makes the caption end in " - PORT IN USE"; an empty state adds
        // nothing.
        http.setButtonText (httpServerToggleText (addresses, network.getToggleState())
                            + (state.isNotEmpty() ? " - " + state.toUpperCase() : juce::String()));
        http.setTooltip (state);
    };
    // Neither listener has fired yet, and the http toggle was made with an empty text, so the
    // first caption is set by hand.
    updateHttpCaption();
    // onStateChange fires for hovering and pressing as well as for toggling; those extra calls
    // only set the same text again.
    network.onStateChange = [this] { updateHttpCaption(); };
    // A Value tells its listeners asynchronously, on the message thread, so the caption follows
    // the server's state shortly after it changes.
    httpStateValue.addListener (this);
    tokenButton = new juce::TextButton ("copyHttpToken");
    tokenButton->setButtonText (juce::translate ("Copy Token"));
    tokenButton->setTooltip (juce::translate ("Copies the token that peers on the network, and other users of this machine, give the http server."));
    tokenButton->addListener (this);
    addAndMakeVisible (controls.add (tokenButton));

    addToggle ("SIDE METADATA PANEL FOLLOWS FIELD ORDER", "mdpanelfollowfieldorder", v5, false);
    addLabel ("mdFollowLabel", "Toggle between the side panel displaying in the same order as your field order, or if you "
                               "can manually drag them in the panel to set the order.", false);
    addToggle ("DISPLAY MILLISECONDS IN DURATION", "preciseDuration", extra, false);
    addToggle ("RESET PITCH WHEN SELECTION CHANGES", "resetPitch", v5, false);
    addToggle ("AUTODETECT DAW SESSION CHANGE (IF POSSIBLE)", "autodetect", v5, false);
    addLabel ("detectLabel", "Only a few DAW's have a proper API to query for session info. (Reaper/Nuendo/Cubase).\r"
                             "For ProTools we do a little hack that works quite well with default ProTools settings", false);
    addToggle ("DISPLAY ALL WHEN LOCAL DATABASE CHANGES", "displayAllOnLocalDBChange", v5, false);
    addLabel ("dispHelp", "With this option unchecked, Quillon will keep the contents of your search field.", false);
    addToggle ("FALLBACK TO FILENAME SEARCH", "filenameSearch", v5, false);
    addLabel ("filenameSearchHelpLabel", "When a text search isn't found in the search index, fallback to slow searching the "
                                         "filename field for text that contains what you typed.", false);
    addToggle ("KEEP DRIVES FROM SLEEPING", "autoSpin", v5, false)
        .setTooltip (juce::translate ("Writes to a hidden file (.qlspinning) every few minutes on drives to keep them awake."));
    addToggle ("CLEAR SEARCH TERMS WHEN LOCKED", "clearTermsOnLock", v5, false)
        .setTooltip (juce::translate ("When Locked on a search result, clear any existing terms from a search when doing a new text search."));

    addLabel ("ttime", juce::translate ("TOOLTIP TIME") + ":", true);
    // The first text is the name that findControl looks for, the second the preference key; for
    // sliders the two differ.
    addSlider ("tooltime", "tooltipTime", 0.0, 5.0, 0.5, "seconds", false);
    addLabel ("ttHelpLabel", "The amount of time before a tooltip shows. 0 will never show.  Requires relaunch.", false)
        .setJustificationType (juce::Justification::centredLeft);
    addLabel ("heightLabel", juce::translate ("ROW HEIGHT") + ":", true);
    addSlider ("rowHeight", "tableRowHeight", 9.0, 64.0, 1.0, "points", false);

    // The mini waveform colour's row label has no place in the layout (it keeps a zero size),
    // as its swatch would not either; it is made so the page holds what it always held.
    addLabel ("minicolourLabel", juce::translate ("MINI WAVEFORM COLOUR") + ":", true);

    addLabel ("fontlabel", juce::translate ("FONT") + ":", true);
    fontButton = new juce::TextButton ("fontButton");
    // The button is not bound to the preference: it shows the name stored now, and applyChosenFont
    // renews it.
    fontButton->setButtonText (v5.getProperty ("tableFont").toString());
    fontButton->setTriggeredOnMouseDown (true);
    fontButton->addListener (this);
    addAndMakeVisible (controls.add (fontButton));
    addLabel ("fontHelp", "Relaunch after changing the default font.", false);
    addLabel ("fontSizelabel", juce::translate ("FONT HEIGHT") + ":", true);
    auto& fontSize = addSlider ("fontSize", "tableFontSize", 9.0, 50.0, 1.0, "points", true);
    fontSize.setColour (juce::Slider::textBoxTextColourId, prefsTextColour);
    fontSize.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff323030));
    fontSize.setColour (juce::Slider::textBoxHighlightColourId, prefsTextColour);

    revealButton = new QLInterfaceButton ("reveal", false);
    QLInterfaceButtonStyle style;
    style.normalPath = style.toggledPath = QLCustomization::getInstance()->getPath ("reveal");
    style.toggledOnColour = 0xff8ce8fc;
    style.fillColour = 0xffffffff;
    style.outlineColour = 0x00000000;
    style.width = style.height = 20;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 3;
    style.placement = juce::Justification::centred;
    revealButton->setStyle (style, true);
    // The connection is kept so that the destructor can cut it before the button is deleted.
    revealConnection = revealButton->clicked.connect ([this] (bool) { revealSupportFolder(); });
    addAndMakeVisible (controls.add (revealButton));

    auto& supportLabel = addLabel ("supportPathLabel", juce::translate ("CURRENT SUPPORT PATH") + ":", true);
    supportLabel.setColour (juce::Label::textColourId, prefsSupportColour);
    auto& supportPath = addLabel ("supportPath", {}, true);
    // The path is set as it is, with no translation. The label has the row style, which aligns to
    // the right, so the alignment is changed below.
    supportPath.setText (app->getSupportFolder().getFullPathName(), juce::dontSendNotification);
    supportPath.setColour (juce::Label::textColourId, prefsSupportColour);
    supportPath.setJustificationType (juce::Justification::centredLeft);

    addToggle ("CHECK FOR UPDATE ON LAUNCH", "checkForUpdate", v5, false);
    addToggle ("USE \"PRE-RELEASE\" VERSIONS", "prerelease", v5, false);
    addLabel ("preReleaseHelpLabel", "As features are being worked on they are sent out down a \"pre-release\" channel for "
                                     "users to try out.\rIf you like trying out new features enable the pre-release toggle, "
                                     "otherwise you will receive updates when they are generally released.", false)
        .setJustificationType (juce::Justification::centredLeft);

    // Bound to the preference like the toggles. The 0 means no limit on the length, and the two
    // flags make the text multi-line and editable.
    auto* rackPaths = new juce::TextPropertyComponent (v5.getPropertyAsValue ("rackPaths", nullptr),
                                                       juce::translate ("DSP PLUGIN PATHS"), 0, true, true);
    rackPaths->setComponentID ("rackPaths");   // its name is the title it shows
    rackPaths->setPreferredHeight (100);
    rackPaths->setColour (juce::TextPropertyComponent::backgroundColourId, juce::Colour (0xffc7c7c7));
    rackPaths->setTooltip (juce::translate ("Use semi-colons or new-lines to separate multiple paths."));
    addAndMakeVisible (controls.add (rackPaths));
    addLabel ("dspHelp", "Use semi-colons or new-lines to separate multiple paths.", false);

    // Read and sorted once. The font menu's item numbers are positions in this list, so its order
    // must stay the same between showing the menu and applying the choice.
    typefaceNames = sources.typefaces();
    typefaceNames.sort (true);

    // Must come after every control is made, because the layout finds them by name and stores
    // plain pointers to them.
    buildLayout();
}

QLPreferencesComponent::~QLPreferencesComponent()
{
    httpStateValue.removeListener (this);
    // The layout nodes point at the controls, so the tree goes before the controls do. The reveal
    // button's connection is cut before its button is deleted for the same reason.
    layoutRoot.reset();
    revealConnection.disconnect();
    controls.clear (true);
}

// Both hooks are static and shared by all pages. The token hook is tested at each click and may be
// set at any time; the state hook is read only in the constructor, so a page made before it is set
// does not follow the server.
std::function<void()> QLPreferencesComponent::copyHttpServerToken;
std::function<juce::Value()> QLPreferencesComponent::httpServerState;

void QLPreferencesComponent::valueChanged (juce::Value&)
{
    if (updateHttpCaption)
        updateHttpCaption();
}

// Names the first address that is not the loopback one. For a list with the loopback address first
// and a LAN address second, the caption names the second; a list with only the loopback address
// gives the plain caption, as does a server that is not on the network.
juce::String QLPreferencesComponent::httpServerToggleText (const juce::StringArray& addresses, bool onTheNetwork)
{
    // Upper-cased before the translation, so the translation tables must hold the upper-case text
    // as their key. addToggle does the same.
    const auto caption = juce::translate (juce::String ("Run internal http server").toUpperCase());
    if (! onTheNetwork)
        return caption;
    for (auto& address : addresses)
        if (address != "127.0.0.1")
            return caption + " - localhost:8080 or http://" + address + ":8080";
    return caption;
}

juce::ToggleButton& QLPreferencesComponent::addToggle (const juce::String& text, const juce::String& key,
                                                       juce::ValueTree tree, bool upperCase)
{
    auto* toggle = new juce::ToggleButton (juce::translate (upperCase ? text.toUpperCase() : text));
    toggle->setName (key);
    toggle->setColour (juce::ToggleButton::textColourId, prefsTextColour);
    // From here the toggle and the stored property are one value: the toggle shows what is stored,
    // and a click writes it back. The null means that no undo step is recorded.
    toggle->getToggleStateValue().referTo (tree.getPropertyAsValue (key, nullptr));
    addAndMakeVisible (controls.add (toggle));
    // A second way to reach the toggle, by key, which findToggle uses; the control list remains
    // the owner.
    togglesByKey.set (key, toggle);
    return *toggle;
}

juce::Label& QLPreferencesComponent::addLabel (const juce::String& name, const juce::String& text, bool rowStyle)
{
    // Row labels arrive already localised (their colon follows the translation).
    auto* label = new juce::Label (name, rowStyle ? text : juce::translate (text));
    if (rowStyle)
    {
        label->setFont (QLPrefsFonts::rowFont());
        label->setColour (juce::Label::textColourId, prefsTextColour);
        label->setJustificationType (juce::Justification::centredRight);
    }
    else
    {
        label->setFont (QLPrefsFonts::helpFont());
        label->setColour (juce::Label::textColourId, prefsHelpColour);
        label->setJustificationType (juce::Justification::topLeft);
    }
    addAndMakeVisible (controls.add (label));
    return *label;
}

// Sliders are always bound to the v5Prefs tree, whereas addToggle takes the tree from its caller.
juce::Slider& QLPreferencesComponent::addSlider (const juce::String& name, const juce::String& key, double low,
                                                 double high, double step, const juce::String& unit, bool typeable)
{
    auto* slider = new juce::Slider (juce::Slider::LinearBar, juce::Slider::TextBoxRight);
    slider->setName (name);
    // The second argument is "read only", hence the negation: a slider that is not typeable shows
    // its number but takes changes by dragging only.
    slider->setTextBoxStyle (juce::Slider::TextBoxRight, ! typeable, 50, 25);
    slider->setRange (low, high, step);
    slider->setTextValueSuffix (" " + juce::translate (unit));
    // Bound after the range is set, so the stored number meets this range and not the slider's
    // default one.
    slider->getValueObject().referTo (QLApplication::getInstance()->v5Prefs.getPropertyAsValue (key, nullptr));
    slider->setColour (juce::Slider::textBoxTextColourId, prefsTextColour);
    addAndMakeVisible (controls.add (slider));
    return *slider;
}

juce::Component* QLPreferencesComponent::findControl (const juce::String& nameOrKey) const
{
    // The component ID is compared too, because the plug-in paths box has its shown title as its
    // name. The first match in order of creation wins.
    for (auto* control : controls)
        if (control->getName() == nameOrKey || control->getComponentID() == nameOrKey)
            return control;
    return nullptr;
}

juce::ToggleButton* QLPreferencesComponent::findToggle (const juce::String& preferenceKey) const
{
    return togglesByKey[preferenceKey];
}

// Builds the tree once, top to bottom in the order of the calls. A name here must match the one
// given in the constructor: an unknown one gives null, and its node then takes up room without
// showing anything.
void QLPreferencesComponent::buildLayout()
{
    layoutRoot.reset (QLFlexNode::create());
    auto* root = layoutRoot.get();
    root->setMargin (Edge::All, 15.0f);
    // The single edge overrides Edge::All. 40 keeps the first row clear of the 30 pixel title
    // strip that paint draws.
    root->setMargin (Edge::Top, 40.0f);

    const auto toggle = [this] (const char* key) -> juce::Component* { return findToggle (key); };
    const auto control = [this] (const char* name) { return findControl (name); };
    // Returns the node so that a call can go on, for example to set its growth.
    const auto fixed = [] (QLFlexNode* node, float height) { node->setHeight (height); return node; };
    const auto helpNode = [&] (const char* name, float height, float bottom)
    {
        auto* node = fixed (prefsNode (root, control (name)), height);
        node->setMargin (Edge::Left, 20.0f);
        if (bottom > 0.0f)
            node->setMargin (Edge::Bottom, bottom);
        return node;
    };

    auto* updates = prefsRow (root);
    // The two grow factors share out the spare width in proportion: 1100 spare pixels give 350 to
    // the first toggle and 750 to the second.
    fixed (prefsNode (updates, toggle ("checkForUpdate")), 25.0f)->setFlexGrow (0.35f);
    fixed (prefsNode (updates, toggle ("prerelease")), 25.0f)->setFlexGrow (0.75f);
    helpNode ("preReleaseHelpLabel", 35.0f, 0.0f);

    for (auto* key : { "visualizePlayHistory", "autoPlay", "resetPitch", "autosuggest", "filterArtwork",
                       "clearTermsOnLock", "displayAllOnLocalDBChange" })
        fixed (prefsNode (root, toggle (key)), 25.0f);
    helpNode ("dispHelp", 25.0f, 0.0f);
    fixed (prefsNode (root, toggle ("filenameSearch")), 25.0f);
    helpNode ("filenameSearchHelpLabel", 25.0f, 0.0f);
    fixed (prefsNode (root, toggle ("autodetect")), 25.0f);
    helpNode ("detectLabel", 35.0f, 5.0f);
    fixed (prefsNode (root, toggle ("useSpottingPanel")), 25.0f);
    helpNode ("tagSpotLabel", 20.0f, 5.0f);
    fixed (prefsNode (root, toggle ("mdpanelfollowfieldorder")), 25.0f);
    helpNode ("mdFollowLabel", 20.0f, 5.0f);
    for (auto* key : { "preciseDuration", "autoSpin" })
        fixed (prefsNode (root, toggle (key)), 25.0f);
    auto* httpRow = fixed (prefsRow (root), 25.0f);
    // Takes the width that the 300 and 100 pixels of its two neighbours leave: in a row of 940
    // that is 540.
    prefsNode (httpRow, toggle ("httpserver"))->setFlexGrow (1.0f);
    prefsNode (httpRow, toggle ("httpserverNetwork"))->setWidth (300.0f);
    prefsNode (httpRow, tokenButton)->setWidth (100.0f);

    auto* tooltipRow = fixed (prefsRow (root), 25.0f);
    tooltipRow->setFlexGrow (1.0f);
    tooltipRow->setMargin (Edge::All, 5.0f);
    tooltipRow->setMargin (Edge::Left, 20.0f);
    prefsNode (tooltipRow, control ("ttime"))->setWidth (100.0f);
    auto* tooltipSlider = prefsNode (tooltipRow, control ("tooltime"));
    tooltipSlider->setWidth (80.0f);
    tooltipSlider->setMargin (Edge::Bottom, 5.0f);
    auto* tooltipHelp = prefsNode (tooltipRow, control ("ttHelpLabel"));
    tooltipHelp->setFlexGrow (1.0f);
    tooltipHelp->setMargin (Edge::Left, 5.0f);
    // The negative margin lifts the help text by 3 pixels against the rest of its row.
    tooltipHelp->setMargin (Edge::Top, -3.0f);

    auto* tableRow = prefsRow (root);
    tableRow->setMargin (Edge::Top, 10.0f);
    tableRow->setFlexGrow (1.0f);
    auto* tableColumn = prefsNode (tableRow, nullptr);
    tableColumn->setFlexGrow (0.5f);
    // Adds a line of a 100 pixel label and its value to the table column. It returns the line so
    // that the font line can take its help text as a third item.
    const auto tableLine = [&] (const char* label, juce::Component* value, float width)
    {
        auto* line = fixed (prefsRow (tableColumn), 25.0f);
        prefsNode (line, control (label))->setWidth (100.0f);
        auto* valueNode = prefsNode (line, value);
        valueNode->setWidth (width);
        // Leaves the value 20 of the line's 25 pixels.
        valueNode->setMargin (Edge::Bottom, 5.0f);
        return line;
    };
    tableLine ("heightLabel", control ("rowHeight"), 80.0f);
    auto* fontLine = tableLine ("fontlabel", fontButton, 100.0f);
    prefsNode (fontLine, control ("fontHelp"))->setFlexGrow (1.0f);
    tableLine ("fontSizelabel", control ("fontSize"), 80.0f);

    auto* rackNode = prefsNode (root, control ("rackPaths"));
    rackNode->setMargin (Edge::Left, 25.0f);
    rackNode->setMargin (Edge::Right, 25.0f);
    rackNode->setMargin (Edge::Top, 5.0f);
    // Takes the height from the preferred height set in the constructor, so the number is kept in
    // one place. The cast relies on this control being the text property box.
    rackNode->setHeight ((float) static_cast<juce::PropertyComponent*> (control ("rackPaths"))->getPreferredHeight());
    helpNode ("dspHelp", 20.0f, 5.0f);

    auto* supportRow = fixed (prefsRow (root), 25.0f);
    supportRow->setMargin (Edge::Top, 15.0f);
    prefsNode (supportRow, control ("supportPathLabel"))->setWidth (150.0f);
    auto* revealNode = prefsNode (supportRow, revealButton);
    revealNode->setWidth (20.0f);
    revealNode->setHeight (20.0f);
    revealNode->setMargin (Edge::Left, 2.0f);
    revealNode->setMargin (Edge::Right, 2.0f);
    prefsNode (supportRow, control ("supportPath"))->setFlexGrow (1.0f);

    // An empty row that keeps 20 pixels free below the support path.
    fixed (prefsRow (root), 20.0f);
}

void QLPreferencesComponent::resized()
{
    auto* root = layoutRoot.get();
    // Only the width is given; the undefined height lets the content decide. A layout height of
    // 900.6 is cut to 900 and makes the page 970 tall.
    root->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyRootLayout (root);
    helpButton->setTopLeftPosition (5, 5);

    // The page is as tall as its layout whatever the viewport gave it; setSize calls resized
    // again only when the height changes, and then ends here with the same height.
    setSize (getWidth(), (int) root->getLayoutHeight() + 70);

    // When setSize changes the height, the nested resized reports first and this call reports
    // again, so the callback must bear being called twice with the same size.
    if (onResized)
        onResized();
}

void QLPreferencesComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));
    g.setColour (juce::Colour (0xff5b5b5e));
    g.fillRect (0, 0, getWidth(), 30);
    g.setColour (juce::Colour (0xffe8e8e8));
    g.setFont (QLPrefsFonts::rowFont (15.0f));
    // The text box is 36 tall over a strip of 30, so the title sits 3 pixels below the strip's
    // middle.
    g.drawText (juce::translate ("GENERAL PREFERENCES"), 0, 0, getWidth(), 36, juce::Justification::centred, false);
}

juce::PopupMenu QLPreferencesComponent::buildTypefaceMenu() const
{
    juce::PopupMenu menu;
    // Item numbers start at 1 because a popup menu answers 0 when it is dismissed. Number 1 is the
    // default font, and the typeface at index i has the number i + 2.
    menu.addItem (1, juce::translate ("System Default Font"));
    menu.addSeparator();
    for (int i = 0; i < typefaceNames.size(); ++i)
        menu.addItem (i + 2, typefaceNames[i]);
    return menu;
}

void QLPreferencesComponent::applyChosenFont (int result)
{
    // Dismissed without a choice: the stored font stays.
    if (result <= 0)
        return;
    juce::String name;
    // Stores the default font's actual name, not a marker for "default". A result of 5 takes the
    // typeface at index 3, and a number past the end of the list changes nothing.
    if (result == 1)
        name = juce::Font::getDefaultSansSerifFontName();
    else if (result - 2 < typefaceNames.size())
        name = typefaceNames[result - 2];
    else
        return;

    QLApplication::getInstance()->v5Prefs.setProperty ("tableFont", name, nullptr);
    // The button does not follow the property, so its text is renewed here.
    fontButton->setButtonText (name);
}

// Serves the two plain buttons that registered this page as their listener; the toggles store
// their values through their bindings and do not come here.
void QLPreferencesComponent::buttonClicked (juce::Button* button)
{
    if (button == tokenButton)
    {
        if (copyHttpServerToken)
            copyHttpServerToken();
        return;
    }

    if (button != fontButton)
        return;
    // The menu answers later, when the page may already be gone; the safe pointer is then null and
    // the choice is dropped.
    juce::Component::SafePointer<QLPreferencesComponent> safe (this);
    buildTypefaceMenu().showMenuAsync (juce::PopupMenu::Options(), [safe] (int result)
    {
        if (safe != nullptr)
            safe->applyChosenFont (result);
    });
}

void QLPreferencesComponent::revealSupportFolder()
{
    // Asks for the folder at each click, while the path label shows the one read when the page was
    // built.
    QLLauncher::current().revealFile (QLApplication::getInstance()->getSupportFolder());
}
