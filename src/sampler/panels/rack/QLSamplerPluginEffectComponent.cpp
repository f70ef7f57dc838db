/*
 * Joins one hosted plug-in effect to its controls, with state kept in two places: the layer's
 * effect tree, reached through visibilityValue and the ids built from the prefix, and the effect
 * object itself. A choice in the picker's menu goes out through the load or unload callback, and
 * the effect's answer then sets the power parameter and the visibility. A change of visibility
 * comes back through valueChanged, which attaches or closes the editor, while the effect's own
 * editor-open value drives the toggle the other way. Menus run asynchronously, so their results
 * return through safe pointers to pluginMenuChosen and macroMenuChosen.
 */
#include "sampler/panels/rack/QLSamplerPluginEffectComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/flex/QLFlexNode.h"
#include "rack/assignment/QLPlugInAssignment.h"
#include "sampler/engine/slot/QLLayerParameterHolder.h"
#include "sampler/fx/chain/QLSamplerPluginEffect.h"
#include "sampler/pages/buttons/QLFreeTypeToggleButton.h"
#include "sampler/pages/window/QLSamplerMainPage.h"
#include "sampler/pages/slider/QLSamplerSlider.h"
#include "sampler/panels/base/QLOnOffButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/labels/QLFreeTypeLabel.h"
#include "widgets/layout/QLYogaLayout.h"

namespace
{
constexpr const char* pluginPanelSource = "QLSamplerPluginEffectComponent.cpp";
// Fixed positions handed to juce::logAssertion, one for each check in this panel, so that a log
// entry tells which check it came from.
constexpr int noUnloadCallbackLine = 231, visibilityOffMessageThreadLine = 318, touchedOutOfRangeLine = 272;

using PluginEdge = QLFlexNode::Edge;

// Both states use the same shape, so only the colour tells on from off. The outline has zero alpha
// and does not show.
QLInterfaceButtonStyle pluginButtonStyle (const char* shape, juce::uint32 onColour, juce::uint32 colour, int size)
{
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (shape);
    style.toggledPath = style.normalPath;
    style.toggledOnColour = onColour;
    style.fillColour = colour;
    style.outlineColour = 0x00000000;
    style.width = style.height = size;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 2;
    style.placement = juce::Justification::centred;
    return style;
}

// Splits the last letter off as the slot's name: "plugina" becomes "PLUGINA", then "PLUGIN" + " "
// + "A". An empty prefix returns early, as it would otherwise give a lone space.
juce::String titleForPrefix (const juce::String& prefix)
{
    const auto upper = prefix.toUpperCase();
    if (upper.isEmpty())
        return upper;
    return upper.dropLastCharacters (1) + " " + upper.getLastCharacters (1);
}
}

QLSamplerPluginEffectComponent::QLSamplerPluginEffectComponent (QLLayerParameterHolder& h, const juce::String& prefix,
                                                                QLSamplerPluginEffect* e)
    : QLFXBase (h), title (titleForPrefix (prefix)), effect (e)
{
    jassert (effect != nullptr);   // the rack builds no panel for a slot without its effect
    // The id must stay the bare prefix: pluginMenuChosen builds the power parameter's id from it.
    setComponentID (prefix);

    powerButton = std::make_unique<QLOnOffButton> (prefix + "_on");
    addButton (powerButton.get(), true);

    // Binds to the tree property that shares its name with the editor toggle's id. The null undo
    // manager keeps writes made through this value out of any undo history.
    visibilityValue.referTo (h.effectTree.getPropertyAsValue (prefix + "_visibility", nullptr));

    editorToggle = std::make_unique<QLFreeTypeToggleButton> (prefix + "_visibility");
    editorToggle->setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0xff525252));
    editorToggle->setColour (juce::DrawableButton::textColourOnId, juce::Colour (0xffffffff));
    editorToggle->setColour (juce::DrawableButton::textColourId, juce::Colour (0xffaeaeae));
    editorToggle->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0xff577076));
    addButton (editorToggle.get(), true);
    visibilityValue.addListener (this);

    rootNode = QLFlexNode::create();
    rootNode->setFlexDirection (QLFlexNode::Direction::Row);
    rootNode->setHeight (100.0f);

    // The click handlers and the menus reach the panel through safe pointers, which turn null once
    // it is deleted.
    juce::Component::SafePointer<QLSamplerPluginEffectComponent> self (this);
    midiToggle = std::make_unique<QLInterfaceButton> ("midiToggle", true);
    addAndMakeVisible (*midiToggle);
    midiToggle->setStyle (pluginButtonStyle ("midi", 0xffa2deee, 0xffd3d3d3, 18), false);
    midiToggle->setTooltip ("Sends MIDI to the plugin");
    // The switch takes its first state from the effect, silently and before the handler is
    // connected, so building the panel writes nothing back. Values above 0.5 count as on.
    midiToggle->setToggleState (effect->getParameter (QLSamplerPluginEffect::midiIndex) > 0.5f, juce::dontSendNotification);
    midiToggle->clicked.connect ([self] (bool on)
    {
        if (self != nullptr)
            self->effect->setParameter (QLSamplerPluginEffect::midiIndex, on ? 1.0f : 0.0f);
    });

    smoothToggle = std::make_unique<QLInterfaceButton> ("smoothToggle", true);
    addAndMakeVisible (*smoothToggle);
    smoothToggle->setStyle (pluginButtonStyle ("sine", 0xffa2deee, 0xffd3d3d3, 18), false);
    smoothToggle->setTooltip ("Use Parameter Smoothing");
    smoothToggle->setToggleState (effect->getParameter (QLSamplerPluginEffect::smoothIndex) > 0.5f, juce::dontSendNotification);
    smoothToggle->clicked.connect ([self] (bool on)
    {
        if (self != nullptr)
            self->effect->setParameter (QLSamplerPluginEffect::smoothIndex, on ? 1.0f : 0.0f);
    });

    pluginPicker = std::make_unique<QLInterfaceButton> ("pluginPicker", false);
    addAndMakeVisible (*pluginPicker);
    pluginPicker->setStyle (pluginButtonStyle ("plus", 0xff8ce8fc, 0xffffffff, 20), false);
    pluginPicker->setTooltip ("Choose a 3rd party DSP plugin to use");
    pluginPicker->clicked.connect ([self] (bool)
    {
        if (self != nullptr)
            self->showPluginMenu();
    });

    for (int n = 1; n <= 3; ++n)
    {
        // Parameter ids and macro numbers run from 1 to 3, while the vector runs from 0 to 2:
        // "_macro1" is macroKnobs[0]. The handler captures n by value, so each knob keeps its own
        // number.
        auto knob = std::make_unique<QLSamplerSlider> (prefix + "_macro" + juce::String (n), juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTooltip ("Right Click to Assign to a Parameter");
        knob->setPopupDisplayEnabled (true, true, this);
        knob->rightClickHandler = [self, n] (const juce::MouseEvent&)
        {
            if (self != nullptr)
                self->showMacroMenu (n);
        };
        // Registered by raw pointer before the move. Moving the unique_ptr leaves the slider at
        // the same address, so the registered pointer stays valid while macroKnobs owns the knob.
        addSamplerSlider (knob.get(), true);
        macroKnobs.push_back (std::move (knob));
    }

    glideKnob = std::make_unique<QLSamplerSlider> (prefix + "_smoothing", juce::Slider::RotaryHorizontalVerticalDrag);
    glideKnob->setTooltip ("Smoothes out movement");
    glideKnob->setPopupDisplayEnabled (true, true, this);
    addSamplerSlider (glideKnob.get(), true);

    const juce::Typeface::Ptr labelFace (labelFont.get());
    for (int n = 1; n <= 3; ++n)
    {
        auto label = std::make_unique<QLFreeTypeLabel> (labelFace, "MACRO " + juce::String (n));
        label->setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
        addAndMakeVisible (*label);
        macroLabels.push_back (std::move (label));
    }
    glideLabel = std::make_unique<QLFreeTypeLabel> (labelFace, "GLIDE");
    glideLabel->setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    addAndMakeVisible (*glideLabel);

    pluginNameLabel = std::make_unique<juce::Label> (juce::String(), juce::String());
    addAndMakeVisible (*pluginNameLabel);
    pluginNameLabel->setFont (juce::Font (juce::Typeface::Ptr (titleFont.get())).withHeight (12.0f));
    pluginNameLabel->setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3).darker (0.4f));
    // The label shares the effect's status value, so a new status shows up without any call from
    // this class.
    pluginNameLabel->getTextValue().referTo (effect->getStatusValue());

    // The layout.
    auto* left = rootNode->appendNewChild();
    left->setMargin (PluginEdge::All, 3.0f);
    left->setWidth (86.0f);
    auto* power = left->appendNewChild (powerButton.get(), QLFlexNode::undefined, 15.0f);
    power->setMargin (PluginEdge::Top, 4.0f);
    power->setMargin (PluginEdge::Left, 2.0f);
    auto* editor = left->appendNewChild (editorToggle.get(), 50.0f, 21.0f);
    editor->setMargin (PluginEdge::Top, 12.0f);
    editor->setMargin (PluginEdge::Left, 20.0f);
    // An empty growing node takes up part of the column's spare height and so pushes the button
    // row towards the bottom.
    left->appendNewChild()->setFlexGrow (1.0f);
    auto* buttonRow = left->appendNewChild();
    buttonRow->setFlexDirection (QLFlexNode::Direction::Row);
    buttonRow->setMargin (PluginEdge::Left, 25.0f);
    buttonRow->setMargin (PluginEdge::Bottom, 8.0f);
    buttonRow->setFlexGrow (1.0f);
    buttonRow->appendNewChild (midiToggle.get(), 20.0f, 18.0f)->setMargin (PluginEdge::Right, 2.0f);
    buttonRow->appendNewChild (smoothToggle.get(), 18.0f, 18.0f);

    auto* right = rootNode->appendNewChild();
    right->setFlexGrow (1.0f);
    auto* pickerRow = right->appendNewChild (nullptr, QLFlexNode::undefined, 30.0f);
    pickerRow->setFlexDirection (QLFlexNode::Direction::Row);
    auto* picker = pickerRow->appendNewChild (pluginPicker.get(), 20.0f, 20.0f);
    picker->setMargin (PluginEdge::Left, 3.0f);
    picker->setAlignSelf (QLFlexNode::Align::Center);
    auto* name = pickerRow->appendNewChild (pluginNameLabel.get(), QLFlexNode::undefined, 15.0f);
    name->setMargin (PluginEdge::Top, 3.0f);
    name->setAlignSelf (QLFlexNode::Align::Center);
    name->setFlexGrow (2.0f);
    auto* knobRow = right->appendNewChild();
    knobRow->setFlexDirection (QLFlexNode::Direction::Row);
    for (int n = 0; n < 3; ++n)
    {
        auto* knob = knobRow->appendNewChild (macroKnobs[(size_t) n].get(), 40.0f, 40.0f);
        if (n > 0)
            knob->setMargin (PluginEdge::Left, 10.0f);
    }
    // The row fills the panel exactly: the left column takes 86 + 2 * 3 = 92 pixels, the three
    // knobs with their gaps 3 * 40 + 2 * 10 = 140, and the glide knob 8 + 30 = 38, which makes
    // 270. A wider knob or margin needs a wider panel.
    auto* glide = knobRow->appendNewChild (glideKnob.get(), 30.0f, 30.0f);
    glide->setMargin (PluginEdge::Top, 3.0f);
    glide->setMargin (PluginEdge::Left, 8.0f);

    // Calls resized() at once, which reads the knobs and labels, so it has to come after all of
    // them and the layout tree exist.
    setSize (270, 100);

    editorShownValue.referTo (effect->getEditorOpenValue());
    editorShownValue.addListener (this);
    // A listener hears only of later changes, so this direct call gives the toggle the editor's
    // present state.
    valueChanged (editorShownValue);
}

// Listening stops first, so no value change reaches a half-destroyed panel. The layout tree goes
// before the controls because its nodes were given raw pointers to them, and the listeners are
// removed while the controls still exist.
QLSamplerPluginEffectComponent::~QLSamplerPluginEffectComponent()
{
    editorShownValue.removeListener (this);
    visibilityValue.removeListener (this);
    QLFlexNode::freeRecursive (rootNode);
    rootNode = nullptr;

    // The maps never own their controls: they forget them before they go.
    samplerSliders.clear();
    buttons.clear();
    for (auto& knob : macroKnobs)
        knob->removeListener (this);
    glideKnob->removeListener (this);
    powerButton->removeListener (this);
    editorToggle->removeListener (this);

    smoothToggle.reset();
    midiToggle.reset();
    glideLabel.reset();
    macroLabels.clear();
    pluginNameLabel.reset();
    glideKnob.reset();
    macroKnobs.clear();
    editorToggle.reset();
    pluginPicker.reset();
    powerButton.reset();
}

// The index runs from 0 to 2 and is not checked, unlike the macro numbers 1 to 3 that
// showMacroMenu takes. The same holds for getMacroLabel.
juce::Slider& QLSamplerPluginEffectComponent::getMacroKnob (int index) const noexcept  { return *macroKnobs[(size_t) index]; }
juce::Slider& QLSamplerPluginEffectComponent::getGlideKnob() const noexcept            { return *glideKnob; }
juce::Component& QLSamplerPluginEffectComponent::getMacroLabel (int index) const noexcept { return *macroLabels[(size_t) index]; }
juce::Component& QLSamplerPluginEffectComponent::getGlideLabel() const noexcept        { return *glideLabel; }

void QLSamplerPluginEffectComponent::paint (juce::Graphics& g)
{
    paintBackground (g);
    drawTitle (g, title, titleWidth);
}

void QLSamplerPluginEffectComponent::resized()
{
    if (rootNode == nullptr)
        return;
    rootNode->calculateLayout ((float) getWidth(), QLFlexNode::undefined);
    yogaApplyLayout (rootNode, 0, 0, false);

    // The labels are not in the layout tree, so they are placed from the knobs' bounds once those
    // have been applied. Each label is 50 wide, the same as the step from knob to knob (40 + 10),
    // so neighbours meet without overlapping.
    for (size_t n = 0; n < macroLabels.size(); ++n)
    {
        const auto& knob = *macroKnobs[n];
        macroLabels[n]->setBounds (knob.getX() - 3, knob.getBottom() - 4, 50, 12);
    }
    glideLabel->setBounds (glideKnob->getX() - 10, glideKnob->getBottom() - 2, 50, 12);

    // Takes the height from the layout. The root's height is fixed at 100, so the nested resized()
    // this may cause finds the same height and the recursion ends.
    setSize (getWidth(), (int) rootNode->getLayoutHeight());
}

//==============================================================================
void QLSamplerPluginEffectComponent::showPluginMenu()
{
    // Outside a main page there is no backup to write, and the menu still opens.
    if (auto* page = findParentComponentOfClass<QLSamplerMainPage>())
        page->saveBackupPatch();

    const bool useImages = (bool) QLApplication::getInstance()->v5Prefs.getProperty ("dspimages", true);
    // Ids from the previous menu must not survive, since pluginMenuChosen looks the choice up in
    // this map.
    pluginItems.clear();
    auto menu = QLPlugInAssignment::buildPlugInTree (pluginItems, useImages, false);

    juce::Component::SafePointer<QLSamplerPluginEffectComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (pluginPicker.get()), [self] (int result)
    {
        if (self != nullptr)
            self->pluginMenuChosen (result);
    });
}

void QLSamplerPluginEffectComponent::pluginMenuChosen (int itemId)
{
    const auto onId = getComponentID() + "_on";
    if (itemId == 0)
        return;

    if (itemId == 1)
    {
        // The tree-backed value tells its listeners later, not inside this assignment, so
        // valueChanged runs after the unload callback has returned.
        visibilityValue = 0;
        if (unloadPluginCallback)
            unloadPluginCallback();
        else
            juce::logAssertion (pluginPanelSource, noUnloadCallbackLine);
        // The power goes off even when no unload callback is set.
        sendParameter (onId, 0.0f, true);
        return;
    }

    // Without a loader the choice changes nothing, neither the power nor the visibility.
    if (! loadPluginCallback)
        return;

    const auto item = pluginItems.find (itemId);
    // An id that is not in the map gives an invalid tree, whose properties read as empty strings,
    // and the callback is still called with them.
    const auto plugIn = item != pluginItems.end() ? item->second : juce::ValueTree();
    loadPluginCallback (plugIn.getProperty ("path").toString(), plugIn.getProperty ("id").toString());

    // Read straight after the callback, so the callback has to finish loading before it returns. A
    // failed load turns the power off and hides the editor; a successful one turns both on.
    const bool loaded = effect->isPluginLoaded();
    sendParameter (onId, loaded ? 1.0f : 0.0f, true);
    visibilityValue = loaded ? 1 : 0;
    editorToggle->setToggleState (loaded, juce::dontSendNotification);
}

void QLSamplerPluginEffectComponent::showMacroMenu (int macro)
{
    // Macros 1 to 3 sit at parameter slots 9 to 11, so macro 2 gives slot 10.
    const int slot = 8 + macro;
    // Shared because the menu's callback runs after this function has returned and still needs the
    // map.
    auto parameterOfItem = std::make_shared<std::map<int, int>>();
    auto menu = createMacroMenu (slot, *parameterOfItem);
    if (menu.getNumItems() == 0)
        return;

    juce::Component::SafePointer<QLSamplerPluginEffectComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [self, slot, parameterOfItem] (int result)
    {
        if (self != nullptr)
            self->macroMenuChosen (slot, result, *parameterOfItem);
    });
}

juce::PopupMenu QLSamplerPluginEffectComponent::createMacroMenu (int slot, std::map<int, int>& parameterOfItem) const
{
    juce::PopupMenu menu;
    const auto tree = effect->getParameterList();
    if (! tree.isValid())
        return menu;

    const int current = effect->getMacroTarget (slot);
    // A target of -1 means the macro is unassigned, and macroMenuChosen writes the same value for
    // this item.
    menu.addItem (noControlItem, "No Control", true, current == -1);

    int nextId = 1;
    if (tree.hasProperty ("touched_index"))
    {
        const int touched = (int) tree.getProperty ("touched_index");
        menu.addSectionHeader ("Last Touched");
        // touched_index is a position among the tree's children, whereas the map stores the
        // child's own "index" property; the two may differ.
        if (juce::isPositiveAndBelow (touched, tree.getNumChildren()))
        {
            const auto child = tree.getChild (touched);
            menu.addItem (nextId, child.getProperty ("name").toString(), true, false);
            parameterOfItem[nextId] = (int) child.getProperty ("index");
        }
        else
        {
            juce::logAssertion (pluginPanelSource, touchedOutOfRangeLine);
        }
        // Id 1 stays reserved for the touched entry even if its position was out of range.
        // Example: children p (index 0), another type, p (index 5) with touched_index 2 give 1 to
        // 5, 2 to 0 and 3 to 5. Only the entries of the full list carry the tick.
        nextId = 2;
    }
    menu.addSeparator();

    for (const auto& child : tree)
    {
        // Children of another type are left out and use up no id.
        if (! child.hasType ("p"))
            continue;
        const int index = (int) child.getProperty ("index");
        menu.addItem (nextId, child.getProperty ("name").toString(), true, current == index);
        parameterOfItem[nextId] = index;
        ++nextId;
    }
    return menu;
}

void QLSamplerPluginEffectComponent::macroMenuChosen (int slot, int itemId, const std::map<int, int>& parameterOfItem)
{
    if (itemId == 0)
        return;
    if (itemId == noControlItem)
    {
        effect->setMacroTarget (slot, -1);
        return;
    }
    // An id without an entry leaves the macro's target as it was.
    if (const auto found = parameterOfItem.find (itemId); found != parameterOfItem.end())
        effect->setMacroTarget (slot, found->second);
}

//==============================================================================
void QLSamplerPluginEffectComponent::valueChanged (juce::Value& value)
{
    if (effect == nullptr)
        return;

    // One listener serves two values, so they are told apart by their source. Comparing addresses
    // would fail, because JUCE hands listeners a copy of the Value.
    if (value.refersToSameSourceAs (visibilityValue))
    {
        if (effect->isPluginLoaded())
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                juce::logAssertion (pluginPanelSource, visibilityOffMessageThreadLine);
            // Attaching needs the page as the editor's parent, so outside a main page nothing
            // opens.
            if ((float) value.getValue() > 0.5f)
            {
                if (auto* page = findParentComponentOfClass<QLSamplerMainPage>())
                    effect->attachEditor (page);
            }
            else
            {
                effect->closeEditor (false);
            }
        }
        else
        {
            // With no plug-in loaded the request to show is taken back. Once the property holds 0,
            // writing it again changes nothing, so the callbacks settle.
            visibilityValue = 0;
            editorToggle->setToggleState (false, juce::dontSendNotification);
        }
        return;
    }

    // Here the toggle's listeners are notified, unlike in the silent updates elsewhere, so that an
    // editor opened or closed by the effect reaches them too.
    if (value.refersToSameSourceAs (editorShownValue))
        editorToggle->setToggleState ((float) value.getValue() > 0.5f, juce::sendNotificationSync);
}
