/*
 * Builds a row of controls once in the constructor and lets a flex tree position them. Each child
 * node carries its component as context; on a resize the root gets the new size, the tree is
 * calculated and the result is applied to the components. Button pictures come from customisation
 * shapes, darkened at rest and plain under the mouse. Commands are attached only when there is a
 * command manager, while a picked folder goes to a replaceable callback.
 */
#include "app/window/TopToolbarComponent.h"

#include "app/startup/HQInitializer.h"
#include "app/branding/QLCustomization.h"
#include "foundation/values/QLCFArray.h"
#include "network/folderselector/QLRDBSelector.h"
#include "platform/flex/QLFlexNode.h"
#include "search/filters/SearchBox.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/components/toolbars/MainToolbarFactory.h"
#include "widgets/layout/QLYogaLayout.h"

#include <boost/make_shared.hpp>

namespace
{
    const juce::Colour toolbarIconGrey (0xffd3d3d3);

    /** A customisation shape drawn light grey into a 35 x 35 picture. */
    juce::Image makeToolbarPicture (const juce::Path& shape, int top, int left, int bottom, int right)
    {
        return QLInterfaceButton::makeStateImage (shape, 35, 35, toolbarIconGrey, juce::Colours::transparentBlack,
                                                  top, left, bottom, right, juce::Justification::centred);
    }

    // Wraps a picture for a button state; a darkening of 0, or an invalid picture, passes the
    // image through unchanged. With 0.3, an opaque pixel of grey 211 becomes about 148 (211 x 0.7)
    // and a transparent one stays transparent.
    std::unique_ptr<juce::Drawable> toolbarDrawable (const juce::Image& picture, float darkening)
    {
        auto drawable = std::make_unique<juce::DrawableImage>();

        if (picture.isValid() && darkening > 0.0f)
        {
            // The overlay darkens the shape only: the picture's alpha drawn again in black.
            auto darker = picture.createCopy();
            // Drawing goes into the copy because juce::Image objects share their pixels: darkening
            // the picture itself would also darken the plain state made from it afterwards.
            juce::Graphics g (darker);
            g.setColour (juce::Colours::black.withAlpha (darkening));
            g.drawImageAt (picture, 0, 0, true);
            drawable->setImage (darker);
        }
        else
        {
            drawable->setImage (picture);
        }

        return drawable;
    }

    // Appends a fixed-size node, so the order of calls is both the left-to-right order and the
    // child index used later. The node only borrows the component.
    void addToolbarNode (QLFlexNode* root, juce::Component* component, float width, float height)
    {
        auto* node = QLFlexNode::create();
        node->setContext (component);
        node->setWidth (width);
        node->setHeight (height);
        root->insertChild (node, root->getChildCount());
    }
}

void TopToolbarComponent::TopComponentLookAndFeel::paintToolbarBackground (juce::Graphics& g, int width, int height,
                                                                           juce::Toolbar& bar)
{
    g.setColour (bar.findColour (juce::Toolbar::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

TopToolbarComponent::TopToolbarComponent (bool allItems)
{
    auto customization = QLCustomization::getInstance();
    auto* commands = HQInitializer::getCommandManager();

    searchBox = std::make_unique<SearchBox> (commands);
    addAndMakeVisible (*searchBox);
    searchBox->setSize (100, 26);

    backButton = std::make_unique<juce::DrawableButton> ("Back", juce::DrawableButton::ImageRaw);
    addAndMakeVisible (*backButton);
    // The last argument lets JUCE make the tooltip from the command's description and key presses.
    if (commands != nullptr)
        backButton->setCommandToTrigger (commands, 8211, true);

    // The folder selector draws itself and shows the open database's folders when pressed.
    folderSelector = std::make_unique<QLRDBSelector>();
    addAndMakeVisible (*folderSelector);
    folderSelector->setSize (35, 35);
    // The callback is looked up when a folder is picked, so it can be set or replaced after
    // construction; a pick made while there is none is ignored.
    folderSelector->folderChosen.connect ([this] (juce::String folder)
    {
        if (folderChosen != nullptr)
            folderChosen (folder);
    });

    {
        const auto back = makeToolbarPicture (customization->getPath ("back"), 6, 6, 4, 4);
        auto normal = toolbarDrawable (back, 0.3f);
        auto over = toolbarDrawable (back, 0.0f);
        // DrawableButton copies the drawables it is given, so these local ones may go at the end
        // of the block.
        backButton->setImages (normal.get(), over.get());
        backButton->setSize (35, 35);
    }

    lockButton = std::make_unique<juce::DrawableButton> ("Lock", juce::DrawableButton::ImageRaw);
    addAndMakeVisible (*lockButton);
    if (commands != nullptr)
        lockButton->setCommandToTrigger (commands, 8201, true);
    {
        const auto locked = makeToolbarPicture (customization->getPath ("locklocked"), 0, 2, 4, 4);
        const auto unlocked = makeToolbarPicture (customization->getPath ("lockunlocked"), 3, 2, 4, 4);
        auto normal = toolbarDrawable (unlocked, 0.3f);
        auto over = toolbarDrawable (unlocked, 0.0f);
        auto normalOn = toolbarDrawable (locked, 0.3f);
        auto overOn = toolbarDrawable (locked, 0.0f);
        // The two nulls are the down and disabled pictures, for which JUCE falls back to the ones
        // given. The last two are shown while the toggle state is on, which follows the command's
        // tick.
        lockButton->setImages (normal.get(), over.get(), nullptr, nullptr, normalOn.get(), overOn.get());
        // Both backgrounds are transparent so that the picture alone shows the lock state, with no
        // fill behind it when on.
        lockButton->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        lockButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        lockButton->setSize (35, 35);
    }

    toolbar = std::make_unique<juce::Toolbar>();
    addAndMakeVisible (*toolbar);
    toolbar->setLookAndFeel (&toolbarLookAndFeel);
    toolbar->setColour (juce::Toolbar::backgroundColourId,
                        customization->getCustomColour ("ToolbarBackgroundColour", juce::Colour (0xff5c686e)));
    toolbar->setVertical (false);
    toolbar->setStyle (juce::Toolbar::iconsWithText);
    // Has to be set before the refill, which hands it to the factory; until then the member holds
    // its default, true.
    toolbarAllItems = allItems;
    refillToolbar();
    toolbar->setColour (juce::Toolbar::labelTextColourId, toolbarIconGrey);

    // A click on these controls leaves the keyboard focus where it was, for instance in the search
    // box.
    for (auto* button : { backButton.get(), lockButton.get() })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }
    toolbar->setWantsKeyboardFocus (false);
    toolbar->setMouseClickGrabsKeyboardFocus (false);

    // Back, Lock, the folder selector and the search box sit centred across the row; the
    // toolbar takes what is left.
    layoutRoot = QLFlexNode::create();
    layoutRoot->setFlexDirection (QLFlexNode::Direction::Row);
    layoutRoot->setAlignItems (QLFlexNode::Align::Center);
    addToolbarNode (layoutRoot, backButton.get(), 40.0f, 35.0f);
    addToolbarNode (layoutRoot, lockButton.get(), 40.0f, 35.0f);
    addToolbarNode (layoutRoot, folderSelector.get(), 40.0f, 35.0f);
    // Index 2 is the folder selector just added. As the row centres its items together with their
    // margins, a top margin of 8 puts it 4 lower than its neighbours' centre line.
    layoutRoot->getChild (2)->setMargin (QLFlexNode::Edge::Top, 8.0f);
    addToolbarNode (layoutRoot, searchBox.get(), 200.0f, 22.0f);
    // In a row 1320 wide the fixed widths take 320 and leave 1000: the search box grows by 150 to
    // 350 and the toolbar gets 850. At 1720 the box would reach 410, so it stops at 400 and the
    // toolbar takes the remaining 1000.
    layoutRoot->getChild (3)->setMaxWidth (400.0f);
    layoutRoot->getChild (3)->setFlexGrow (0.15f);
    {
        auto* node = QLFlexNode::create();
        node->setContext (toolbar.get());
        node->setFlexGrow (0.85f);
        // Overrides the row's centring for this node, which has no height of its own, so the
        // toolbar fills the full height.
        node->setAlignSelf (QLFlexNode::Align::Stretch);
        layoutRoot->insertChild (node, layoutRoot->getChildCount());
    }

    setPromptForDatabaseType (0);
}

void TopToolbarComponent::refillToolbar()
{
    // The factory can be local: the toolbar creates its items during the call below and does not
    // keep the factory.
    MainToolbarFactory factory (toolbarAllItems, HQInitializer::getCommandManager());
    toolbar->clear();
    toolbar->addDefaultItems (factory);
}

TopToolbarComponent::~TopToolbarComponent()
{
    // The look-and-feel is a member of this object, and JUCE requires that no component still uses
    // one when it is destroyed.
    toolbar->setLookAndFeel (nullptr);
    // The nodes hold plain pointers to the components, so the tree goes before them.
    QLFlexNode::freeRecursive (layoutRoot);
    folderSelector = nullptr;
    toolbar = nullptr;
    lockButton = nullptr;
    backButton = nullptr;
    searchBox = nullptr;
}

void TopToolbarComponent::setFolderList (boost::shared_ptr<juce::StringArray> folders)
{
    // A null list becomes an empty one, so the selector is still updated. The strings are copied,
    // and later changes to the caller's list do not reach it.
    if (folderSelector != nullptr)
        folderSelector->setFolders (boost::make_shared<QLCFArray> (folders != nullptr ? *folders : juce::StringArray()));
}

void TopToolbarComponent::setFolderChosenCallback (std::function<void (const juce::String&)> callback)
{
    folderChosen = std::move (callback);
}

void TopToolbarComponent::setLabelColour (juce::Colour colour)
{
    toolbar->setColour (juce::Toolbar::labelTextColourId, colour);
    toolbar->repaint();
}

void TopToolbarComponent::setPromptForDatabaseType (int type)
{
    if (type == 2)
        prompt = "Enter in keywords to search";
    else if (type == 0 || type == 3)
        prompt = "Find";
    else
        return;

    if (searchBox != nullptr)
        searchBox->setPlaceholder (prompt);
}

void TopToolbarComponent::paint (juce::Graphics& g)
{
    // Reads the toolbar's own colour, so the strip behind the other controls matches it without a
    // second copy to keep in step.
    g.fillAll (toolbar->findColour (juce::Toolbar::backgroundColourId));
}

void TopToolbarComponent::resized()
{
    // The root has no parent to size it, so it takes the component's current size before each
    // calculation.
    layoutRoot->setWidth ((float) getWidth());
    layoutRoot->setHeight ((float) getHeight());
    layoutRoot->calculateLayout ((float) getWidth(), (float) getHeight());
    yogaApplyLayout (layoutRoot, 0, 0, false);
}
