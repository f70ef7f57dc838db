/*
 * Draws the side panel's header and transfers row, lays the panel out with a flex node tree, and
 * runs the menu that manages the transfer folder. The constructor builds the nodes, resized()
 * computes their positions, and paint() reads the options row's position back from them. The
 * menu's result returns asynchronously to handleOptionsResult, which reads and writes the
 * sampler's preferences. The nodes live from the constructor to the destructor, and outside users
 * of the node getters depend on that lifetime.
 */
#include "sampler/pages/side/SlotsSidePanelBackground.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "platform/flex/QLFlexNode.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/pages/theme/QLDefaultLookAndFeel.h"
#include "widgets/buttons/QLHelpButton.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/layout/QLYogaLayout.h"

SlotsSidePanelBackground::SlotsSidePanelBackground (QLSamplerAudioProcessor* engine, juce::ApplicationCommandManager* manager)
    : processor (engine), commandManager (manager)
{
    setComponentID ("sidep_bg");
    setName ("sidep_bg");

    logo = QLCustomization::getInstance()->getPath ("ferrite");
    // The path is scaled once, in proportion, into a 110 by 25 box at (5, 10). An empty path has
    // no size to scale from, so it is left alone here and paint() skips it too.
    if (! logo.isEmpty())
        logo.applyTransform (logo.getTransformToScaleToFit (5.0f, 10.0f, 110.0f, 25.0f, true, juce::Justification::centred));

    optionsButton = std::make_unique<QLInterfaceButton> ("sampoptions", false);
    {
        QLInterfaceButtonStyle style;
        style.normalPath = QLCustomization::getInstance()->getPath ("menu");
        style.fillColour = 0xffffffff;
        style.toggledOnColour = 0xff8ce8fc;
        style.width = style.height = 15;
        style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = 1;
        style.placement = juce::Justification::centred;
        optionsButton->setStyle (style, true);
    }
    optionsButton->onClick = [this] { showOptionsMenu(); };
    addAndMakeVisible (*optionsButton);

    helpButton = std::make_unique<QLHelpButton> ("ferrite", juce::Colours::white);
    // Unlike the options button, this one is added without being made visible, so it stays hidden
    // until something shows it.
    addChildComponent (*helpButton);

    headerFont = FTFont::makeFont ("Oswald", "DemiBold", 15.0f);
    nameFont = FTFont::makeFont ("Oswald", "DemiBold", 12.0f);

    rootNode = QLFlexNode::create();
    rootNode->setFlexGrow (1.0f);
    // The header reserves 50 plus 3 of margin above and below, 56 in all. The options row takes 25
    // + 2 + 2 = 29 and the keyboard 50. In a panel 635 high that leaves 500, which the grow
    // factors 0.7 and 0.3 split into 350 for the slots and 150 for the transfers, as long as those
    // nodes have no base size of their own.
    auto* header = rootNode->appendNewChild (nullptr, QLFlexNode::undefined, 50.0f);
    for (auto edge : { QLFlexNode::Edge::Top, QLFlexNode::Edge::Bottom, QLFlexNode::Edge::Left, QLFlexNode::Edge::Right })
        header->setMargin (edge, 3.0f);
    slotListNode = rootNode->appendNewChild();
    slotListNode->setFlexGrow (0.7f);
    optionsRowNode = rootNode->appendNewChild (nullptr, QLFlexNode::undefined, 25.0f);
    optionsRowNode->setFlexDirection (QLFlexNode::Direction::Row);
    optionsRowNode->setMargin (QLFlexNode::Edge::Top, 2.0f);
    optionsRowNode->setMargin (QLFlexNode::Edge::Bottom, 2.0f);
    // The node keeps a plain pointer to the button, so the button has to exist before the tree is
    // built.
    auto* buttonNode = optionsRowNode->appendNewChild (optionsButton.get(), 15.0f, 15.0f);
    buttonNode->setMargin (QLFlexNode::Edge::Left, 2.0f);
    buttonNode->setAlignSelf (QLFlexNode::Align::Center);
    // An empty growing node takes up the rest of the row and keeps the button at the left edge.
    optionsRowNode->appendNewChild()->setFlexGrow (1.0f);
    transfersNode = rootNode->appendNewChild();
    transfersNode->setFlexGrow (0.3f);
    keyboardNode = rootNode->appendNewChild (nullptr, QLFlexNode::undefined, 50.0f);
}

SlotsSidePanelBackground::~SlotsSidePanelBackground()
{
    // Frees the whole tree, including the nodes handed out by the getters, so those pointers must
    // not be used afterwards. The destructor body runs before the members are destroyed, so the
    // button is still alive here.
    QLFlexNode::freeRecursive (rootNode);
}

juce::String SlotsSidePanelBackground::presetDisplayName (const juce::String& presetPath)
{
    // Stored Windows paths and local ones both show their file name.
    const auto slash = juce::jmax (presetPath.lastIndexOfChar ('/'), presetPath.lastIndexOfChar ('\\'));
    // The index is -1 when there is no separator, so the substring starts at 0 and the whole text
    // is kept. For "C:\Kits\Drum.pre" the last separator is at 7 and the result is "Drum.pre".
    return presetPath.substring (slash + 1);
}

// Valid only after resized() has calculated the layout. Fractions are cut off, so the painted band
// sits on whole pixels.
juce::Rectangle<int> SlotsSidePanelBackground::optionsRowBounds() const
{
    return { (int) optionsRowNode->getLayoutLeft(), (int) optionsRowNode->getLayoutTop(),
             (int) optionsRowNode->getLayoutWidth(), (int) optionsRowNode->getLayoutHeight() };
}

void SlotsSidePanelBackground::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323030));

    if (! logo.isEmpty())
    {
        g.setColour (juce::Colour (0xffae9378));
        g.fillPath (logo);
        g.setColour (juce::Colours::black);
        g.strokePath (logo, juce::PathStrokeType (1.0f));
    }

    if (processor != nullptr)
    {
        // The name is read afresh at each paint, so a preset change shows up only with the next
        // repaint.
        const auto name = presetDisplayName (processor->getPresetName());
        if (name.isNotEmpty())
        {
            juce::AttributedString text;
            text.append (name, nameFont, juce::Colour (0xff8f8067));
            juce::TextLayout layout;
            // The lower limit of 1 keeps the layout width positive when the panel is narrower than
            // its 7 pixel margin.
            layout.createLayout (text, (float) juce::jmax (1, getWidth() - 7));
            layout.draw (g, juce::Rectangle<float> (7.0f, 41.0f, (float) (getWidth() - 7), 20.0f));
        }
    }

    const auto row = optionsRowBounds();
    g.setColour (juce::Colour (0xff202020));
    g.fillRect (row);
    g.setColour (juce::Colour (0xffafb1c2));
    g.setFont (headerFont);
    g.drawText ("TRANSFERS", row.withTrimmedTop (2), juce::Justification::centred, false);
}

void SlotsSidePanelBackground::resized()
{
    // The layout must be calculated before it is applied, because applying only hands the computed
    // positions to the components. The help button is not in the node tree and is placed by hand.
    rootNode->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (rootNode, 0, 0, false);
    helpButton->setTopLeftPosition (225, 12);
}

//==============================================================================
juce::PopupMenu SlotsSidePanelBackground::createOptionsMenu (bool following) const
{
    // The item ids 1 to 4 are the cases of handleOptionsResult and must change together with them;
    // their order in the menu is free. Setting a path by hand is disabled while the main path is
    // followed.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&QLDefaultLookAndFeel::getInstance());
    if (commandManager != nullptr)
        menu.addCommandItem (commandManager, 16418);
    menu.addSeparator();
    menu.addItem (1, juce::translate ("Set Transfer Path"), ! following);
    menu.addItem (4, juce::translate ("Follow Main Transfer Path"), true, following);
    menu.addItem (2, juce::translate ("Reveal Transfer Path"));
    menu.addItem (3, juce::translate ("Clear Transfer List"));
    menu.addSeparator();
    if (commandManager != nullptr)
    {
        menu.addCommandItem (commandManager, 16417);
        menu.addCommandItem (commandManager, 16425);
    }
    return menu;
}

void SlotsSidePanelBackground::showOptionsMenu()
{
    auto prefs = QLApplication::getInstance()->ferritePrefs;
    const bool following = (bool) prefs.getProperty ("followMainXferPath", false);
    // The panel may be gone by the time the user chooses. `following` is captured so the choice
    // acts on the state the menu displayed, even if the preference changes meanwhile.
    juce::Component::SafePointer<SlotsSidePanelBackground> self (this);
    createOptionsMenu (following).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton.get()),
                                                 [self, following] (int result)
    {
        if (self != nullptr)
            self->handleOptionsResult (result, following);
    });
}

void SlotsSidePanelBackground::chooseTransferPath (const juce::String& title)
{
    QLChooserRequest request;
    request.title = title;
    request.mode = QLChooserRequest::Mode::openFolders;
    const auto folder = QLChooserPresenter::chooseOne (request);
    // An empty file means nothing was chosen, and the stored path then stays as it was.
    if (folder != juce::File())
        QLApplication::getInstance()->ferritePrefs.setProperty ("xferPath", folder.getFullPathName(), nullptr);
}

void SlotsSidePanelBackground::handleOptionsResult (int result, bool following)
{
    auto app = QLApplication::getInstance();
    auto& prefs = app->ferritePrefs;

    switch (result)
    {
        case 1:
            chooseTransferPath ("Please choose your new transfer path");
            break;

        case 2:
        {
            const auto path = prefs.getProperty ("xferPath").toString();
            // The absolute-path test comes first because juce::File expects a full path. An unset
            // preference reads as an empty string and so leads to the question below. Choosing a
            // new folder there stores it but does not reveal it.
            if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
                QLLauncher::current().revealFile (juce::File (path));
            else if (QLAlertPresenter::askOkCancel ("Transfer Path Found",
                                                    "The previous transfer path is no longer valid.  Would you like to choose a new one?"))
                chooseTransferPath ("Invalid Transfer Path.  Please choose your new transfer path and then try again.");
            break;
        }

        case 3:
            // Without a handler the user is not asked at all, since confirming would have no
            // effect.
            if (clearTransfers
                && QLAlertPresenter::askOkCancel ("Clear Sampler Transfer List",
                                                  "This will remove the list of recently transferred files from the view, leaving the soundfiles as is. Would you like to continue?"))
                clearTransfers (0);
            break;

        case 4:
            // Flips the value the menu was built with. Switching on, with `following` false,
            // stores true and copies the main path over the sampler's own. Switching off leaves
            // the last copied path in place.
            prefs.setProperty ("followMainXferPath", ! following, nullptr);
            if (! following)
                prefs.setProperty ("xferPath", app->valuePrefs.getProperty ("xferPath").toString(), nullptr);
            break;

        // Reached with 0 when the menu is dismissed, and with the ids of the command items, which
        // the command manager carries out itself.
        default:
            break;
    }
}
