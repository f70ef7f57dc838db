#include "controller/QLAppController.h"

#include "app/content/TrellisContent.h"
#include "app/customisation/QLColourCustomizationComponent.h"
#include "app/preferences/QLApplication.h"
#include "database/controller/QLDatabaseController.h"
#include "network/QLDaemonPreferences.h"
#include "network/QLHTTPAuditionPrefs.h"
#include "platform/displays/QLDialogPlacement.h"
#include "platform/owners/QLWindowOwner.h"
#include "scanning/prefs/QLScanEmbedPrefs.h"
#include "scanning/prefs/QLScannerWatcherPrefs.h"
#include "search/prefs/QLDatabaseOrderComponent.h"
#include "tags/suggest/QLTypeAheadPrefs.h"
#include "transfer/views/QLRelinkerComponent.h"
#include "transfer/views/QLTransferOptionsComponent.h"
#include "waveform/prefs/QLWaveformPrefs.h"
#include "widgets/lists/ListOrdering.h"
#include "widgets/prefs/QLPrefPageFactory.h"
#include "widgets/prefs/QLPrefWindow.h"

namespace
{
/* The preferences window's pages of the subsystems above the widgets, wired to the holder's
   hooks. */
class QLControllerPreferencePages final : public QLPrefPageFactory
{
public:
    std::unique_ptr<juce::Component> createPage (Page page, const QLPrefPageHooks& hooks) override
    {
        auto app = QLApplication::getInstance();

        switch (page)
        {
            case Page::scanningEmbedding:
                return std::make_unique<QLScanEmbedPrefs> (app->v5Prefs);
            case Page::transfers:
            {
                auto transfers = std::make_unique<QLTransferOptionsComponent>();
                transfers->onResized = hooks.fitToCurrentPage;
                return transfers;
            }
            case Page::watchedFolders:
            {
                auto watched = std::make_unique<QLScannerWatcherPrefs>();
                watched->databaseNamesProvider = hooks.databaseListProvider;
                return watched;
            }
            case Page::databaseOrder:
                return makeOrderPage (app->v5Prefs, "dbOrder", app->temp, "dbList", "DATABASE ORDER", hooks);
            case Page::fieldOrder:
                return makeOrderPage (app->v5Prefs, "fieldOrder", app->temp, "fieldList",
                                      "PREFERRED FIELD ORDER IN MOST COLUMN DROPDOWNS", hooks);
            case Page::waveform:
                return std::make_unique<QLWaveformPrefs>();
            case Page::colours:
                return std::make_unique<QLColourCustomizationComponent> (app->colours);
            case Page::liveRelink:
            {
                auto relink = std::make_unique<QLRelinkerComponent>();
                relink->pathnameListProvider = hooks.pathnameListProvider;
                return relink;
            }
            case Page::autosuggest:
                return std::make_unique<QLTypeAheadPrefs>();
            case Page::daemon:
                return std::make_unique<QLDaemonPreferences>();
            case Page::http:
            {
                auto http = std::make_unique<QLHTTPAuditionPrefs>();
                http->onResized = hooks.fitToCurrentPage;
                return http;
            }
        }
        return nullptr;
    }

private:
    // The order tree is looked up, not made: a library without a stored order keeps its names
    // in their own order. The page then works on a tree of its own, which joins the
    // preferences only once the user has put a name above the divider.
    static std::unique_ptr<juce::Component> makeOrderPage (juce::ValueTree preferences, const juce::Identifier& orderType,
                                                           const juce::ValueTree& state, const juce::String& namesKey,
                                                           const juce::String& heading, const QLPrefPageHooks& hooks)
    {
        auto order = preferences.getChildWithName (orderType);
        if (! order.isValid())
            order = juce::ValueTree (orderType);

        auto list = std::make_unique<QLDatabaseOrderComponent> (order, state, namesKey, juce::translate (heading));
        list->onChange = [preferences, order, changed = hooks.orderChanged]() mutable
        {
            if (! order.getParent().isValid() && order.getNumChildren() > 0)
                preferences.appendChild (order, nullptr);
            if (changed)
                changed();
        };
        return list;
    }
};

std::shared_ptr<juce::StringArray> controllerPrefsCopy (const boost::shared_ptr<juce::StringArray>& names)
{
    return names != nullptr ? std::make_shared<juce::StringArray> (*names) : nullptr;
}
}

void QLAppController::togglePreferencesWindow()
{
    if (preferencesWindow == nullptr)
    {
        preferencePages = std::make_shared<QLControllerPreferencePages>();
        preferencesWindow = std::make_shared<QLPrefWindow> (preferencePages.get());

        preferencesWindow->pathnameListProvider = [this] { return controllerPrefsCopy (getDatabaseFolders()); };
        preferencesWindow->connectDatabaseOrderChanged ([this] { applyDatabaseOrder(); });
        preferencesWindow->connectFieldOrderChanged ([this] { applyFieldOrder(); });
        preferencesWindow->setDatabaseListProvider ([this]() -> std::shared_ptr<juce::StringArray>
        {
            return databaseNames != nullptr ? std::make_shared<juce::StringArray> (*databaseNames)
                                            : std::make_shared<juce::StringArray>();
        });

        // The relink page shows the current database's folders: it reloads on every change.
        auto* window = preferencesWindow.get();
        preferencesSelectedConnection = databaseSelected.connect ([window] (QLDatabaseController*, DatabaseType)
        {
            window->refreshRelinkPage();
        });
        preferencesReloadedConnection = databaseReloaded.connect ([window] (QLDatabaseController*) { window->refreshRelinkPage(); });

        // 1100 by 425 over the main window, then its top at y = 60; whole on the screen with its
        // frame, and kept where it is left from then on.
        auto* mainWindow = content != nullptr ? content->getTopLevelComponent() : nullptr;
        const auto frame = QLDialogPlacement::frameOf (*window);
        const auto displays = QLDisplays::current();
        auto bounds = QLDialogPlacement::centredOver (QLDialogPlacement::areaOver (mainWindow), 1100, 425, frame, displays);
        bounds.setY (60);
        if (const auto* display = QLDisplays::findFor (displays, bounds.getCentre()))
            bounds = QLDialogPlacement::fitWithin (bounds, frame, display->userArea);
        QLDialogPlacement::placeClientAt (*window, bounds);
        if (content != nullptr)
            if (auto* mainWindow = content->getTopLevelComponent())
                QLWindowOwner::setWindowOwner (*window, *mainWindow);
    }

    auto* window = preferencesWindow.get();
    if (window->isVisible())
    {
        window->setVisible (false);
        return;
    }
    window->setVisible (true);
    window->toFront (false);
}

void QLAppController::applyDatabaseOrder()
{
    if (databaseNames != nullptr)
        databaseNames = sortByDatabaseOrder (databaseNames);
    databaseOrderChanged();
}

void QLAppController::applyFieldOrder()
{
    if (currentDatabase != nullptr)
        fieldOrderChanged();
}
