#include "widgets/prefs/QLPrefHolder.h"

#include "widgets/prefs/MainPrefsVP.h"
#include "widgets/prefs/QLPrefDisplays.h"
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
        *shownPage = component.get();
        if (page == Page::liveRelink)
            relinkPage = component.get();
        addTab (juce::translate (tabNames[i + 1]), juce::Colour (0xff000000), component.release(), true);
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

void QLPrefHolder::refreshRelinkPage()
{
    if (relinkPage != nullptr && relinkPage->isVisible())
        relinkPage->visibilityChanged();
}

void QLPrefHolder::fitToCurrentPage()
{
    auto* page = getCurrentContentComponent();
    if (page == nullptr)
        return;
    const auto wanted = page->getHeight() + 30;
    const auto userHeight = prefsUserAreaAt (getPosition()).getHeight();
    setSize (getWidth(), juce::jmin (wanted, userHeight));
}
