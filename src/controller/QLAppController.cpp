#include "controller/QLAppController.h"

#include "platform/files/RegularFileRead.h"
#include "controller/access/AppControllerAccess.h"

#include "app/results/QLListboxModel.h"
#include "app/content/TrellisContent.h"
#include "app/preferences/QLApplication.h"
#include "audition/player/QLAudioPlayer.h"
#include "foundation/threads/BoostVoidSignalMessage.h"
#include "controller/messages/InternalPlaybackTimer.h"
#include "controller/messages/TimerCallback.h"
#include "controller/platform/ForegroundWatcher.h"
#include "database/controller/QLDatabaseController.h"
#include "database/controller/QLDatabaseHelpers.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "database/stores/QLDatabaseOptions.h"
#include "database/stores/QLDatabaseSnapshot.h"
#include "foundation/notifications/QLNotificationCenter.h"
#include "mysql/handler/MySQLHandler.h"
#include "network/daemon/QLDaemonHQ.h"
#include "network/metrics/QLUsageMetrics.h"
#include "sampler/engine/processor/QLSamplerAudioProcessor.h"
#include "sampler/engine/loading/QLSynthLoaderThread.h"
#include "tags/multitags/QLMultiTagsDB.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/background/QLAudioScannerComponent.h"
#include "scanning/background/QLAudioScannerThread.h"
#include "widgets/components/popouts/QLGenericPopoutWindow.h"
#include "scanning/scanstate/SubscriptionWatcher.h"
#include "search/metatags/QLMetatagFile.h"
#include "scripting/curl/QLLuaCurl.h"
#include "scripting/editor/AutomatorHolder.h"
#include "scripting/mainstate/QLLua.h"
#include "search/documents/QLSavedSearches.h"
#include "tags/multitags/MultiTagDBProvider.h"
#include "transfer/embedding/QLEmbedQueue.h"
#include "waveform/helpers/QLWindowBounds.h"
#include "platform/text/QLUTF8Text.h"

#include <boost/make_shared.hpp>
#include <lua.hpp>

namespace
{
// The singleton: an atomic pointer read without the lock, a lock for creation and deletion,
// and the flags that refuse a recursive creation and a second controller in one run.
std::atomic<QLAppController*> qlControllerInstance { nullptr };
juce::CriticalSection qlControllerLock;
bool qlControllerCreating = false;
bool qlControllerWasDeleted = false;

const char* const qlNotificationNames[] = { "PlaybackEngineLogging", "MetadataChange", "DuplicateTag" };
}

//==============================================================================
QLAppController* QLAppController::getInstance()
{
    if (auto* existing = qlControllerInstance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock sl (qlControllerLock);

    if (auto* existing = qlControllerInstance.load (std::memory_order_acquire))
        return existing;

    if (qlControllerCreating)
    {
        // The constructor (or something it called) asked for the controller.
        jassertfalse;
        juce::Logger::writeToLog ("QLAppController: recursive creation of the singleton");
        return nullptr;
    }

    if (qlControllerWasDeleted)
    {
        // Asked for after shut-down deleted it: a second controller would outlive the program's
        // services, so none is made.
        jassertfalse;
        juce::Logger::writeToLog ("QLAppController: singleton asked for after it was deleted");
        return nullptr;
    }

    qlControllerCreating = true;
    auto* created = new QLAppController();
    qlControllerInstance.store (created, std::memory_order_release);
    qlControllerCreating = false;
    return created;
}

QLAppController* QLAppController::getInstanceWithoutCreating()
{
    return qlControllerInstance.load (std::memory_order_acquire);
}

void QLAppController::deleteInstance()
{
    const juce::ScopedLock sl (qlControllerLock);
    auto* existing = qlControllerInstance.load();

    if (existing == nullptr)
        return;

    qlControllerWasDeleted = true;
    delete existing;
    qlControllerInstance.store (nullptr);
}

void QLAppController::permitNewInstance()
{
    const juce::ScopedLock sl (qlControllerLock);
    qlControllerWasDeleted = false;
}

//==============================================================================
QLAppController::QLAppController()
{
    // Off until initialise() binds it to its preference: JUCE leaves an unbound CachedValue's
    // value uninitialised, and a controller deleted before initialise() still reads it.
    *commitRegions = false;

    foregroundWatcher = std::make_unique<ForegroundWatcher> ([this] { foregroundActivated(); });

    // Watching cannot fail on this platform; the path stays for a platform where it can.
    if (! foregroundWatcher->install())
        juce::Logger::writeToLog ("Unable to install hook function:" + juce::String (0));

    // The region embedder reads a file's metadata through the scanner and writes it back through
    // the embedding of transfer_embedding.
    regionEmbedder.metadataReader = [] (const juce::String& path)
    {
        QLAudioScanner scanner { juce::File (path) };
        return scanner.getMetadata();
    };
    regionEmbedder.metadataWriter = [] (const juce::String& path, const QLCFDictionary& metadata)
    {
        const auto result = embedMetadataInFiles (juce::File (path), metadata, 0, nullptr, false, false, false);
        return result.wasOk() ? juce::String() : result.getErrorMessage();
    };

    samplerLoader = std::make_unique<QLSynthLoaderThread>();
    // Its sounds go to the sampler the player hosts, which takes them from any thread.
    samplerLoader->sink = [this] (QLSharedAttributes request, QLSharedAudio audio, unsigned sampleRate, int slot, bool,
                                  const juce::BigInteger&, int)
    {
        if (auto* target = player)
            target->addSoundToSampler (std::move (request), std::move (audio), sampleRate, slot);
    };

    savedSearches = std::make_unique<QLSavedSearches> (QLApplication::getInstance()->getSupportFolder());
    loadUCSVendor();
    startHTTPCheck();

    // The spot list reaches the controller and the results list through the access functions.
    AppControllerAccess::installSpotViewServices();
}

QLAppController::~QLAppController()
{
    if (currentDatabase != nullptr && dynamic_cast<MySQLHandler*> (currentDatabase.get()) == nullptr)
        currentDatabase->removeOrphanTags ({});

    if (foregroundWatcher != nullptr)
        foregroundWatcher->remove();

    closeDatabase();
    setPlayerAttributes ({});

    if (player != nullptr)
        player->closeFiles();

    if (auto* centre = QLNotificationCenter::getInstanceWithoutCreating())
        centre->removeListener (this);

    storeWindowBounds ("workflowWindow", workflowWindow.get());
    workflowWindow.reset();
    keepAliveTimer.reset();
    mysqlConnection = nullptr;

    QLAudioPlayer::deleteInstance();
    player = nullptr;

    storeWindowBounds ("spotToDBWindow", spotToDBWindow.get());
    spotToDBWindow.reset();
    storeWindowBounds ("compWindow", compWindow.get());
    compWindow.reset();
    storeWindowBounds ("ucsWindow", ucsWindow.get());
    ucsWindow.reset();
    storeWindowBounds ("metatagWindow", metatagWindow.get());
    metatagWindow.reset();
    storeWindowBounds ("spellcheckWindow", spellcheckWindow.get());
    spellcheckWindow.reset();

    playbackTimer.reset();
    modelConnection.disconnect();
    resultsListModel.reset();

    QLDatabaseOptions::deleteInstance();
    databaseOptions = nullptr;

    if (usageMetrics != nullptr)
    {
        usageMetrics->logEvent ({}, 3);
        usageMetrics->close();
        usageMetrics.reset();
    }

    QLDatabaseSnapshot::deleteInstance();

    // Metatags whose save failed (a full disk) are tried once more before the program goes.
    if (QLMetatagFile::lastSaveFailed() && temp.getChildWithName ("metatags").isValid())
        saveMetatags (temp.getChildWithName ("metatags"));

    for (auto* tree : { &valuePrefs, &extraPrefs, &temp, &recSettings, &v5PrefsTree })
        tree->removeListener (this);

    // The check's thread may still be running; it finishes within its time-out and its
    // completion finds no controller to report to.
    httpCheck.reset();

    auto* self = this;
    qlControllerInstance.compare_exchange_strong (self, nullptr);
}

//==============================================================================
void QLAppController::loadUCSVendor()
{
    const auto script = QLApplication::getInstance()->getSupportFolder().getChildFile ("ucsvendor.lua");

    if (! script.existsAsFile())
        return;

    juce::String text;
    if (qlfiles::readStartText (script, qlfiles::maxScriptFileBytes, text) != qlfiles::ReadOutcome::read)
        return;

    auto* lua = QLLua::getInstance();
    auto* L = lua->getLuaState();

    if (lua->runString (text.toRawUTF8()) != 0)
    {
        juce::Logger::writeToLog ("ucsvendor.lua: " + lua->lastError);
        lua_settop (L, 0);
        return;
    }

    lua_settop (L, 0);
    lua_getglobal (L, "ucsvendor");

    if (lua_istable (L, -1))
    {
        juce::ValueTree vendor ("ucs");

        lua_pushnil (L);
        while (lua_next (L, -2) != 0)
        {
            // Only string keys with string values count; lua_tostring is not used on the key
            // so that lua_next keeps its place.
            if (lua_type (L, -2) == LUA_TSTRING && lua_type (L, -1) == LUA_TSTRING)
            {
                const juce::String key (QLUTF8Text::toString (lua_tostring (L, -2)));
                if (key.isNotEmpty())
                    vendor.setProperty (key, QLUTF8Text::toString (lua_tostring (L, -1)), nullptr);
            }
            lua_pop (L, 1);
        }

        ucsVendor = vendor;
    }

    lua_settop (L, 0);
}

bool QLAppController::hasUCSVendor() const
{
    return ucsVendor.isValid() && ucsVendor.getProperty ("vendor").toString().isNotEmpty();
}

void QLAppController::startHTTPCheck()
{
    auto& v5Prefs = QLApplication::getInstance()->v5Prefs;
    const auto url = v5Prefs.getProperty ("httpurl").toString();

    if (! (bool) v5Prefs.getProperty ("checkhttp", false) || url == "http://127.0.0.1/")
        return;

    httpCheck = std::make_unique<QLLuaCurl>();
    httpCheck->open (url);
    httpCheck->setConnectTimeout (1);
    httpCheck->setAsynchronous (true);

    juce::WeakReference<QLAppController> weakThis (this);
    httpCheck->start ([weakThis] (int status)
    {
        // An error status counts as no answer. The preference is switched on the message
        // thread, and only while this controller still exists.
        const bool succeeded = status > 0 && status < 400;
        (new BoostVoidSignalMessage ([weakThis, succeeded]
        {
            if (auto* controller = weakThis.get())
                controller->finishHTTPCheck (succeeded);
        }))->post();
    });
}

bool QLAppController::isCheckingHTTP() const
{
    return httpCheck != nullptr && httpCheck->isRunning();
}

void QLAppController::finishHTTPCheck (bool succeeded)
{
    juce::Logger::writeToLog (succeeded ? "http url ok, turning on http" : "http url not responding, turning off http");
    QLApplication::getInstance()->v5Prefs.setProperty ("useHTTP", succeeded, nullptr);
}

void QLAppController::storeWindowBounds (const juce::String& key, juce::DocumentWindow* window)
{
    // Where it was left: a hidden window's own bounds are where the window manager left it.
    if (window != nullptr)
        saveWindowBounds (*window, key);
}

//==============================================================================
void QLAppController::initialise()
{
    jassert (! initialised);
    initialised = true;

    auto application = QLApplication::getInstance();

    auto metricsFolder = QLApplication::getApplicationDataFolder();
    metricsFolder.createDirectory();
    usageMetrics = std::make_unique<QLUsageMetrics> (metricsFolder);
    usageMetrics->logEvent ({}, 2);

    application->setPreference ("orderfield", {});

    auto* audioPlayer = QLAudioPlayer::getInstance();
    if (player == nullptr)
        player = audioPlayer;

    juce::WeakReference<QLAppController> weakThis (this);
    audioPlayer->stringListCallback = [weakThis] (const juce::StringArray& paths)
    {
        if (auto* controller = weakThis.get())
            controller->filesDropped (paths);
    };
    // A sound the sampler engine offers becomes the current sound, on the message thread.
    samplerAnnouncementConnection = audioPlayer->getSampler().playerAttributesSignal.connect ([weakThis] (const playerAttributes& sound)
    {
        auto announce = [weakThis, sound]
        {
            if (auto* controller = weakThis.get())
                controller->onSamplerSoundAnnounced (sound);
        };

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            announce();
        else
            juce::MessageManager::callAsync (announce);
    });

    // The sampler's load controller and its layers' LOAD buttons load the current sound into a
    // slot, as the slot commands do (the engine emits on the message thread).
    samplerLoadConnection = audioPlayer->getSampler().loadControllerSignal.connect ([weakThis] (int slotIndex)
    {
        if (auto* controller = weakThis.get())
            controller->loadIntoSamplerSlot (slotIndex);
    });

    // The sampler page asks for the current sound (to load it, to name what it keeps).
    audioPlayer->getSampler().playerHook = [weakThis]
    {
        auto* controller = weakThis.get();
        return controller != nullptr ? controller->getPlayerAttributes() : playerAttributes();
    };

    // "Load Current Sound From REAPER" loads the item selected there.
    audioPlayer->getSampler().dawSoundProvider = [weakThis]
    {
        auto* controller = weakThis.get();
        return controller != nullptr ? controller->getReaperSelectedItem() : playerAttributes();
    };

    // The sampler asks for a record's stored engine state: the sampler's first, then the rack's.
    audioPlayer->dictionaryCallback = [weakThis] (boost::shared_ptr<QLCFDictionary> record)
    {
        if (auto* controller = weakThis.get(); controller != nullptr && record != nullptr)
        {
            controller->loadFerriteProps (record);
            controller->recallRackOfRecord (record);
        }
    };

    userPermissions = QLUserPerms::getInstance();

    databaseOptions = QLDatabaseOptions::getInstance();
    const auto optionTables = databaseOptions->getTableNames();
    juce::ignoreUnused (optionTables);

    valuePrefs = application->valuePrefs;
    extraPrefs = application->extraPrefs;
    temp = application->temp;

    player->setMonoSum ((bool) valuePrefs.getProperty ("sumToMono", false) ? 1 : 0);

    loopValue = false;
    loopValue = application->getBoolPreference ("loop", false);

    // The options store drops the tables itself, from the names it reads, so only tables of
    // the two kinds asked for go.
    databaseOptions->clearHistoriesOfAllLibraries ((bool) valuePrefs.getProperty ("clearPlayHistoryOnLaunch", false),
                                                   (bool) valuePrefs.getProperty ("clearMarkHistoryOnLaunch", false));

    if (commandManager != nullptr)
        commandManager->registerAllCommandsForTarget (this);

    auto* centre = QLNotificationCenter::getInstance();
    for (auto* name : qlNotificationNames)
        centre->addListener (this, name);

    if ((bool) application->v5Prefs.getProperty ("checkForUpdate", true))
        checkForUpdate (true, [this] (const juce::String& version, const juce::String& url, const juce::String& notes,
                                      const juce::var& response) { offerUpdate (version, url, notes, response); });

    mysqlConnection = MySQLConnection::getInstance();
    QLDatabaseHelpers::reloadFieldsModule();

    const auto templateName = application->getPreference ("lastTemplate", "Music and FX");
    auto ram = boost::make_shared<QLSQLiteController>();
    ram->createDatabase ("RAM DB", templateName, true);
    ram->buildIXMLFields();   // a template without iXML fields leaves the scratch database as made
    ramDatabase = ram;

    auto spot = boost::make_shared<QLSQLiteController>();
    spot->createDatabase ("Spot DB", templateName, true);
    spot->buildIXMLFields();
    spot->addSpotColumns();
    spotDatabase = spot;

    // v5Prefs holds reactions of its own ("filterArtwork", "commitRegions").
    v5PrefsTree = application->v5Prefs;
    for (auto* tree : { &valuePrefs, &extraPrefs, &temp, &v5PrefsTree })
        tree->addListener (this);

    valueTreePropertyChanged (extraPrefs, "preciseDuration");
    valueTreePropertyChanged (valuePrefs, "IQTransfers");

    recSettings = juce::ValueTree ("recSettings");
    recSettings.setProperty ("pauseState", 0, nullptr);
    recSettings.setProperty ("recState", 0, nullptr);
    recSettings.setProperty ("getRecordTime", juce::var::NativeFunction ([weakThis] (const juce::var::NativeFunctionArgs&) -> juce::var
    {
        auto* controller = weakThis.get();
        return controller != nullptr && controller->player != nullptr ? (double) controller->player->getRecordedSeconds() : 0.0;
    }), nullptr);
    recSettings.addListener (this);

    resultsDragFlag.exchange (0);
    dragResetConnection = foregroundChangedSignal.connect ([this] { resultsDragFlag.exchange (0); });

    installSubscriptionWatcher();

    commitRegions.referTo (application->v5Prefs, "commitRegions", nullptr, false);
}

void QLAppController::setContent (TrellisContent* newContent)
{
    content = newContent;

    modelConnection.disconnect();
    resultsListModel = std::make_unique<QLListboxModel> (content != nullptr ? content->getResultsTable() : nullptr, this);

    auto* model = resultsListModel.get();
    modelConnection = databaseSelected.connect ([model] (QLDatabaseController* database, DatabaseType type)
    {
        model->setDatabase (database, (int) type);
    });

    model->setDatabase (currentDatabase.get(), (int) getDatabaseType());
    attachScanIndicator();
}

juce::ValueTree QLAppController::getSavedSearchesTree() const
{
    return savedSearches != nullptr ? savedSearches->getTree() : juce::ValueTree();
}

void QLAppController::saveSearch (const juce::String& name, const juce::var& request)
{
    if (savedSearches != nullptr)
        savedSearches->addSearch (name, request);
}

int QLAppController::beginResultsDrag()
{
    return resultsDragFlag.exchange (1);
}

//==============================================================================
void QLAppController::attachDatabase (SharedDatabase database)
{
    currentDatabase = std::move (database);
    resultsConnection = currentDatabase != nullptr
        ? currentDatabase->resultsChanged.connect ([this] (bool replaced) { onResultsChanged (replaced); })
        : boost::signals2::connection();
    isLocalDatabase = dynamic_cast<MySQLHandler*> (currentDatabase.get()) == nullptr;
    resultsShownSinceOpen = false;
}

void QLAppController::setCurrentDatabase (SharedDatabase database)
{
    attachDatabase (std::move (database));
    databaseSelected (currentDatabase.get(), getDatabaseType());
}

void QLAppController::foregroundActivated()
{
    if (isBatchRunning)
        return;

    sessionPathChanged();
    foregroundChangedSignal();
}


int QLAppController::countSelectedRows() const
{
    if (content == nullptr)
        return 0;

    auto* table = content->getResultsTable();
    return table != nullptr ? table->getNumSelectedRows() : 0;
}
