#pragma once

#include "QLJuce.h"
#include "platform/focus/QLEscapeCloses.h"
#include "widgets/prefs/QLPrefPageFactory.h"

#include <functional>

/**
    The "Application Preferences" window: a native title bar, not resizable by the user, sized
    by its QLPrefHolder content. The close button, or Escape, only hides it, so the tab on show
    and every page survive to the next show. The application controller makes the one window on its first
    Show Preferences, keeps it for the whole run and wires it through the operations below.
*/
class QLPrefWindow : public juce::DocumentWindow
{
public:
    explicit QLPrefWindow (QLPrefPageFactory* factory = nullptr);
    ~QLPrefWindow() override;

    /** The folders of the current database for the Live Relink page; null when unset. */
    QLPrefNameListProvider pathnameListProvider;

    void closeButtonPressed() override;

    void connectDatabaseOrderChanged (std::function<void()> slot);
    void connectFieldOrderChanged (std::function<void()> slot);
    void setDatabaseListProvider (QLPrefNameListProvider provider);
    void refreshRelinkPage();

private:
    QLEscapeCloses escapeCloses { *this };

    JUCE_DECLARE_NON_COPYABLE (QLPrefWindow)
};
