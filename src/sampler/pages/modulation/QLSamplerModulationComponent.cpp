/*
 * Builds the header and the list over one modulation tree. The power switch is bound straight to
 * the tree's "active" property, while the plus button and the gear menu go through the command
 * manager and change no routing themselves. The list takes its rows from the root item, which
 * reads the same tree, and the page paints the logo behind it while there are none.
 */
#include "sampler/pages/modulation/QLSamplerModulationComponent.h"

#include "app/branding/QLCustomization.h"
#include "sampler/pages/modulation/QLModulationTreeViewItem.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/buttons/QLInterfaceButton.h"

namespace
{
// Colours are ARGB. A size of 20 with an inset of 5 leaves 10 pixels for the icon, the same as a
// size of 10 without inset, so the gear matches the other two icons but has a larger area to
// click.
QLInterfaceButtonStyle modulationHeaderStyle (const juce::String& iconName, bool sameOnIcon, juce::uint32 onColour,
                                              juce::uint32 colour, int size, int inset)
{
    QLInterfaceButtonStyle style;
    style.normalPath = QLCustomization::getInstance()->getPath (iconName);
    if (sameOnIcon)
        style.toggledPath = style.normalPath;
    style.toggledOnColour = onColour;
    style.fillColour = colour;
    style.outlineColour = 0;
    style.width = style.height = size;
    style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = inset;
    style.placement = juce::Justification::centred;
    return style;
}
}

QLSamplerModulationComponent::QLSamplerModulationComponent (const juce::ValueTree& tree, juce::ApplicationCommandManager* commands)
    : modTree (tree), commandManager (commands)
{
    // A missing property converts to false, which would open the page with its list disabled. The
    // default has to be written before the list and the switch read it below.
    if (! modTree.hasProperty ("active"))
        modTree.setProperty ("active", true, nullptr);

    treeView = std::make_unique<juce::TreeView> (juce::String());
    treeView->setWantsKeyboardFocus (false);
    treeView->getViewport()->setWantsKeyboardFocus (false);
    treeView->setMultiSelectEnabled (true);
    treeView->setIndentSize (0);
    treeView->getViewport()->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff555555));
    addAndMakeVisible (*treeView);

    // Hiding the root opens it, which makes one item per routing.
    rootItem = std::make_unique<QLModulationTreeViewItem> (modTree, &undoManager);
    treeView->setRootItem (rootItem.get());
    treeView->setRootItemVisible (false);
    treeView->setEnabled ((bool) modTree["active"]);

    bypassButton = std::make_unique<QLInterfaceButton> ("bypass", true);
    bypassButton->setStyle (modulationHeaderStyle ("power", true, 0xffd3d3d3, 0xff999999, 10, 0), true);
    // The last argument asks for synchronous updates, so the switch hears of a change in the tree
    // at once and not on a later message-loop turn.
    bypassButton->getToggleStateValue().referTo (modTree.getPropertyAsValue ("active", nullptr, true));
    bypassButton->setTooltip (TRANS ("Modulation Power.  With off all modulation destinations are disabled."));
    // Writes nothing to the tree, as the toggle value is already bound to "active"; this just
    // enables or disables the list.
    bypassButton->clicked.connect ([this] (bool on) { treeView->setEnabled (on); });
    addAndMakeVisible (*bypassButton);

    addButton = std::make_unique<QLInterfaceButton> ("addmod", false);
    addButton->setStyle (modulationHeaderStyle ("plus", true, 0xff89b944, 0xff999999, 10, 0), true);
    addButton->clicked.connect ([this] (bool)
    {
        if (commandManager != nullptr)
            commandManager->invokeDirectly (newModulationItemCommand, false);
    });
    addAndMakeVisible (*addButton);

    logoPath = QLCustomization::getInstance()->getPath ("qllogo");

    copyButton = std::make_unique<QLInterfaceButton> ("modcopy", false);
    copyButton->setStyle (modulationHeaderStyle ("gear", false, 0xffffff00, 0xffffffff, 20, 5), true);
    copyButton->clicked.connect ([this] (bool)
    {
        // Built anew for each click, because addCommandItem takes a command's name and enabled
        // state at the moment it is called.
        createCommandMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition());
    });
    addAndMakeVisible (*copyButton);
}

QLSamplerModulationComponent::~QLSamplerModulationComponent()
{
    // The tree view does not own its root item, and rootItem, declared after treeView, is
    // destroyed before it. Detaching first keeps the view from holding a dangling pointer.
    treeView->setRootItem (nullptr);
}

juce::PopupMenu QLSamplerModulationComponent::createCommandMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    if (commandManager == nullptr)
        return menu;
    menu.addCommandItem (commandManager, copyModulationCommand);
    menu.addCommandItem (commandManager, pasteModulationCommand);
    menu.addSeparator();
    menu.addCommandItem (commandManager, clearModulationCommand);
    return menu;
}

void QLSamplerModulationComponent::resized()
{
    bypassButton->setBounds (1, 5, 10, 10);
    copyButton->setBounds (getWidth() - 40, 0, 20, 20);
    // At width 640 the gear spans x 600 to 620 and the plus 627 to 637.
    addButton->setBounds (getWidth() - 13, 5, 10, 10);
    // The list fills what is left under the 20 pixel header, less 5 at the bottom: height 300
    // gives 275. The clamps stop a very small page from producing a negative height.
    treeView->setBounds (0, 20, getWidth(), juce::jmax (0, juce::jmax (0, getHeight() - 20) - 5));
}

void QLSamplerModulationComponent::paint (juce::Graphics& g)
{
    if (! logoPath.isEmpty() && getHeight() > 100 && rootItem != nullptr && rootItem->getNumSubItems() == 0)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        const juce::Rectangle<float> area (10.0f, 35.0f, (float) juce::jmax (0, getWidth() - 20),
                                           (float) juce::jmax (0, juce::jmax (0, getHeight() - 20) - 25));
        // The path is scaled to fit with its proportions kept. On a 640 by 300 page the area is
        // 620 by 255, ending 10 pixels above the bottom.
        g.fillPath (logoPath, logoPath.getTransformToScaleToFit (area, true));
    }

    auto headingFont = QLSamplerFonts::getInstance()->ralewayBold.withHeight (10.0f);
    headingFont.setUnderline (true);
    g.setFont (headingFont);
    g.setColour (juce::Colour (0xffd3d3d3));
    // The positions are fixed pixels that do not move with the page width, so a change to the
    // columns of the rows has to be repeated here.
    const struct { const char* text; int x, width; } headings[] = {
        { "SOURCE", 44, 50 }, { "GLIDE", 300, 30 }, { "Hz", 338, 20 }, { "DEST", 159, 90 }, { "RANGE", 561, 65 }
    };
    for (auto& heading : headings)
        g.drawFittedText (TRANS (heading.text), heading.x, 0, heading.width, 20, juce::Justification::centred, 1, 0.7f);
}
