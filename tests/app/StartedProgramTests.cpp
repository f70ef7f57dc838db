#include "RunningProgram.h"
#include "ProgramHome.h"
#include "ExternalTool.h"
#include "TwoFieldTemplate.h"

#include "app/preferences/QLApplication.h"
#include "database/sqlite_controller/QLSQLiteController.h"
#include "metadata/QLMetadataChunkReaders.h"
#include "platform/alerts/QLAlertPresenter.h"
#include "platform/system/QLProgramFiles.h"
#include "scanning/dialogs/QLFileScannerDialog.h"
#include "scripting/mainstate/QLLua.h"

#include <algorithm>
#include <cstring>

namespace
{
using apptest::prepareHome;
using apptest::writeFixtureWav;

bool sameStartedScreen (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

/** The screen once it has stopped changing: the results paint on the message loop after
    start-up returns to it, as soon as the machine lets it. Three captures a quarter of a
    second apart that agree count as still. */
juce::Image captureStillScreen (const juce::String& display)
{
    auto last = qltest::captureScreen (display);
    int agreeing = 0;
    qltest::waitUntilHoldingMessages ([&]
    {
        juce::Thread::sleep (250);
        auto next = qltest::captureScreen (display);
        agreeing = sameStartedScreen (next, last) ? agreeing + 1 : 0;
        last = next;
        return agreeing >= 2;
    });
    return last;
}

/** Starts the program on the home, waits for its window and the library, captures the screen
    once it has painted, then quits it with an interrupt. */
juce::Image captureStartedProgram (const juce::File& home, const juce::String& display, const juce::File& artefact)
{
    // The log of an earlier start on this home would say at once that this start is over.
    auto log = home.getChildFile (".config/Quillon/QuillonLog.txt");
    log.deleteFile();
    qltest::RunningProgram program (home, {}, display);
    EXPECT_GT (program.pid, 0);

    // Start-up is over when its last step, the start-up script, has run: the library is open and
    // the window laid out as the preferences say (a busy machine can hold the panels back for
    // longer than the screen stays still).
    const auto started = qltest::waitFor ([&]
    {
        const auto text = log.loadFileAsString();
        return text.contains ("Open Database:Fixture") && text.contains ("The start-up script has run")
            && qltest::commandOutput ({ "xwininfo", "-display", display, "-root", "-tree" }).contains ("\"Quillon Razi - build ");
    }, qltest::waitMilliseconds);
    EXPECT_TRUE (started) << program.outputText() << log.loadFileAsString();

    auto screen = captureStillScreen (display);

    if (screen.isValid())
    {
        artefact.getParentDirectory().createDirectory();
        artefact.deleteFile();
        juce::FileOutputStream out (artefact);
        juce::PNGImageFormat().writeImageToStream (screen, out);
    }

    program.interrupt();
    EXPECT_EQ (program.waitForExit (qltest::waitMilliseconds), 0);
    return screen;
}

/** The screen lines where the two captures differ, as bands of consecutive lines. */
std::vector<juce::Range<int>> differingBands (const juce::Image& a, const juce::Image& b, juce::Rectangle<int>& area)
{
    std::vector<juce::Range<int>> bands;
    area = {};
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
    {
        bool differs = false;
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
        {
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
            {
                differs = true;
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
            }
        }

        if (differs)
        {
            if (! bands.empty() && bands.back().getEnd() == y)
                bands.back().setEnd (y + 1);
            else
                bands.push_back ({ y, y + 1 });
        }
    }

    return bands;
}

TEST (StartedProgram, TheProgramShowsTheLastLibrarysThreeRecordsAndStoresItsBoundsOnQuit)
{
    qltest::PrivateXServer xserver;
    ASSERT_TRUE (xserver.display.isNotEmpty());
    qltest::TempFolder home, sounds;
    juce::Array<juce::File> wavs;
    for (auto* name : { "door.wav", "rain.wav", "wind.wav" })
        wavs.add (writeFixtureWav (sounds.child (name), 4800));

    const auto artefacts = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts");
    const auto preferences = home.child (".config/REVedoDuru/QLHQPrefsWinBeta.xml");

    // The same window over an empty library first: what the table shows without rows.
    prepareHome (home.get(), {});
    const auto empty = captureStartedProgram (home.get(), xserver.display, artefacts.getChildFile ("started-program-empty.png"));
    ASSERT_TRUE (empty.isValid());
    ASSERT_TRUE (preferences.loadFileAsString().contains ("mainWindowWidth"));

    prepareHome (home.get(), wavs);
    const auto full = captureStartedProgram (home.get(), xserver.display, artefacts.getChildFile ("started-program.png"));
    ASSERT_TRUE (full.isValid());

    const auto stored = preferences.loadFileAsString();
    for (auto* key : { "mainWindowWidth", "mainWindowHeight", "mainWindowPosX", "mainWindowPosY" })
        EXPECT_TRUE (stored.contains ("name=\"" + juce::String (key) + "\"")) << key;

    // The rows are the tallest area where the two captures differ (the toolbar's enabled
    // buttons differ too, above the table). In it, each row's text is a run of lines with light
    // pixels that the empty table lacks; the grid lines between rows span the whole band.
    juce::Rectangle<int> area;
    const auto bands = differingBands (empty, full, area);
    ASSERT_FALSE (bands.empty());
    auto rows = *std::max_element (bands.begin(), bands.end(),
                                   [] (juce::Range<int> a, juce::Range<int> b) { return a.getLength() < b.getLength(); });

    const juce::Image::BitmapData emptyPixels (empty, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData fullPixels (full, juce::Image::BitmapData::readOnly);
    const int width = juce::jmin (empty.getWidth(), full.getWidth());
    std::vector<juce::Range<int>> texts;

    for (int y = rows.getStart(); y < rows.getEnd(); ++y)
    {
        int differing = 0, light = 0;
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = fullPixels.getPixelColour (x, y);
            if (pixel != emptyPixels.getPixelColour (x, y))
            {
                ++differing;
                light += pixel.getPerceivedBrightness() > 0.5f ? 1 : 0;
            }
        }

        if (light == 0 || differing > area.getWidth() * 9 / 10)
            continue;

        if (! texts.empty() && texts.back().getEnd() >= y - 1)
            texts.back().setEnd (y + 1);
        else
            texts.push_back ({ y, y + 1 });
    }

    std::string shown;
    for (auto& text : texts)
        shown += std::to_string (text.getStart()) + "-" + std::to_string (text.getEnd()) + " ";
    ASSERT_EQ (texts.size(), 3u) << "text lines " << shown << "in rows " << rows.getStart() << "-" << rows.getEnd();

    // One text line per row: equally spaced by the row height, which the band is three of.
    const int rowHeight = texts[1].getStart() - texts[0].getStart();
    EXPECT_GT (rowHeight, texts[0].getLength());
    EXPECT_NEAR (texts[2].getStart() - texts[1].getStart(), rowHeight, 1);
    EXPECT_NEAR (rows.getLength(), 3 * rowHeight, 2) << shown;

    // Nothing where a fourth row would be.
    for (auto& band : bands)
        EXPECT_FALSE (band.getStart() >= rows.getEnd() && band.getStart() < rows.getEnd() + rowHeight)
            << band.getStart() << "-" << band.getEnd();
}

/** The first line of a program's output, trimmed; empty when it printed nothing. */
juce::String firstLineOf (const juce::StringArray& command)
{
    return qltest::runExternalTool (command).output.upToFirstOccurrenceOf ("\n", false, false).trim();
}

TEST (InstalledProgram, InstalledInItsFoldersItStartsFromThemAndItsPlugInScanFindsTheBridge)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    ASSERT_TRUE (display.isNotEmpty());
    const auto build = juce::File (qltest::testPath ("binary")).getChildFile ("../..");
    qltest::TempFolder prefix, home, plugins;

    const auto install = qltest::runExternalTool ({ "cmake", "--install", build.getFullPathName(), "--prefix",
                                                    prefix.get().getFullPathName() },
                                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 120000);
    ASSERT_TRUE (install.finished && install.exitCode == 0) << install.output;

    // The folders of the Filesystem Hierarchy Standard, and nothing else at the top.
    const auto package = QLProgramFiles::packageName();
    for (auto path : { "bin/" + package, "lib/" + package + "/editorhost64", "lib/" + package + "/quillonski.so",
                       "lib/" + package + "/reaper_quillonx64_extension.so", "lib/" + package + "/quillonrewire64.so",
                       "share/" + package + "/Resources/quillon.lua", "share/" + package + "/Resources/PathGraphics.zip",
                       "share/" + package + "/Resources/qllex.enc", "share/" + package + "/Resources/mirror.lua",
                       "share/" + package + "/Resources/embedscript.lua", "share/" + package + "/Resources/transferembedscript.lua",
                       "share/" + package + "/Resources/startupscript.lua",
                       "share/" + package + "/Resources/Workflows/Append Prepend Field.lua",
                       "share/applications/" + package + ".desktop",
                       "share/icons/hicolor/scalable/apps/" + package + ".svg", "share/doc/" + package + "/copyright" })
        EXPECT_TRUE (prefix.child (path).existsAsFile()) << path;
    juce::StringArray top;
    for (const auto& entry : juce::RangedDirectoryIterator (prefix.get(), false, "*", juce::File::findFilesAndDirectories))
        top.add (entry.getFile().getFileName());
    top.sort (false);
    EXPECT_EQ (top.joinIntoString (" "), "bin lib share");
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
    {
        const auto icon = juce::ImageFileFormat::loadFrom (prefix.child ("share/icons/hicolor/" + juce::String (size) + "x"
                                                                         + juce::String (size) + "/apps/" + package + ".png"));
        EXPECT_EQ (icon.getWidth(), size);
        EXPECT_EQ (icon.getHeight(), size);
    }

    const auto desktopEntry = prefix.child ("share/applications/" + package + ".desktop");
    const auto validated = qltest::runExternalTool ({ "desktop-file-validate", desktopEntry.getFullPathName() },
                                                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    EXPECT_TRUE (validated.finished && validated.exitCode == 0 && validated.output.trim().isEmpty()) << validated.output;
    const auto entry = desktopEntry.loadFileAsString();
    EXPECT_TRUE (entry.contains ("\nExec=" + package + " ")) << entry;
    EXPECT_TRUE (entry.contains ("\nIcon=" + package + "\n")) << entry;

    // Started by its command name as a menu starts it, on a home of its own, with one VST 2
    // plug-in to scan (Debian's dpf-plugins-vst).
    prepareHome (home.get(), {});
    ASSERT_TRUE (plugins.child ("vst3").createDirectory());
    ASSERT_TRUE (juce::File ("/usr/lib/vst/3BandEQ-vst.so").copyFileTo (plugins.child ("3BandEQ-vst.so")));
    auto log = home.child (".config/Quillon/QuillonLog.txt");
    qltest::RunningProgram program (home.get(), {}, {}, prefix.child ("bin/" + package),
                                    { "VST_PATH=" + plugins.get().getFullPathName(),
                                      "VST3_PATH=" + plugins.child ("vst3").getFullPathName() });
    ASSERT_GT (program.pid, 0);
    juce::String window;
    const auto started = qltest::waitFor ([&]
    {
        if (! log.loadFileAsString().contains ("Open Database:Fixture"))
            return false;
        // Its own window: other tests may show the program's window on a shared display too.
        window = firstLineOf ({ "xdotool", "search", "--all", "--pid", juce::String (program.pid), "--name", "^Quillon Razi - build " });
        return window.isNotEmpty();
    }, qltest::waitMilliseconds);
    ASSERT_TRUE (started) << program.outputText() << log.loadFileAsString();
    // Its start-up script (run as its window is made) is found in its installed Resources and
    // runs without an error.
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        EXPECT_FALSE (line.contains ("[ ERROR ]") || line.contains ("is not installed")) << line;

    // The screens to look at, in the build's artefacts.
    auto keepScreen = [&display] (const char* name)
    {
        const auto screen = qltest::captureScreen (display);
        if (! screen.isValid())
            return;
        const auto artefact = juce::File (qltest::testPath ("binary")).getChildFile ("artefacts").getChildFile (name);
        artefact.getParentDirectory().createDirectory();
        artefact.deleteFile();
        juce::FileOutputStream out (artefact);
        juce::PNGImageFormat().writeImageToStream (screen, out);
    };
    keepScreen ("installed-program.png");

    // "Show Rack Window" (Alt+V, once a click in the results list gave the window's content the
    // keyboard focus) scans the plug-in folders through the bridge the program found in
    // lib/<package>; the bridge logs each file it examined.
    const auto geometry = qltest::runExternalTool ({ "xdotool", "getwindowgeometry", "--shell", window }).output;
    auto dimension = [&geometry] (const char* name)
    {
        return geometry.fromFirstOccurrenceOf (juce::String (name) + "=", false, false).getIntValue();
    };
    const auto inResults = juce::StringArray { juce::String (dimension ("WIDTH") / 2), juce::String (dimension ("HEIGHT") * 35 / 100) };
    const auto bridgeLog = home.child (".config/Quillon/plugins.txt");
    const auto scanned = qltest::waitFor ([&]
    {
        // Raised first: on a display that other tests share, their windows may lie above it.
        qltest::runExternalTool ({ "xdotool", "windowraise", window, "windowfocus", window, "mousemove", "--window",
                                   window, inResults[0], inResults[1], "click", "1", "sleep", "0.3", "key", "--clearmodifiers",
                                   "alt+v" });
        return qltest::waitFor ([&] { return bridgeLog.loadFileAsString().contains ("3BandEQ-vst.so Found Results:1"); }, 3000);
    }, 90000) || bridgeLog.loadFileAsString().contains ("3BandEQ-vst.so Found Results:1");
    EXPECT_TRUE (scanned) << bridgeLog.loadFileAsString() << log.loadFileAsString();
    // The scan's progress window goes before the program is asked to quit.
    EXPECT_TRUE (qltest::waitFor ([&]
    {
        return ! qltest::commandOutput ({ "xwininfo", "-display", display, "-root", "-tree" }).contains ("\"PlugIn Scanner\"");
    }, qltest::waitMilliseconds));
    keepScreen ("installed-program-rack.png");
    EXPECT_FALSE (log.loadFileAsString().contains ("The plugin bridge is missing")) << log.loadFileAsString();

    program.interrupt();
    EXPECT_EQ (program.waitForExit (qltest::waitMilliseconds), 0) << program.outputText();
}
}
