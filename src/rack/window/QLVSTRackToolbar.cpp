// The rack window's toolbar: its item factory and the wide button.

#include "rack/window/DSPToolbarButton.h"
#include "rack/window/QLVSTRackContentComponent.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

// The null last argument is the toggled image: a wide button has one icon for both of its states.
DSPToolbarButton::DSPToolbarButton (int itemId, const juce::String& text, std::unique_ptr<juce::Drawable> normalImage)
    : juce::ToolbarButton (itemId, text, std::move (normalImage), nullptr)
{
}

bool DSPToolbarButton::getToolbarItemSizes (int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // Returning false tells the toolbar that the item has no place in a vertical bar.
    if (isVertical)
        return false;

    // The toolbar starts from the preferred width and may squeeze the button to 30 or stretch it
    // to 300 pixels as space demands.
    preferredSize = preferredWidth;
    minSize = 30;
    maxSize = 300;
    return true;
}

//==============================================================================
namespace
{
// One row describes one toolbar button. A nonzero command goes through the global command manager,
// while 0 leaves the click to buttonClicked, which recognises the button by componentId. A
// toggledIcon gives the button a second image for its on state, and createItem looks at it only
// when wide is false.
struct ItemSpec
{
    int id;
    const char* text;
    const char* icon;
    const char* toggledIcon;
    int command;          // 0: the factory listens
    const char* componentId;
    bool wide;
};

// The ids must stay unique and run from 1 to 12, because getAllToolbarItemIds counts through that
// range instead of reading this table. A changed componentId of a row with command 0 must also
// change in buttonClicked.
constexpr ItemSpec itemSpecs[] = {
    { 1, "Clear", "clear2", nullptr, 8354, "clear", false },
    { 2, "Load", "load", nullptr, 8355, "load", false },
    { 3, "Save", "saveupdate", nullptr, 8356, "save", false },
    { 4, "Save As", "save", nullptr, 8357, "saveas", false },
    { 5, "Minimize", "minimize", "maximize", 8359, "minimize", false },
    { 6, "Unify", "unify_off", "unify_on", 0, "unify", false },
    { 7, "Bypass", "bypass", nullptr, 0, "masterbp", false },
    { 8, "Windows", "windows", nullptr, 0, "togglewindows", false },
    { 9, "To Front", "windowfront", nullptr, 0, "windowstofront", false },
    { 10, "Re-Arrange", "arrange", nullptr, 0, "rearrange", true },
    { 11, "Tag Plugins", "tag", nullptr, 0, "tagplugins", true },
    { 12, "Recall Last", "memory", nullptr, 8391, "recallstate", false },
};
}

void QLVSTRackContentComponent::PluginFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    for (int id = 1; id <= 12; ++id)
        ids.add (id);
    ids.add (juce::ToolbarItemFactory::spacerId);
    ids.add (juce::ToolbarItemFactory::flexibleSpacerId);
}

void QLVSTRackContentComponent::PluginFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    // The flexible spacer takes up the free width, so Recall Last, Save, Save As and Load end up
    // at the far end. The casts give the list a single element type, which the loop needs.
    for (int id : { 1, 5, 6, 7, 8, 9, 10, 11, (int) juce::ToolbarItemFactory::flexibleSpacerId, 12, 3, 4,
                    (int) juce::ToolbarItemFactory::spacerId, 2 })
        ids.add (id);
}

std::unique_ptr<juce::Drawable> QLVSTRackContentComponent::PluginFactory::createIcon (const juce::Path& path)
{
    jassert (! path.isEmpty());
    // The image starts out transparent, so an empty path yields a blank icon in builds where the
    // assertion is compiled out. The 24 pixel target area leaves a margin of 3 on each side.
    juce::Image image (juce::Image::ARGB, 30, 30, true);
    if (! path.isEmpty())
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillPath (path, path.getTransformToScaleToFit (3.0f, 3.0f, 24.0f, 24.0f, true));
    }
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);
    return drawable;
}

juce::ToolbarItemComponent* QLVSTRackContentComponent::PluginFactory::createItem (int itemId)
{
    const ItemSpec* spec = nullptr;
    for (const auto& candidate : itemSpecs)
        if (candidate.id == itemId)
            spec = &candidate;
    // An id without a table row creates nothing.
    if (spec == nullptr)
        return nullptr;

    auto customization = QLCustomization::getInstance();
    auto normal = createIcon (customization->getPath (spec->icon));
    juce::ToolbarButton* button = nullptr;

    if (spec->wide)
        button = new DSPToolbarButton (itemId, TRANS (spec->text), std::move (normal));
    else if (spec->toggledIcon != nullptr)
    {
        if (itemId == 6)
            jassert (! customization->getPath (spec->icon).isEmpty() && ! customization->getPath (spec->toggledIcon).isEmpty());
        button = new juce::ToolbarButton (itemId, TRANS (spec->text), std::move (normal),
                                          createIcon (customization->getPath (spec->toggledIcon)));
    }
    else
        button = new juce::ToolbarButton (itemId, TRANS (spec->text), std::move (normal), nullptr);

    // The caption is translated but the component id is not, so buttonClicked works in any
    // language.
    button->setComponentID (spec->componentId);

    if (spec->command != 0)
    {
        if (auto* commands = QLGlobalCommandManager::get())
            button->setCommandToTrigger (commands, spec->command, true);
    }
    else
        button->addListener (this);

    // The button starts with the stored preference. The listener is already attached, so a
    // notification here would run buttonClicked and flip that preference.
    if (itemId == 6)
        button->setToggleState ((bool) QLApplication::getInstance()->v5Prefs.getProperty ("unifyDSPWindows", false),
                                juce::dontSendNotification);
    return button;
}

void QLVSTRackContentComponent::PluginFactory::buttonClicked (juce::Button* button)
{
    const auto id = button->getComponentID();

    if (id == "unify")
    {
        auto& prefs = QLApplication::getInstance()->v5Prefs;
        // The new value comes from the preference and not from the button: a missing property
        // counts as false, so the first click stores true and switches the button on.
        const bool unify = ! (bool) prefs.getProperty ("unifyDSPWindows", false);
        prefs.setProperty ("unifyDSPWindows", unify, nullptr);
        button->setToggleState (unify, juce::dontSendNotification);
        return;
    }

    // The factory finds its target through the button's parents, so these actions need a button
    // that sits inside a content component.
    auto* content = button->findParentComponentOfClass<QLVSTRackContentComponent>();
    if (content == nullptr)
        return;

    if (id == "masterbp")
        content->toggleMasterBypass();
    else if (id == "togglewindows")
        content->toggleEditorWindows();
    else if (id == "rearrange")
        content->rearrangeWindows();
    else if (id == "windowstofront")
        content->windowsToFront();
    else if (id == "tagplugins")
        content->openTagWindow();
}
