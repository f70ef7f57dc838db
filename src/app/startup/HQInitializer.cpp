/*
 * Brings the program up in its constructor and takes it down in its destructor. Start-up runs from
 * the XML parser, command manager and Lua state through the look-and-feel, preferences and log to
 * the main window, later steps using what earlier ones made. It can stop early, on a network
 * volume or without a support folder, so the destructor must cope with members that were never
 * set. Several globals hold plain pointers to objects owned here and are cleared before those
 * objects go.
 */
#include "app/startup/HQInitializer.h"
#include "app/preferences/QLPrivateFile.h"

#include "app/startup/LuaBitStrings.h"
#include "app/window/LuaMainWindow.h"
#include "app/startup/QLBreakpad.h"
#include "app/startup/QLLogArchive.h"
#include "app/identity/QLApplicationName.h"
#include "app/identity/QLApplicationVersion.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "widgets/lookandfeel/QLLookAndFeel.h"
#include "widgets/globalcommands/QLGlobalCommandManager.h"
#include "platform/rex/RexLibrary.h"
#include "platform/system/QLDriveType.h"
#include "platform/system/QLProcessPriority.h"
#include "platform/system/QLSystemFolders.h"
#include "scripting/host/LuaCrypto.h"
#include "scripting/host/LuaZlib.h"
#include "scripting/host/QLLuaConfig.h"
#include "scripting/mainstate/QLLua.h"
#include "tags/categories/QLMasterCategoryLists.h"
#include "transfer/relink/QLFileLinker.h"

#include <libxml/parser.h>
#include <lua.hpp>
#include "platform/system/QLProgramFiles.h"

namespace
{
// Null before the constructor has run and again after the destructor, so getCommandManager can
// return null.
std::unique_ptr<juce::ApplicationCommandManager> globalCommandManager;

void registerInitializerModule (lua_State* L, const char* name, int (*registrar) (lua_State*))
{
    auto top = lua_gettop (L);
    auto result = registrar (L);

    // Each registrar reports the values it leaves; one is success.
    if (result != 1)
        juce::Logger::writeToLog ("JUCE Assertion failure: registering " + juce::String (name) + " returned "
                                  + juce::String (result));

    // Drops whatever the registrar left, so the caller's stack has the same height after a success
    // or a failure.
    lua_settop (L, top);
}
}

juce::ApplicationCommandManager* HQInitializer::getCommandManager()
{
    return globalCommandManager.get();
}

juce::File HQInitializer::getLogFile()
{
    return QLApplication::getApplicationDataFolder().getChildFile ("QuillonLog.txt");
}

juce::File HQInitializer::getLogArchiveFile()
{
    return QLApplication::getApplicationDataFolder().getChildFile ("LogArchiveVantor.sqlite");
}

int HQInitializer::tooltipDelayFor (const juce::var& seconds)
{
    // Seconds to whole milliseconds: 2.5 gives 2500. A result of 0 or less makes the constructor
    // leave out the tooltip window.
    return (int) ((float) (double) seconds * 1000.0f);
}

HQInitializer::HQInitializer()
{
    // libxml2 should be initialised on the main thread before other threads parse;
    // xmlCleanupParser in the destructor is the counterpart.
    xmlInitParser();
    globalCommandManager = std::make_unique<juce::ApplicationCommandManager>();
    QLGlobalCommandManager::set (globalCommandManager.get());

    auto* L = QLLua::getInstance()->getLuaState();
    configureLuaState (L);
    // Tells the destructor that there is a Lua state to release the main window from; it is set
    // before either early return.
    luaConfigured = true;
    QLMasterCategoryLists::current().loadCategoryList (L);

    {
        auto model = QLApplication::getInstance();
        auto stale = model->ferritePrefs.getChildWithName ("tagpresets");

        if (stale.isValid())
            model->ferritePrefs.removeChild (stale, nullptr);

        model->temp.appendChild (QLMasterCategoryLists::current().buildTagPresets (L), nullptr);
        // Index 0 puts this tree ahead of the tag presets just appended.
        model->temp.addChild (QLMasterCategoryLists::current().buildCatIDsTree (L), 0, nullptr);
    }

    auto executable = QLProgramFiles::executable();

    if (! QLDriveType::isLocal (QLDriveType::forPath (executable.getFullPathName().toStdString())))
    {
        // Leaves with no look-and-feel, logger or main window made, and without setting complete.
        QLApplication::refuseStart ("Launch Error",
                                    "You cannot launch this application from a network volume.  "
                                    "Please copy the application and its support files to a local hard drive",
                                    QLAlert::Icon::none);
        return;
    }

    // The program's look-and-feel is the framework's default from here on; every window made
    // afterwards draws with it.
    lookAndFeel = std::make_unique<QLLookAndFeel>();
    // JUCE keeps only a pointer, so the destructor sets the default back to null before it deletes
    // the object.
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    application = QLApplication::getInstance();

    if (! application->getSupportFolder().isDirectory())
        return;

    spectroDBase = QLSpectroDBase::getInstance();
    // The customisation's typeface goes into the look-and-feel installed above.
    QLCustomization::setTypefaceInstaller (&QLLookAndFeelBase::applyCustomizationFont);
    customization = QLCustomization::getInstance();
    fileLinkOptionsInstance();

    // Lets waiting messages be handled for about 100 ms. The dispatch loop may run only on the
    // message thread, hence the test. Callbacks that run here find no log or main window yet.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    auto language = juce::SystemStats::getUserLanguage();
    if (language.isEmpty())
        language = "en";
    // Only the language part is kept: "en-GB" becomes "en" and "pt_BR" becomes "pt"; a code with
    // neither separator passes whole.
    application->setLanguage (language.upToFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("_", false, false));

    auto delay = tooltipDelayFor (application->v5Prefs.getProperty ("tooltipTime", 2.5));
    if (delay > 0)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, delay);

    auto logFile = getLogFile();
    // The archive beside the log keeps every earlier session's log: the folder is the user's
    // alone, also when an earlier version made it open.
    const bool privateLogFolder = QLSystemFolders::makePrivateFolder (logFile.getParentDirectory());
    if (! privateLogFolder)
        logFile.getParentDirectory().createDirectory();
    // Told once the new log is open: there is no log to tell it to before.
    juce::String notArchived;
    // Has to come before the deletion below, which removes the previous session's log.
    QLLogArchive::archive (logFile, getLogArchiveFile(), juce::Time::getCurrentTime(), &notArchived);

    if (! logFile.deleteFile())
        juce::Logger::writeToLog ("unable to delete log file");

    auto welcome = getQLApplicationName() + " " + getQLApplicationVersion() + " "
                 + juce::Time::getCurrentTime().toString (true, true, true, false);
    logger = std::make_unique<juce::FileLogger> (logFile, welcome, 0);
    // Readable by the user alone from the line after the welcome (the logger makes the file anew,
    // with the default mode): the log tells what the program did with the user's libraries,
    // servers and log-ins.
    const bool privateLog = QLPrivateFile::makePrivateFile (logFile);
    // From here writeToLog reaches the new file, so the problems noted in the flags and in
    // notArchived can be reported.
    juce::Logger::setCurrentLogger (logger.get());
    if (! privateLog)
        juce::Logger::writeToLog ("unable to make the log file private");
    if (! privateLogFolder)
        juce::Logger::writeToLog ("unable to make the log folder private:" + logFile.getParentDirectory().getFullPathName());
    if (notArchived.isNotEmpty())
        juce::Logger::writeToLog (notArchived);

    juce::Logger::writeToLog (juce::SystemStats::getOperatingSystemName());
    juce::Logger::writeToLog ("Support Path:" + application->getSupportFolder().getFullPathName());
    juce::Logger::writeToLog ("initializing crash reporter");
    crashReporter = std::make_unique<QLBreakpad> (application->getSupportFolder(), logFile);

    raiseProcessPriority();
    qlrex::acquire();
    // Remembered so that the destructor calls release only when acquire was called; an early
    // return skips both.
    rexUser = true;

    registerInitializerModule (L, "crypto", registerLuaCrypto);
    registerInitializerModule (L, "zlib", registerLuaZlib);
    registerInitializerModule (L, "MW", registerMainWindowClass);

    QLLua::getInstance()->runString (getLuaBitStringChunk());
    // Empties the whole stack, so nothing pushed earlier in start-up may be expected on it after
    // this.
    lua_settop (L, 0);

    // Comes after the modules and the bit-string chunk, so the Lua state passed in already has
    // them.
    createMainWindowForLua (L);
    complete = true;
}

HQInitializer::~HQInitializer()
{
    // Asks for the existing Lua instance only, since creating one during shutdown would serve
    // nothing. The window is released before deleteInstance, while its state still exists.
    if (luaConfigured)
        if (auto* lua = QLLua::getInstanceWithoutCreating())
            releaseMainWindowFromLua (lua->getLuaState());

    QLLua::deleteInstance();
    juce::Logger::setCurrentLogger (nullptr);
    // Cleared first, so that the global access point does not keep a pointer to the deleted
    // manager.
    QLGlobalCommandManager::set (nullptr);
    globalCommandManager.reset();
    xmlCleanupParser();
    spectroDBase = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    crashReporter.reset();

    application = nullptr;
    customization = nullptr;

    if (rexUser)
        qlrex::release();

    // The current logger was set to null above, so later writeToLog calls do not reach the deleted
    // object.
    logger.reset();
    lookAndFeel.reset();
    tooltipWindow.reset();
}
