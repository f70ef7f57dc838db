#include "app/startup/JUCETrellis.h"

#include "platform/text/QLUTF8Text.h"
#include "spotting/spotlists/QLSpotManager.h"
#include "spotting/transfer/QLSpotTransfer.h"

#include "app/window/LuaMainWindow.h"
#include "app/hooks/QLStartupHooks.h"
#include "app/startup/QLMessageGapLog.h"
#include "app/startup/QLTranslations.h"
#include "audition/io/QLSlotRecordOutput.h"
#include "audition/decoders/JUCEReader.h"
#include "audition/ogg/OggScanner.h"
#include "foundation/text/QLRegEx.h"
#include "foundation/values/QLCFDate.h"
#include "foundation/util/QLSharedInstance.h"
#include "foundation/values/QLCFNumber.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "metadata/TextEditComponentOutline.h"
#include "mysql/controller/QLMySQLController.h"
#include "network/http/QLCurl.h"
#include "network/http/QLHTTPServerHandle.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/instance/QLSingleInstance.h"
#include "platform/xmp/XmpMeta.h"
#include "platform/windowbuffers/QLWindowBufferKeeper.h"
#include "platform/xevents/QLQueuedWindowEvents.h"
#include "platform/xkeyboard/QLXKeyboard.h"
#include "rack/catalogue/QLPlugInDatabase.h"
#include "rack/window/QLVSTRackHost.h"
#include "scripting/curl/QLLuaCurlHttpTransfer.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/mainstate/QLLua.h"
#include "scripting/ui/LuaInterfaceModules.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "spotting/wwise/QLWWise.h"
#include "tags/filelookup/QLAutoLookup.h"
#include "transfer/derived/QLSamplerBufferConversion.h"
#include "sampler/audition/QLSamplerAuditionSide.h"
#include "sampler/pages/main/QLFerriteMainPage.h"
#include "sampler/panels/rack/QLSamplerLayerRack.h"
#include "sampler/presets/render/QLSamplerRender.h"
#include "transfer/derived/SplitSourceResampled.h"
#include "tags/spelling/SSCELookupWord.h"
#include "widgets/freetype/QLFreeType.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>

#ifndef QL_APP_VERSION
 #define QL_APP_VERSION ""
#endif

namespace
{
// Sets up audio on the first dispatch of messages, after the window code had its turn.
class AudioInitialize final : public juce::CallbackMessage
{
public:
    void messageCallback() override  { JUCEReader::getSharedFormatManager(); }
};
}

JUCETrellis::JUCETrellis() = default;
JUCETrellis::~JUCETrellis() = default;

juce::String JUCETrellis::versionFromBuild (const char* compiledVersion)
{
    return compiledVersion != nullptr ? juce::String (compiledVersion).trim() : juce::String();
}

juce::String JUCETrellis::cleanCommandLine (const juce::String& commandLine)
{
    auto isTrimmed = [] (juce::juce_wchar c) { return c == ' ' || (c >= 9 && c <= 13); };
    int start = 0, end = commandLine.length();

    while (start < end && isTrimmed (commandLine[start]))
        ++start;
    while (end > start && isTrimmed (commandLine[end - 1]))
        --end;

    auto text = commandLine.substring (start, end);

    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
    {
        text = text.substring (1);

        if (text.endsWithChar ('"') || text.endsWithChar ('\''))
            text = text.dropLastCharacters (1);
    }

    return text;
}

juce::StringArray JUCETrellis::exceptionLogLines (const std::exception* exception, const juce::String& sourceFile, int line)
{
    juce::StringArray lines;

    if (exception != nullptr)
        lines.add ("!----------------EXCEPTION:" + QLUTF8Text::toString (exception->what()));

    lines.add ("File:" + sourceFile + " Line:" + juce::String (line));
    return lines;
}

bool JUCETrellis::numbersRoundTrip()
{
    char text[64];
    std::snprintf (text, sizeof (text), "%f", 0.555555);
    auto value = std::strtod (text, nullptr);
    std::snprintf (text, sizeof (text), "%f", value);
    return juce::String (text) == "0.555555";
}

void JUCETrellis::initialise (const juce::String& commandLine)
{
    singleInstance = std::make_unique<QLSingleInstance> ("quillon-razi");

    auto fromLaterLaunch = [this] (const juce::String& forwarded)
    {
        juce::Logger::writeToLog ("Command line from another launch:" + forwarded);
        anotherInstanceStarted (forwarded);
    };

    if (! singleInstance->becomePrimary (fromLaterLaunch))
    {
        singleInstance->forward (commandLine);
        singleInstance.reset();
        quit();
        return;
    }

    started = true;
    messageGapLog = QLMessageGapLog::fromEnvironment();
    // Whatever a closed menu, box or window covered is drawn again at once, not at the next
    // mouse move.
    QLQueuedWindowEvents::start();
    // A menu opened after the window sat still stays open.
    QLWindowBufferKeeper::start();
    // A modifier let go of while no window of the program had the keys is not held for it.
    QLXKeyboard::startModifierSync();
    // A held key stays down until it is let go (the sampler's keyboard plays one note for it).
    QLXKeyboard::makeRepeatsDetectable();
    version = versionFromBuild (QL_APP_VERSION);
    splitPairPattern = std::make_unique<QLRegEx> ("(\\.[Ll]$)|(\\.[Ll](?=\\..{3,4}$))");

    // Makes the shared date formatter and the number formatting ready before any thread needs them.
    QLCFDate ("2013-02-10 10:20:00").format();
    QLCFNumber (10.0).toString();

    curl = QLCurl::getInstance();
    freeType = QLFreeType::getInstance();
    samplerFonts = QLSamplerFonts::getInstance();
    (new AudioInitialize())->post();

    installSubsystemServices();
    auto model = QLApplication::getInstance();
    spellChecker = QLSharedInstance<SSCELookupWord>::acquire();

    auto resources = QLApplication::getProgramFolder().getChildFile ("Resources");
    auto translations = buildTranslationText (resources, model->getSupportFolder());
    std::setlocale (LC_NUMERIC, "C");
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (translations, false));

    xmp::initialize();
    plugInDatabase = std::make_unique<QLPlugInDatabase>();

    initializer = new HQInitializer();

    httpServer = std::make_unique<QLHTTPServerHandle>();
    std::setlocale (LC_NUMERIC, "C");

    if (! numbersRoundTrip())
        QLAlertPresenter::showMessage ("Locale Warning",
                                       "The current locale is messing up some string conversions used in various places.  "
                                       "For now please change the default decimal separator to '.' in your locale settings",
                                       QLAlert::Icon::none);

    if (commandLine.isNotEmpty())
        anotherInstanceStarted (commandLine);
}

void JUCETrellis::installSubsystemServices()
{
    // The Wwise connector stands above the spotter registry, which it joins here.
    QLWWise::install();
    QLSpotTransfer::install();
    // The rack window stands above the main content, which holds it through the rack's host.
    QLVSTRackHost::install();

    // Libraries above the Lua module set (scripting_modules) hand in their modules before the
    // main state exists.
    installLuaModuleHooks();
    installLuaInterfaceModuleHooks();
    // The metadata readers and the Ogg scanner install themselves into the scanner's metadata
    // gateway, and http sounds stream through libcurl in range pieces; all before any file is
    // opened.
    QLMetadataChunkReaders::install();
    // The floating field editor's bubble is shaped by the metadata library, above the tags' editor.
    TextEditComponentOutline::install();
    OggScanner::install();
    QLLuaCurlHttpTransfer::install();
    // The renamer of the foundation writes moved files' path fields by the scanner's rule, and the
    // audition engine's read chains take their split and final stages and file locators from the
    // transfer (transfer_derived) and tags (tags_filelookup) libraries; all before any player,
    // analysis or rename runs.
    QLAudioScanner::install();
    installReadChainStages();
    // The sampler's loader converts its sounds into memory through the conversion engine.
    QLSamplerBufferConversion::install();
    QLSlotRecordOutput::install();
    // The audition player's sampler takes its MIDI inputs and main page from the sampler's side.
    QLSamplerAuditionSide::install();
    QLAutoLookup::install();
    // A server connection's controllers are the MySQL library's.
    QLMySQLController::install();
    // The sampler's offline render stands above its engine, which renders through it.
    QLSamplerRender::install();
    // The sampler's editor is the pages' main page, which the engine makes through its maker.
    QLFerriteMainPage::installAsSamplerPage();
    // Its layer panels are the effects racks, which stand above the pages.
    QLSamplerLayerRack::installAsLayerComponent();
}

void JUCETrellis::shutdown()
{
    if (! started)
        return;

    messageGapLog.reset();
    initializer = nullptr;

    if (QLStartupHooks::get().deleteController)
        QLStartupHooks::get().deleteController();

    xmp::terminate();

    // The spot lists go once the window that showed them has gone: the manager backs its tree
    // up as it is destroyed.
    QLSpotManager::releaseInstance();

    // The rest in reverse order of their making; the spotters go with the object.
    httpServer.reset();
    spellChecker.reset();
    singleInstance.reset();
    QLWindowBufferKeeper::stop();
    QLQueuedWindowEvents::stop();
    samplerFonts = nullptr;
    plugInDatabase.reset();
    splitPairPattern.reset();
    freeType = nullptr;
    curl = nullptr;
}

void JUCETrellis::systemRequestedQuit()
{
    // The Lua stack may hold the last script's values; the main window ("mainw") goes with the
    // initializer in shutdown.
    if (auto* lua = QLLua::getInstanceWithoutCreating())
        lua_settop (lua->getLuaState(), 0);

    quit();
}

void JUCETrellis::anotherInstanceStarted (const juce::String& commandLine)
{
    auto& hooks = QLStartupHooks::get();

    if (! hooks.controllerExists || ! hooks.controllerExists() || ! hooks.recallSourceFile)
        return;

    hooks.recallSourceFile (cleanCommandLine (commandLine));
}

void JUCETrellis::suspended()
{
    if (auto* lua = QLLua::getInstanceWithoutCreating())
        lua_settop (lua->getLuaState(), 0);
}

void JUCETrellis::resumed()
{
    suspended();
}

juce::ApplicationCommandTarget* JUCETrellis::getNextCommandTarget()
{
    // The content's own chain ends at the controller, never back here.
    const auto& target = QLStartupHooks::get().mainCommandTarget;
    return target ? target() : nullptr;
}

void JUCETrellis::unhandledException (const std::exception* exception, const juce::String& sourceFile, int line)
{
    for (auto& text : exceptionLogLines (exception, sourceFile, line))
        juce::Logger::writeToLog (text);
}
