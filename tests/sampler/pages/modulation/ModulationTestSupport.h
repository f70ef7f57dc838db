#pragma once

#include "../slider/SliderTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "sampler/engine/slot/QLModulationHandler.h"

namespace qlsamplertest
{
/** A press of the left button on a button (they act on the press). */
inline void pressButton (juce::Button& button)
{
    static_cast<juce::Component&> (button).mouseDown (mouseAt (button, { 2, 2 }, leftButton()));
    static_cast<juce::Component&> (button).mouseUp (mouseAt (button, { 2, 2 }));
}

/** A routing as the page's "New Modulation Item" command makes it, on the given source. */
inline juce::ValueTree makeRouting (int cc = 130, const juce::String& dest = {})
{
    return juce::ValueTree ("mod", { { "name", "lfo One" }, { "dest", dest }, { "cc", cc }, { "min", 0.0 }, { "max", 1.0 },
                                     { "on", 1.0 }, { "invert", false }, { "multiplier", 1.0 }, { "jitter", 0 },
                                     { "amount", 1.0 }, { "freq", 1.0 } });
}

/** The outlines of a drawing: its filled shapes, and its strokes as filled outlines. */
inline void addIconOutlines (const juce::Drawable& drawable, juce::Path& into)
{
    for (auto* child : drawable.getChildren())
    {
        if (auto* shape = dynamic_cast<const juce::DrawablePath*> (child))
        {
            if (! shape->getFill().isInvisible())
                into.addPath (shape->getPath());
            if (! shape->getStrokeFill().isInvisible() && shape->getStrokeType().getStrokeThickness() > 0.0f)
            {
                juce::Path stroked;
                shape->getStrokeType().createStrokedPath (stroked, shape->getPath(), {}, 4.0f);
                into.addPath (stroked);
            }
        }
        else if (auto* group = dynamic_cast<const juce::Drawable*> (child))
            addIconOutlines (*group, into);
    }
}

/** The program's own drawings of the icons the modulation page shows (resources/icons), filed
    in the customisation as its icon pack would. The caller keeps the customisation alive. */
inline void installModulationIcons (QLCustomization& customisation)
{
    const auto icons = qltest::testSourceFolder().getChildFile ("../../resources/icons");
    for (auto* name : { "power", "plus", "gear", "qllogo", "polarity", "trash" })
        if (customisation.getPath (name).isEmpty())
            if (auto drawable = juce::Drawable::createFromSVGFile (icons.getChildFile (juce::String (name) + ".svg")))
            {
                juce::Path outline;
                addIconOutlines (*drawable, outline);
                customisation.addPath (name, outline);
            }
}

/** A layer's modulation tree with the engine's listener on it, alerts recorded and the icons
    the page and rows draw. */
struct ModulationTree
{
    ModulationTree()  { installModulationIcons (*customisation); }

    QLCustomization::Ptr customisation = QLCustomization::getInstance();
    juce::ValueTree tree { "modsettings" };
    QLModulationHandler engine { tree };
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };

    juce::ValueTree add (juce::ValueTree routing)
    {
        tree.appendChild (routing, nullptr);
        return routing;
    }
};

/** A menu item found by id anywhere in a menu, with the name of the sub-menu that holds it. */
struct FoundMenuItem
{
    bool found = false;
    juce::String text, group;
    bool enabled = false;
};

/** `enabled` is false when the item or a sub-menu entry above it is disabled. */
inline FoundMenuItem findMenuItem (const juce::PopupMenu& menu, int id, const juce::String& group = {}, bool enabled = true)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            const auto inner = findMenuItem (*item.subMenu, id, item.text, enabled && item.isEnabled);
            if (inner.found)
                return inner;
        }
        else if (item.itemID == id)
            return { true, item.text, group, enabled && item.isEnabled };
    }
    return {};
}

/** The sub-menus of a menu, by name, with their item count. */
inline std::vector<std::pair<juce::String, int>> subMenus (const juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::String, int>> found;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            found.emplace_back (it.getItem().text, it.getItem().subMenu->getNumItems());
    return found;
}
}
