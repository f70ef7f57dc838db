/*
 * Builds a row of small buttons from a table and opens a menu from the last of them. Buttons with
 * a command id are bound to the global command manager, while the tool button calls showToolsMenu.
 * That menu mixes command items with fade controls made by a factory shared by all instances,
 * which has to be installed before the menu opens if the controls are to appear. The fade controls
 * edit the preferences directly, so the menu's result is not needed.
 */
#include "widgets/components/toolbars/QLMiniTools.h"

#include "app/preferences/QLApplication.h"
#include "app/branding/QLCustomization.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"

namespace
{
    // Only writes to the log and carries on, so callers still have to cope with the failed
    // condition.
    void miniToolsAssertion (bool condition, const char* what, int line)
    {
        if (! condition)
            juce::Logger::writeToLog (juce::String ("JUCE Assertion failure in QLMiniTools.cpp:")
                                      + juce::String (line) + ": " + what);
    }

    QLMiniTools::FadeControlFactory& miniToolsFadeFactory()
    {
        static QLMiniTools::FadeControlFactory factory;
        return factory;
    }

    struct MiniToolsButtonSpec
    {
        const char* name;
        bool toggling;
        const char* normalPath;
        // Empty means the style's toggled path is left at its default.
        const char* toggledPath;
        juce::uint32 toggledOnColour;
        int inset;
        int commandId;
    };

    // In creation and layout order; the tool button (no command) opens the menu.
    const MiniToolsButtonSpec miniToolsButtons[QLMiniTools::numButtons] = {
        { "continuous", true,  "continuous", "continuous", 0xffffff00, 3, 8221 },
        { "playbegin",  true,  "playbegin",  "",           0,          6, 8283 },
        { "play",       true,  "pause",      "playbutton", 0,          6, 8214 },
        { "reveal",     false, "reveal",     "",           0,          4, 8202 },
        { "download",   false, "download",   "",           0,          4, 8289 },
        { "spotToDaw",  false, "spotdaw",    "",           0,          3, 8204 },
        { "tool",       false, "tools",      "",           0,          3, 0 },
    };
}

void QLMiniTools::setFadeControlFactory (FadeControlFactory factory)
{
    miniToolsFadeFactory() = std::move (factory);
}

QLMiniTools::QLMiniTools()
{
    setName ("minitools");
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setBroughtToFrontOnMouseClick (false);

    commandManager = QLGlobalCommandManager::get();
    miniToolsAssertion (commandManager != nullptr, "no command manager", __LINE__);

    const auto customization = QLCustomization::getInstance();
    const auto fill = customization->getCustomColour ("InterfaceTextColour", juce::Colours::white);

    // Must follow the table's order, since button i is stored in slot i; getButton repeats the
    // same order. A new button has to be added in all three places and counted in numButtons.
    std::unique_ptr<QLInterfaceButton>* slots[numButtons] = { &continuousButton, &playBeginButton, &playButton,
                                                              &revealButton, &downloadButton, &spotButton, &toolButton };
    for (int i = 0; i < numButtons; ++i)
    {
        const auto& spec = miniToolsButtons[i];
        auto button = std::make_unique<QLInterfaceButton> (spec.name, spec.toggling);

        QLInterfaceButtonStyle style;
        style.normalPath = customization->getPath (spec.normalPath);
        if (*spec.toggledPath != 0)
            style.toggledPath = customization->getPath (spec.toggledPath);
        style.toggledOnColour = spec.toggledOnColour;
        style.fillColour = fill.getARGB();
        style.outlineColour = 0;
        style.width = style.height = 23;
        style.insetTop = style.insetLeft = style.insetBottom = style.insetRight = spec.inset;
        style.placement = juce::Justification::centred;
        // The style first: the toggled drawables exist only while the button still toggles on
        // click, which binding it to its command turns off.
        button->setStyle (style, true);

        if (spec.commandId != 0)
            button->setCommand (commandManager, spec.commandId);

        // The order of adding is also the layout order, because resized() places children by their
        // index.
        addAndMakeVisible (*button);
        *slots[i] = std::move (button);
    }

    toolButton->clicked.connect ([this] (bool) { showToolsMenu(); });
}

QLMiniTools::~QLMiniTools()
{
    // The buttons go in the reverse of the order in which they were made.
    toolButton = nullptr;
    spotButton = nullptr;
    downloadButton = nullptr;
    revealButton = nullptr;
    playButton = nullptr;
    playBeginButton = nullptr;
    continuousButton = nullptr;
}

QLInterfaceButton* QLMiniTools::getButton (int index) const
{
    QLInterfaceButton* buttons[numButtons] = { continuousButton.get(), playBeginButton.get(), playButton.get(),
                                               revealButton.get(), downloadButton.get(), spotButton.get(), toolButton.get() };
    // An index below 0 or from numButtons upwards gives null.
    return juce::isPositiveAndBelow (index, numButtons) ? buttons[index] : nullptr;
}

// Fills the menu and hands the fade controls to the caller through the vector. The menu holds them
// by reference only, so they have to outlive it.
void QLMiniTools::buildToolsMenu (juce::PopupMenu& menu, std::vector<std::unique_ptr<juce::Component>>& fades)
{
    const auto app = QLApplication::getInstance();

    // A command item needs the manager to look its command up; without one the menu keeps only
    // the sliders.
    auto addCommand = [this, &menu] (int commandId, std::unique_ptr<juce::Drawable> icon)
    {
        if (commandManager != nullptr)
            menu.addCommandItem (commandManager, commandId, {}, std::move (icon));
    };

    addCommand (8218, nullptr);
    addCommand (8343, nullptr);
    menu.addSeparator();

    struct FadeSpec { int itemId; const char* label; juce::ValueTree tree; const char* property; juce::var fallback; };
    const FadeSpec fadeSpecs[] = {
        { 1, "Audition Fade Out:", app->extraPrefs, "auditionFadeOut", 0.01 },
        { 2, "Transfer Fade Out:", app->valuePrefs, "autoFadeOut", 0 },
    };

    auto& factory = miniToolsFadeFactory();
    miniToolsAssertion ((bool) factory, "no fade control factory", __LINE__);

    for (const auto& spec : fadeSpecs)
    {
        if (! factory)
            break;

        // A ValueTree copy refers to the same underlying data, so the default written below lands
        // in the real preferences. The copy is needed because the spec is const.
        auto tree = spec.tree;
        if (! tree.hasProperty (spec.property))
            tree.setProperty (spec.property, spec.fallback, nullptr);

        // The Value is live: a control that changes it writes the preference at once, with no
        // undo.
        auto fade = factory (spec.label, tree.getPropertyAsValue (spec.property, nullptr));
        // A factory may decline one control; the other is still tried.
        if (fade == nullptr)
            continue;
        fade->setWantsKeyboardFocus (false);
        // The false keeps a click on the control from counting as choosing the item and closing
        // the menu.
        menu.addCustomItem (spec.itemId, *fade, 300, 25, false);
        fades.push_back (std::move (fade));
    }

    menu.addSeparator();
    addCommand (8215, nullptr);

    const auto customization = QLCustomization::getInstance();
    // The icon shows the present link state, taken as linked when the preference is absent. If its
    // picture cannot be rendered, the command is added without an icon.
    const auto linked = app->getBoolPreference ("selectionLink", true);
    const auto image = QLInterfaceButton::makeStateImage (customization->getPath (linked ? "link" : "unlink"), 25, 25,
                                                          juce::Colour (0xff555555), juce::Colours::transparentBlack,
                                                          0, 0, 0, 0, juce::Justification::centred);
    std::unique_ptr<juce::Drawable> icon;
    if (image.isValid())
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (image);
        icon = std::move (drawable);
    }
    addCommand (8220, std::move (icon));
}

void QLMiniTools::showToolsMenu()
{
    juce::PopupMenu menu;
    std::vector<std::unique_ptr<juce::Component>> fades;
    buildToolsMenu (menu, fades);
    // Blocks until the menu is dismissed, which keeps the local fade controls alive while they are
    // on screen.
    menu.show();
    // Emptied before the controls are destroyed, so the menu never refers to a deleted component.
    menu = juce::PopupMenu();
    fades.clear();
}

void QLMiniTools::resized()
{
    // Sets positions only, one child every 20 pixels: the first at x 0, the seventh at x 120.
    for (int i = 0; i < getNumChildComponents(); ++i)
        getChildComponent (i)->setTopLeftPosition (20 * i, 3);
}
