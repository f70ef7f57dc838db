#pragma once

#include "QLJuce.h"
#include "widgets/prefs/QLPrefPageFactory.h"

#include <boost/signals2.hpp>

/**
    The tab holder of the preferences window: twelve tabs in a fixed order, "General" (this
    subsystem's page in its viewport) and eleven pages from the factory, which the holder owns
    through the tab component. It announces the order pages' changes through its two signals,
    answers the Watched Folders page through databaseListProvider and the Live Relink page
    through the enclosing QLPrefWindow's pathnameListProvider (null lists when unset), and fits
    its height to the Transfers and HTTP pages. Every page but General sits in a
    QLPrefPageViewport, which fills its tab and scrolls a page taller than the tab. Owned by QLPrefWindow; message thread only.
*/
class QLPrefHolder : public juce::TabbedComponent
{
public:
    /** Without a factory the eleven other tabs hold empty pages. */
    explicit QLPrefHolder (QLPrefPageFactory* factory = nullptr);
    ~QLPrefHolder() override;

    boost::signals2::signal<void()> databaseOrderChanged;
    boost::signals2::signal<void()> fieldOrderChanged;
    QLPrefNameListProvider databaseListProvider;

    /** Lets the Live Relink page reload, but only while it is the page on show. */
    void refreshRelinkPage();
    /** The holder's height becomes min (current page's height + the tab bar's 30 and, for a
        page in its host, the outline below it, the room for it: below its top on the screen,
        or the user area's height when it is not on the screen). */
    void fitToCurrentPage();

    juce::Component* getRelinkPage() const noexcept  { return relinkPage; }
    /** The page of a tab: the General tab's viewport, or the page inside another tab's host
        (QLPrefPageViewport). */
    juce::Component* getPage (int index) const;

    static const char* const tabNames[12];

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    int roomForHeight() const;

    juce::Component* relinkPage = nullptr;
    juce::BigInteger fittingTabs;   // the tabs whose page the holder's height follows

    JUCE_DECLARE_NON_COPYABLE (QLPrefHolder)
};
