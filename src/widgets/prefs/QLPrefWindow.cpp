/*
 * Hosts a QLPrefHolder as owned content and forwards the wiring calls to it. Each forwarding
 * method looks the holder up afresh through the content component and does nothing when there is
 * none.
 */
#include "widgets/prefs/QLPrefWindow.h"

#include "widgets/prefs/QLPrefHolder.h"

QLPrefWindow::QLPrefWindow (QLPrefPageFactory* factory)
    : juce::DocumentWindow (juce::translate ("Application Preferences"), juce::Colour (0xff000000),
                            juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // The last argument makes the window follow the content's size, so the holder resizes the
    // window by resizing itself.
    setContentOwned (new QLPrefHolder (factory), true);
}

QLPrefWindow::~QLPrefWindow()
{
    pathnameListProvider = nullptr;
    // Deletes the holder while this object is still a whole QLPrefWindow, since its pages may look
    // for their enclosing window.
    clearContentComponent();
}

void QLPrefWindow::closeButtonPressed()
{
    setVisible (false);
}

void QLPrefWindow::connectDatabaseOrderChanged (std::function<void()> slot)
{
    if (auto* holder = dynamic_cast<QLPrefHolder*> (getContentComponent()))
        holder->databaseOrderChanged.connect (std::move (slot));
}

void QLPrefWindow::connectFieldOrderChanged (std::function<void()> slot)
{
    if (auto* holder = dynamic_cast<QLPrefHolder*> (getContentComponent()))
        holder->fieldOrderChanged.connect (std::move (slot));
}

void QLPrefWindow::setDatabaseListProvider (QLPrefNameListProvider provider)
{
    if (auto* holder = dynamic_cast<QLPrefHolder*> (getContentComponent()))
        holder->databaseListProvider = std::move (provider);
}

void QLPrefWindow::refreshRelinkPage()
{
    if (auto* holder = dynamic_cast<QLPrefHolder*> (getContentComponent()))
        holder->refreshRelinkPage();
}
