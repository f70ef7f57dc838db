#pragma once

#include "platform/focus/QLEscapeCloses.h"

#include "QLJuce.h"

#include <functional>
#include <memory>

class AutomatorHolder;
class WorkflowHolder;

/**
    The workflow window, "Workflow": it owns its content (the toolbar, the palette and the lane
    viewport, which owns the lane), is resizable from 600 x 500 up to the main display's user
    area, and closing it (its close button or Escape) only hides it, so the workflow stays as it
    was. The application controller owns it and opens it through `open`.
*/
class QLAutomatorWindow : public juce::DocumentWindow
{
public:
    /** The preference its bounds are kept under, and their default size. */
    static constexpr const char* boundsKey = "workflowWindow";
    static constexpr int defaultWidth = 920, defaultHeight = 630;

    /** Takes ownership of the lane. */
    explicit QLAutomatorWindow (AutomatorHolder* lane);
    ~QLAutomatorWindow() override;

    /** Opens the workflow window kept in `window`. The first time (empty) it makes the lane and
        the window, owned by `owner` when that is on the desktop, with the native title bar at
        the bounds of "workflowWindow", lets `prepareNewLane` hand the lane its field names and
        follow database changes, then reopens `lastworkflow`. Every time it shows the window in
        front and refreshes the lane and the preset list. Returns the lane. */
    static AutomatorHolder& open (std::unique_ptr<juce::DocumentWindow>& window, juce::Component* owner,
                                  const std::function<void (AutomatorHolder&)>& prepareNewLane);

    WorkflowHolder* getWorkflowHolder() const;
    AutomatorHolder* getLane() const;

    void closeButtonPressed() override;

private:
    QLEscapeCloses escapeCloses { *this };

    JUCE_DECLARE_NON_COPYABLE (QLAutomatorWindow)
};
