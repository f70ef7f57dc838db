#include "widgets/prefs/QLPrefHolder.h"

#include "platform/displays/QLDialogPlacement.h"

#include "widgets/prefs/MainPrefsVP.h"
#include "widgets/prefs/QLPrefDisplays.h"
#include "widgets/prefs/QLPrefPageViewport.h"
#include "widgets/prefs/QLPrefWindow.h"

const char* const QLPrefHolder::tabNames[12] = {
    "General", "Scanning/Embedding", "Transfers", "Watched Folders", "Database Order", "Field Order",
    "Waveform", "Colours", "Live Relink", "Autosuggest", "Daemon", "HTTP"
};

QLPrefHolder::QLPrefHolder (QLPrefPageFactory* factory)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setSize (990, 200);

    using Page = QLPrefPageFactory::Page;
    static const Page pages[11] = { Page::scanningEmbedding, Page::transfers, Page::watchedFolders, Page::databaseOrder,
                                    Page::fieldOrder, Page::waveform, Page::colours, Page::liveRelink,
                                    Page::autosuggest, Page::daemon, Page::http };

    addTab (juce::translate (tabNames[0]), juce::Colour (0xff000000), new MainPrefsVP(), true);

    for (int i = 0; i < 11; ++i)
    {
        const auto page = pages[i];
        QLPrefPageHooks hooks;
        // The tab component lays out every page, shown or not; only the page on show may
        // resize the window, else a hidden page's layout would take the General tab's height.
        auto shownPage = std::make_shared<juce::Component*> (nullptr);
        if (page == Page::transfers || page == Page::http)
            hooks.fitToCurrentPage = [this, shownPage]
            {
                if (*shownPage != nullptr && getCurrentContentComponent() == *shownPage)
                    fitToCurrentPage();
            };
        if (page == Page::watchedFolders)
            hooks.databaseListProvider = [this]() -> QLPrefNameList
            {
                return databaseListProvider ? databaseListProvider() : nullptr;
            };
        if (page == Page::liveRelink)
            hooks.pathnameListProvider = [this]() -> QLPrefNameList
            {
                auto* window = findParentComponentOfClass<QLPrefWindow>();
                return window != nullptr && window->pathnameListProvider ? window->pathnameListProvider() : nullptr;
            };
        if (page == Page::databaseOrder)
            hooks.orderChanged = [this] { databaseOrderChanged(); };
        if (page == Page::fieldOrder)
            hooks.orderChanged = [this] { fieldOrderChanged(); };

        auto component = factory != nullptr ? factory->createPage (page, hooks) : nullptr;
        if (component == nullptr)
            component = std::make_unique<juce::Component>();
        if (page == Page::liveRelink)
            relinkPage = component.get();
        // Each page sizes itself to its layout: its host fills the rest of the tab and scrolls
        // a page that is taller than the tab.
        auto host = std::make_unique<QLPrefPageViewport> (std::move (component));
        *shownPage = host.get();
        if (hooks.fitToCurrentPage)
            fittingTabs.setBit (i + 1);
        addTab (juce::translate (tabNames[i + 1]), juce::Colour (0xff000000), host.release(), true);
    }
}

QLPrefHolder::~QLPrefHolder()
{
    databaseListProvider = nullptr;
    databaseOrderChanged.disconnect_all_slots();
    fieldOrderChanged.disconnect_all_slots();
    relinkPage = nullptr;
    clearTabs();
}

juce::Component* QLPrefHolder::getPage (int index) const
{
    auto* content = getTabContentComponent (index);
    if (auto* host = dynamic_cast<QLPrefPageViewport*> (content))
        return &host->getPage();
    return content;
}

void QLPrefHolder::refreshRelinkPage()
{
    // The page's host is what its tab shows and hides.
    if (relinkPage == nullptr)
        return;
    auto* host = relinkPage->findParentComponentOfClass<QLPrefPageViewport>();
    if ((host != nullptr ? host : relinkPage)->isVisible())
        relinkPage->visibilityChanged();
}

void QLPrefHolder::currentTabChanged (int index, const juce::String& name)
{
    juce::TabbedComponent::currentTabChanged (index, name);
    // A page in its host keeps its size when its tab comes to the front, so it does not lay
    // itself out again: the holder fits the window to it here.
    if (fittingTabs[index])
        fitToCurrentPage();
}

void QLPrefHolder::fitToCurrentPage()
{
    auto* content = getCurrentContentComponent();
    if (content == nullptr)
        return;
    // The page's height and the tab bar's 30; a page in its host also the tab component's
    // outline below the host, so that a page that fits shows no scroll bar.
    auto* host = dynamic_cast<QLPrefPageViewport*> (content);
    const auto around = host != nullptr && host->getHeight() > 0 ? juce::jmax (30, getHeight() - host->getHeight()) : 30;
    const auto wanted = (host != nullptr ? host->getPage().getHeight() : content->getHeight()) + around;
    setSize (getWidth(), juce::jmin (wanted, roomForHeight()));
}

int QLPrefHolder::roomForHeight() const
{
    // On the screen: the room from the holder's top to the foot of its display's user area, the
    // window manager's frame below the window counted. The window grows downwards only, so its
    // tabs stay where they were (under the pointer that chose the page), and a page taller than
    // the room scrolls in its host.
    auto* window = getTopLevelComponent();
    if (window != this && window->isOnDesktop())
    {
        const auto top = getScreenPosition();
        const auto displays = QLDisplays::current();
        if (const auto* display = QLDisplays::findFor (displays, top))
            return juce::jmax (100, display->userArea.getBottom() - top.y - QLDialogPlacement::frameOf (*window).getBottom());
    }
    return prefsUserAreaAt (getPosition()).getHeight();
}
