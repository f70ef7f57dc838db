/*
 * Builds the workflow window once and then only hides and shows it again. The caller's slot holds
 * the window, the window owns its content, and the lane is reached through that content. A first
 * opening places the window, prepares the lane and restores its workflow in that order; the steps
 * after that run at every opening.
 */
#include "scripting/editor/QLAutomatorWindow.h"

#include "app/preferences/QLApplication.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/owners/QLWindowOwner.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/editor/WorkflowHolder.h"

QLAutomatorWindow::QLAutomatorWindow (AutomatorHolder* lane)
    : juce::DocumentWindow (TRANS ("Workflow"), juce::Colour (0xff636363), juce::DocumentWindow::allButtons, true)
{
    // False keeps the window's size independent of the content's, so the placed bounds and the
    // user's resizing decide it.
    setContentOwned (new WorkflowHolder (lane), false);
    setResizable (true, true);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto user = display != nullptr ? display->userArea : juce::Rectangle<int> (1920, 1080);
    // The maximum never falls below the minimum, even on a user area smaller than 600 x 500.
    setResizeLimits (600, 500, juce::jmax (600, user.getWidth()), juce::jmax (500, user.getHeight()));
}

QLAutomatorWindow::~QLAutomatorWindow()
{
    clearContentComponent();   // the lane goes first, writing lastworkflow
}

WorkflowHolder* QLAutomatorWindow::getWorkflowHolder() const
{
    return dynamic_cast<WorkflowHolder*> (getContentComponent());
}

AutomatorHolder* QLAutomatorWindow::getLane() const
{
    auto* holder = getWorkflowHolder();
    return holder != nullptr ? holder->getLane() : nullptr;
}

void QLAutomatorWindow::closeButtonPressed()
{
    // The window stays in the slot given to open, which then finds it there and skips building a
    // new lane.
    setVisible (false);
}

AutomatorHolder& QLAutomatorWindow::open (std::unique_ptr<juce::DocumentWindow>& window, juce::Component* owner,
                                          const std::function<void (AutomatorHolder&)>& prepareNewLane)
{
    auto* shown = dynamic_cast<QLAutomatorWindow*> (window.get());
    jassert (shown != nullptr || window == nullptr);   // the slot holds another kind of window
    if (shown == nullptr)
    {
        auto* lane = new AutomatorHolder();
        lane->setSize (600, 20);
        window = std::make_unique<QLAutomatorWindow> (lane);
        shown = static_cast<QLAutomatorWindow*> (window.get());
        // Chosen before placing, because the placement below takes the window's frame into
        // account.
        shown->setUsingNativeTitleBar (true);

        // Where it was left, else over the window it is opened from; whole on the screen with
        // its frame, and kept where it is left from then on.
        const auto stored = QLApplication::getInstance()->getBoundsPreference (boundsKey, { 0, 0, defaultWidth, defaultHeight });
        QLDialogPlacement::placeClientAt (*shown, QLDialogPlacement::restoredPlace (stored, QLDialogPlacement::frameOf (*shown),
                                                                                    QLDialogPlacement::areaOver (owner),
                                                                                    QLDisplays::current()));
        if (owner != nullptr && owner->isOnDesktop())
            QLWindowOwner::setWindowOwner (*shown, *owner);

        // Runs before the restore, so the stored actions are built in a lane that already has its
        // field names.
        if (prepareNewLane)
            prepareNewLane (*lane);
        lane->restoreLastWorkflow();
    }

    auto& lane = *shown->getLane();
    shown->setVisible (true);
    shown->toFront (true);
    lane.layoutActions (false);
    lane.setVisible (true);
    // The content connected to this signal when it was constructed, so the presets combo is filled
    // here.
    lane.emitPresetsChanged();
    // Showing a window with unchanged bounds causes no resize, so the layout, which also gives the
    // lane its size, is run by hand.
    if (auto* content = shown->getContentComponent())
        content->resized();
    return lane;
}
