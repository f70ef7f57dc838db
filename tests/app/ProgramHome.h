#pragma once

#include "QLTestSupport.h"
#include "TwoFieldTemplate.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scripting/mainstate/QLLua.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The home a test starts the built program on.
namespace apptest
{
inline juce::File writeFixtureWav (const juce::File& file, int frames)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.2f * (float) std::sin (i * 0.03));
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

/** The program's home: "Databases/Fixture.sqlite" in its support folder, made by the file scan
    of the given sounds (none makes an empty library), and `lastOpenedDB` naming it. */
inline void prepareHome (const juce::File& home, const juce::Array<juce::File>& sounds)
{
    const auto support = home.getChildFile (".config/REVedoDuru");
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter alertScope { alerts };
    QLApplication::setSupportFolderOverride (support);
    {
        auto app = QLApplication::getInstance();
        app->setLanguage ("en");
        QLMetadataChunkReaders::install();
        ASSERT_EQ (QLLua::getInstance()->runString (apptest::twoFieldTemplate ("Fixture").toRawUTF8()), 0);
        {
            QLSQLiteController library;
            support.getChildFile ("Databases/Fixture.sqlite").deleteFile();
            ASSERT_TRUE (library.createDatabase ("Fixture", "Fixture", false).wasOk());

            if (! sounds.isEmpty())
            {
                juce::StringArray paths;
                for (auto& sound : sounds)
                    paths.add (sound.getFullPathName());
                QLFileScannerDialog scan (&library, paths, false);
                ASSERT_TRUE (scan.runScan());
            }

            ASSERT_EQ (library.getTotalRecordCount(), sounds.size());
        }
        app->setPreference ("lastOpenedDB", "Fixture");
    }
    QLApplication::setSupportFolderOverride ({});
    support.getChildFile (".crashfile").deleteFile();

    // The site's Lua configuration that the program reads from its support folder: the library
    // templates (its scratch libraries are made from "Music and FX") and the field module.
    support.getChildFile ("prefs.lua").replaceWithText (apptest::twoFieldTemplate ("Fixture")
        .replace ("templates = { Fixture = {} }", "templates = { Fixture = {}, [\"Music and FX\"] = {} }"));
    support.getChildFile ("fields.lua").replaceWithText ("return {}\n");
}

/** Sets preferences of a home made by prepareHome as the program keeps them (its preferences
    file in the support folder), for the program started on that home to read. */
inline void setHomePreferences (const juce::File& home, const std::function<void (QLApplication&)>& set)
{
    QLApplication::setSupportFolderOverride (home.getChildFile (".config/REVedoDuru"));
    {
        auto app = QLApplication::getInstance();
        set (*app);
    }
    QLApplication::setSupportFolderOverride ({});
    home.getChildFile (".config/REVedoDuru/.crashfile").deleteFile();
}
}
