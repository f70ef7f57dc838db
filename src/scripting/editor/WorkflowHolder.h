#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <functional>
#include <memory>

class AutomatorHolder;
class QLHelpButton;
class QLListComponent;
class WorkflowFactory;

/**
    The workflow window's content: a toolbar across the top (Clear, Presets, File, Run, and on
    customisation Bypass All and Enable All), on the left the palette of action scripts found
    in the two Workflows folders (a double-click or a drag onto the lane adds one), and on the
    right a viewport around the lane, which it owns. It is the drag-and-drop container for the
    palette's drags, and Ctrl+Shift+R runs the workflow. Owned by the workflow window.
*/
class WorkflowHolder : public juce::Component,
                       public juce::DragAndDropContainer,
                       public juce::KeyListener
{
public:
    /** Takes ownership of the lane (through its viewport). */
    explicit WorkflowHolder (AutomatorHolder* lane);
    ~WorkflowHolder() override;

    /** The action script names of the palette: the support folder's Workflows, then the
        Workflows of the program's Resources, searched recursively for "*.lua", without hidden
        files or names starting with "." or "_", each name once, sorted by code point. */
    static juce::StringArray findActionScripts();

    void resized() override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    AutomatorHolder* getLane() const;
    juce::Toolbar& getToolbar() noexcept  { return *toolbar; }
    WorkflowFactory& getFactory() noexcept  { return *factory; }
    QLListComponent& getPalette() noexcept  { return *palette; }
    juce::Viewport& getLaneViewport() noexcept  { return *laneViewport; }
    juce::BubbleMessageComponent* getBubble() const noexcept  { return bubble.get(); }

    /** The lane operations the toolbar and the shortcut call (bound to the lane when made). */
    std::function<void()> run, clear, fileMenu, bypassAll, enableAll;
    std::function<void (const juce::String&)> loadPreset;

private:
    std::unique_ptr<WorkflowFactory> factory;
    std::unique_ptr<juce::Toolbar> toolbar;
    std::unique_ptr<QLHelpButton> helpButton;
    std::unique_ptr<juce::Viewport> laneViewport, paletteViewport;
    std::unique_ptr<QLListComponent> palette;
    std::unique_ptr<juce::Label> actionsLabel;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    boost::signals2::scoped_connection presetsConnection, paletteConnection;

    JUCE_DECLARE_NON_COPYABLE (WorkflowHolder)
};
