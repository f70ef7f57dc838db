#pragma once

#include "FuzzGui.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "foundation/values/QLCFDictionary.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/dialogs/QLScannerDialog.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/host/LuaScriptingInit.h"
#include "scripting/mainstate/QLLua.h"

#include <memory>

namespace qlfuzz
{
/** A library whose ShortNote field reports a length limit, as the MySQL controller's do, so the
    imports' length checks run. */
struct LimitedLibrary : QLSQLiteController
{
    juce::ValueTree getFieldDescriptions() override
    {
        auto tree = QLSQLiteController::getFieldDescriptions();
        auto field = tree.getChildWithName ("metadata").getChildWithProperty ("name", "ShortNote");
        field.setProperty ("maxlength", 10, nullptr);
        return tree;
    }
};

/** What the import runs need, as the program has it when the user imports: the support folder
    (in the target's scratch folder), the preferences model, the metadata readers, a SQLite library
    and a folder of sound files at a fixed place (the seeds name it), which reset() puts back as it
    was: a remerge may rename the files and every import adds records. The runs show no progress
    window and no log viewer: the same run, without laying out and painting a window per input. */
struct ImportWorld
{
    explicit ImportWorld (const char* target, const juce::File& soundFolder) : sounds (soundFolder)
    {
        startGui();
        QLScannerDialog::setShowsWindows (false);
        QLAlertPresenter::install (&alerts);
        const auto support = scratchFolder (target).getChildFile ("support");
        support.createDirectory();
        getLuaHelpersFolder().createDirectory();
        getLuaResourcesFolder().createDirectory();
        QLApplication::setSupportFolderOverride (support);
        app = QLApplication::getInstance();
        app->setLanguage ("en");
        QLMetadataChunkReaders::install();
        QLLua::getInstance()->runString (R"LUA(
-- Only fields a library does not have already: Rating and the sound's own properties are columns
-- of every library, and a template that names one again makes no record table at all.
databaseOptions = { templates = { Music = {} } }
function databaseOptions:buildTable (name)
    for _, f in ipairs { "Description", "Category", "Library", "Source", "Show", "TrackTitle", "Artist",
                         "CDTitle", "Composer", "BPM", "TrackYear", "Lyrics", "Notes" } do
        createField (f)
    end
    createField ("ShortNote", 10)
end
function databaseOptions:getIndexes (name) return {} end
function databaseOptions:buildNormaledTables (name) end
function databaseOptions:buildIXMLFields () end
)LUA");
        library = new LimitedLibrary();
        const auto made = library->createDatabase ("Imports", "", false);
        if (made.failed())
        {
            std::fprintf (stderr, "the import library could not be made: %s\n", made.getErrorMessage().toRawUTF8());
            abort();
        }
        reset();
    }

    void reset()
    {
        library->clearLibrary();
        sounds.deleteRecursively();
        for (auto* name : { "door.wav", "wind.wav", "Sub/rain.wav", "Sub/rain drops.wav", "Sub/Deeper/thunder.wav" })
        {
            const auto file = sounds.getChildFile (name);
            writeSound (file);
            if (auto record = QLAudioScanner (file).getMetadata())
                library->addRecord (record, true, 0, false);
        }
        runs = 0;
    }

    /** Called before each import run: every 64 runs the library and the files start afresh. */
    void beforeRun()
    {
        if (++runs >= 64)
            reset();
    }

    static void writeSound (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 100);
        buffer.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, 100);
    }

    SilentAlerts alerts;
    QLApplication::Ptr app;
    LimitedLibrary* library = nullptr;
    juce::File sounds;
    int runs = 0;
};
}
