#include "preferences/QLApplicationTestSupport.h"

#include "app/content/TrellisContent.h"
#include "app/branding/QLCustomization.h"
#include "app/branding/QLCustomizationMisses.h"
#include "app/startup/HQInitializer.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowPlacement.h"
#include "app/window/TopToolbarComponent.h"
#include "audition/player/QLAudioPlayer.h"
#include "controller/QLAppController.h"
#include "database/controller/QLDatabaseController.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "search/browser/OrmondTabbedComponent.h"
#include "search/browser/QLMetadataView.h"
#include "search/metadata/QLMetadataContainer.h"
#include "search/filters/SearchBox.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/container/QLPlaybackScrubControl.h"
#include "widgets/buttons/QLMetadataButton.h"
#include "widgets/buttons/QLToolbarButton.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/lookandfeel/QLLookAndFeel.h"

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

namespace
{
// The user's home is a folder of the test's own: the log and its archive go below it.
struct FirstRunHome
{
    FirstRunHome() : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "")
    {
        ::setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }
    ~FirstRunHome()  { ::setenv ("HOME", previous.c_str(), 1); }
    qltest::TempFolder folder;
    std::string previous;
};

juce::File firstRunArtefacts()
{
    return juce::File (qltest::testPath ("binary")).getChildFile ("artefacts");
}

/** The window as it is drawn now, kept in the build folder under the step's name. */
juce::Image firstRunScreenshot (juce::Component& window, const juce::String& name)
{
    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto file = firstRunArtefacts().getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return image;
}

juce::Rectangle<int> areaIn (juce::Component& window, juce::Component& part)
{
    return window.getLocalArea (&part, part.getLocalBounds()).getIntersection (window.getLocalBounds());
}

/** The pixels of the area that stand out from its commonest colour (by more than a faint
    anti-aliasing step): what is drawn there on its background. */
int inkIn (const juce::Image& picture, juce::Rectangle<int> area)
{
    area = area.getIntersection (picture.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[picture.getPixelAt (x, y).getARGB()];
    if (counts.empty())
        return 0;

    auto background = counts.begin()->first;
    for (const auto& [colour, count] : counts)
        if (count > counts[background])
            background = colour;

    const juce::Colour b (background);
    int ink = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            if (std::abs (c.getRed() - b.getRed()) + std::abs (c.getGreen() - b.getGreen()) + std::abs (c.getBlue() - b.getBlue()) > 60)
                ++ink;
        }
    return ink;
}

MainWindow* findMainWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<MainWindow*> (juce::Desktop::getInstance().getComponent (i)))
            return window;
    return nullptr;
}

/** A command as the menus and keys run it: through the program's command manager, whose chain
    starts at the main window's content (the content's own ids, then the controller's). */
bool runCommand (int id)
{
    auto* commands = HQInitializer::getCommandManager();
    return commands != nullptr && commands->invokeDirectly (id, false);
}

/** Files a new user might scan, made by sox: two rain sounds (WAV and FLAC) and a door (AIFF). */
bool writeSoxSounds (const juce::File& folder)
{
    struct Sound { const char* name; const char* synth; };
    for (const auto& sound : { Sound { "rain light.wav", "pinknoise" }, Sound { "rain heavy.flac", "brownnoise" },
                               Sound { "door slam.aiff", "sine 80" } })
    {
        const auto command = "sox -q -n -r 48000 -c 2 -b 16 "
                           + folder.getChildFile (sound.name).getFullPathName().quoted()
                           + " synth 3 " + sound.synth + " vol 0.5 fade 0.05 3 0.5";
        if (std::system (command.toRawUTF8()) != 0 || ! folder.getChildFile (sound.name).existsAsFile())
            return false;
    }
    return true;
}

juce::String logText()
{
    return HQInitializer::getLogFile().loadFileAsString();
}

juce::StringArray linesWith (const juce::String& log, const juce::String& text)
{
    juce::StringArray found;
    for (const auto& line : juce::StringArray::fromLines (log))
        if (line.contains (text))
            found.add (line.trim());
    return found;
}

juce::StringArray assertionLines (const juce::String& log)
{
    return linesWith (log, "Assertion");
}
}

namespace
{
/** A new user's first run, through the program's own start-up and windows: an empty support
    folder and the shipped Resources, the library the program asks for, Scan Sounds over a folder
    of sox-made files, a search from the toolbar's box, the first result selected with its overview
    and metadata, played on the Null output, and the search pre-filters' call-out. Each step leaves
    a picture in the build folder's artefacts, checked for what must be on it. With `wholeRun`
    it also asks for a log without assertions and for the window at the smallest size it allows. */
void firstRun (bool wholeRun)
{
    qltest::prepareXServer();
    FirstRunHome home;
    TestApplication test;
    ASSERT_FALSE (test.support.exists());

    // The program's folder as the build lays it out, with its Resources beside it.
    const auto programFolder = juce::File (qltest::testPath ("binary")).getChildFile ("../../src/app");
    ASSERT_TRUE (programFolder.getChildFile ("Resources/Default.zip").existsAsFile());
    ASSERT_TRUE (programFolder.getChildFile ("Resources/PathGraphics.zip").existsAsFile());
    ASSERT_TRUE (programFolder.getChildFile ("Resources/categorylist.csv").existsAsFile());
    QLApplication::setProgramFolderOverride (programFolder);

    auto& app = test.start();
    // The program's fonts live in the FreeType registry the application object holds for the
    // whole run.
    const auto freeType = QLFreeType::getInstance();
    app.setLanguage ("en");
    app.setPreference ("testOutputDevice", "Null");

    // The answers the user types: the new library's name, the folder to scan.
    test.alerts.setFieldAnswer ("DBName", "First Sounds");
    qltest::TempFolder sounds;
    ASSERT_TRUE (writeSoxSounds (sounds.get()));
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter chooserScope { chooser };
    chooser.setAnswer ({ sounds.get() });

    QLAppController::permitNewInstance();
    QLAppController::installProgramHooks();

    {
        HQInitializer::Ptr initializer = new HQInitializer();
        ASSERT_TRUE (initializer->isComplete());

        auto* window = findMainWindow();
        ASSERT_NE (window, nullptr);
        auto* content = window->getContent();
        ASSERT_NE (content, nullptr);
        auto* controller = QLAppController::getInstanceWithoutCreating();
        ASSERT_NE (controller, nullptr);
        // The window is the active one, as on the user's desktop: commands start at its content.
        ASSERT_NE (HQInitializer::getCommandManager(), nullptr);
        HQInitializer::getCommandManager()->setFirstCommandTarget (content);

        // 1. No library yet: the program asks for one and opens it.
        ASSERT_TRUE (qltest::waitUntil ([&]
        {
            auto database = controller->getDatabaseController();
            return database != nullptr && database->getDatabaseName() == "First_Sounds";
        }, 20.0)) << [&] { juce::String shown; for (auto& alert : test.alerts.alerts()) shown << alert.title << ": " << alert.text << "\n"; return shown + logText(); }();
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getResultStatusText().startsWith ("Found:"); }));
        qltest::runMessageLoopFor (300);
        if (wholeRun)
        {
            EXPECT_EQ (assertionLines (logText()).joinIntoString ("\n"), juce::String()) << "a fresh start logs no assertion";
            // The start-up script and the other modules the program requires are its own files:
            // found, loaded and run without an error.
            EXPECT_EQ (linesWith (logText(), "[ ERROR ]").joinIntoString ("\n"), juce::String());
            EXPECT_EQ (linesWith (logText(), "is not installed").joinIntoString ("\n"), juce::String());
        }
        EXPECT_TRUE (test.support.getChildFile ("Databases/First_Sounds.sqlite").existsAsFile());

        // The shipped category list seeds the support folder's copy: the UCS chooser's presets
        // and the CatID tree have the categories from the first start.
        EXPECT_TRUE (test.support.getChildFile ("_categorylist.csv").existsAsFile());
        const auto presets = app.temp.getChildWithName ("tagpresets");
        EXPECT_GE (presets.getChild (0).getNumChildren(), 20) << "categories under the Category tag";
        EXPECT_GE (app.temp.getChildWithName ("catids").getNumChildren(), 100) << "CatIDs";

        // The toolbar's pictures come from the shipped packs.
        auto customization = QLCustomization::getInstance();
        EXPECT_GE (customization->getImageNames().size(), 30);
        EXPECT_FALSE (customization->getPath ("findall").isEmpty());
        auto* toolbarComponent = content->getTopToolbar();
        ASSERT_NE (toolbarComponent, nullptr);
        QLToolbarButton* findAll = nullptr;
        auto& toolbar = toolbarComponent->getToolbar();
        for (int i = 0; i < toolbar.getNumItems(); ++i)
            if (auto* item = dynamic_cast<QLToolbarButton*> (toolbar.getItemComponent (i)); item != nullptr && item->getItemId() == 15)
                findAll = item;
        ASSERT_NE (findAll, nullptr) << "the default toolbar holds Find All as the program's own toolbar button";
        ASSERT_NE (findAll->getCurrentImage(), nullptr);

        const auto created = firstRunScreenshot (*window, "first-run-1-library.png");
        const auto iconArea = areaIn (*window, *findAll->getCurrentImage());
        EXPECT_GT (inkIn (created, iconArea), 30) << "the Find All icon is drawn";

        // 2. Scan Sounds: the three files become three rows.
        EXPECT_TRUE (runCommand (8208));
        ASSERT_EQ (chooser.count(), 1);
        auto* status = content->getRecordLabel();
        ASSERT_NE (status, nullptr);
        ASSERT_TRUE (qltest::waitUntil ([&] { return status->getText().startsWith ("Found:3"); }, 30.0)) << status->getText();
        auto* table = dynamic_cast<juce::TableListBox*> (content->getResultsTable());
        ASSERT_NE (table, nullptr);
        ASSERT_EQ (table->getNumRows(), 3);
        qltest::runMessageLoopFor (500);

        auto rowsArea = [&] (int rows)
        {
            auto area = areaIn (*window, *table->getViewport());
            return area.withHeight (juce::jmin (area.getHeight(), table->getRowHeight() * rows));
        };
        const auto scanned = firstRunScreenshot (*window, "first-run-2-scanned.png");
        for (int row = 0; row < 3; ++row)
        {
            const auto rowArea = rowsArea (3).withTrimmedTop (row * table->getRowHeight()).withHeight (table->getRowHeight());
            EXPECT_GT (inkIn (scanned, rowArea), 40) << "row " << row << " shows its fields";
        }

        // 3. Search from the toolbar's box: "rain" keeps the two rain sounds.
        auto* searchBox = toolbarComponent->getSearchBox();
        ASSERT_NE (searchBox, nullptr);
        searchBox->setText ("rain", false);
        searchBox->submit();
        ASSERT_TRUE (qltest::waitUntil ([&] { return table->getNumRows() == 2; }, 20.0)) << table->getNumRows();
        qltest::runMessageLoopFor (500);
        const auto searched = firstRunScreenshot (*window, "first-run-3-search-rain.png");
        EXPECT_GT (inkIn (searched, rowsArea (2)), 80);
        EXPECT_LT (inkIn (searched, rowsArea (3).withTrimmedTop (2 * table->getRowHeight())), 5) << "no third row";

        // 4. The first result selected: its overview is drawn and its metadata listed, every
        // date alike.
        content->selectResultRow (0);
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->getPlayerAttributes().currentRecID > 0; }));
        ASSERT_TRUE (qltest::waitUntil ([&] { return controller->hasFileReadyToPlay(); }));
        auto* area = content->getOverviewArea();
        ASSERT_NE (area, nullptr);
        ASSERT_TRUE (qltest::waitUntil ([&] { return area->getChannelCount() == 2; }, 20.0)) << area->getChannelCount();
        qltest::runMessageLoopFor (800);

        auto* metadata = content->getMetadataView();
        ASSERT_NE (metadata, nullptr);
        const juce::StringArray dateFields { "CreationDate", "ModificationDate", "ScannedDate", "EntryDate" };
        int datesShown = 0;
        for (auto* row : metadata->getContainer().getRows())
            if (dateFields.contains (row->getFieldName()))
            {
                ++datesShown;
                const auto text = row->getValueText();
                EXPECT_TRUE (text.length() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':')
                    << row->getFieldName() << ": " << text;
            }
        EXPECT_GE (datesShown, 2);

        const auto selected = firstRunScreenshot (*window, "first-run-4-overview.png");
        const auto overview = areaIn (*window, *area);
        // Two channels of noise: far more drawn than the empty overview of the new library.
        EXPECT_GT (inkIn (selected, overview) - inkIn (created, overview), overview.getWidth() * 8)
            << "the overview draws the sound's samples";

        // 5. Play on the Null output: the play head moves along the overview.
        auto* player = controller->getPlayer();
        ASSERT_NE (player, nullptr);
        auto* head = area->getContainer() != nullptr ? area->getContainer()->getPlayHead() : nullptr;
        ASSERT_NE (head, nullptr);
        const int headBefore = head->getX();
        EXPECT_TRUE (runCommand (8214));
        EXPECT_TRUE (qltest::waitUntil ([&] { return player->isPlaying(); }));
        EXPECT_TRUE (qltest::waitUntil ([&] { return head->getX() > headBefore + 20; }));
        firstRunScreenshot (*window, "first-run-5-playing.png");
        EXPECT_TRUE (runCommand (8387));
        EXPECT_TRUE (qltest::waitUntil ([&] { return ! player->isPlaying(); }));

        // 6. Command 8288 opens the search pre-filters in a call-out; closed untouched, it leaves
        // no condition behind.
        EXPECT_EQ (HQInitializer::getCommandManager()->getNameOfCommand (8288), "Search Pre-Filters");
        EXPECT_TRUE (runCommand (8288));
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getPreFiltersPanel() != nullptr && content->getPreFiltersPanel()->isShowing(); }));
        juce::Component::SafePointer<juce::CallOutBox> callOut (content->getPreFiltersPanel()->findParentComponentOfClass<juce::CallOutBox>());
        ASSERT_NE (callOut, nullptr);
        // The field rows are filled once the library's fields are read; on a loaded machine that
        // takes a while after the box shows.
        juce::Image preFilters;
        EXPECT_TRUE (qltest::waitUntil ([&]
        {
            if (callOut == nullptr || ! callOut->isShowing())
                return true;
            preFilters = firstRunScreenshot (*callOut, "first-run-6-prefilters.png");
            return inkIn (preFilters, preFilters.getBounds()) > 200;
        }));
        ASSERT_TRUE (callOut != nullptr && callOut->isShowing()) << "the call-out stays open until it is dismissed";
        EXPECT_GT (inkIn (preFilters, preFilters.getBounds()), 200) << "the field rows are drawn";
        callOut->dismiss();
        ASSERT_TRUE (qltest::waitUntil ([&] { return content->getPreFiltersPanel() == nullptr; }));
        EXPECT_TRUE (content->getPreFilterCriteria().isEmpty());

        if (wholeRun)
        {
            // 7. The smallest window the program allows: the panels shrink to their minimums and
            // stay inside it, and every browser tab can be reached: shown, with its caption
            // fitting its tab, or listed by the bar's button for the tabs that find no room.
            window->setSize (MainWindowPlacement::minimumWidth, MainWindowPlacement::minimumHeight);
            qltest::runMessageLoopFor (500);
            auto* tabs = content->getBrowserTabs();
            ASSERT_NE (tabs, nullptr);
            const auto inside = [&] (juce::Component& part)
            {
                return window->getLocalBounds().contains (window->getLocalArea (&part, part.getLocalBounds()));
            };
            for (auto* part : std::initializer_list<juce::Component*> { tabs, content->getLeftTabs(), table, area })
                EXPECT_TRUE (part->isShowing() && inside (*part)) << part->getName() << " at "
                    << window->getLocalArea (part, part->getLocalBounds()).toString() << " in " << window->getLocalBounds().toString();
            // The audition row's time and duration read-outs keep their widths inside it.
            for (auto* child : content->getChildren())
                if (juce::StringArray { "timeTextLabel", "playPosition", "durationTextLabel", "durationLabel" }.contains (child->getName()))
                    EXPECT_TRUE (child->isShowing() && inside (*child)) << child->getName() << " at "
                        << window->getLocalArea (child, child->getLocalBounds()).toString() << " in " << window->getLocalBounds().toString();

            auto& bar = tabs->getTabbedButtonBar();
            int hidden = 0;
            for (int i = 0; i < bar.getNumTabs(); ++i)
            {
                auto* tab = bar.getTabButton (i);
                ASSERT_NE (tab, nullptr);
                const auto caption = tab->getButtonText().trim();
                if (! tab->isVisible())
                {
                    ++hidden;
                    continue;
                }
                const auto textArea = tab->getTextArea().toFloat();
                const auto font = QLLookAndFeel::tabCaptionFont (caption, textArea.getWidth(), textArea.getHeight());
                EXPECT_TRUE (inside (*tab)) << caption;
                EXPECT_LE (font.getStringWidthFloat (caption), QLLookAndFeel::tabCaptionRoom (textArea.getWidth()) + 0.5f)
                    << caption << " in a tab " << textArea.getWidth() << " wide";
            }
            EXPECT_LT (hidden, bar.getNumTabs()) << "the bar shows tabs";
            juce::Component* moreTabs = nullptr;
            for (auto* child : bar.getChildren())
                if (dynamic_cast<juce::TabBarButton*> (child) == nullptr && child->isVisible())
                    moreTabs = child;
            if (hidden > 0)
            {
                ASSERT_NE (moreTabs, nullptr) << hidden << " tabs hidden without the button that lists them";
                EXPECT_TRUE (inside (*moreTabs));
            }
            const auto smallest = firstRunScreenshot (*window, "first-run-7-smallest-window.png");
            EXPECT_GT (inkIn (smallest, areaIn (*window, bar)), 100) << "the tab captions are drawn";
        }

        // Every picture a view of this run asked for was there (a UCS category without an icon
        // of its own in the user's customisation shows the UCS mark, "ucs_transparent").
        auto missing = getCustomizationMissingNames();
        for (int i = missing.size(); --i >= 0;)
            if (missing[i].startsWith ("path:UCS_"))
                missing.remove (i);
        EXPECT_EQ (missing.joinIntoString (", "), juce::String());

        // Nothing of this run has logged an assertion either.
        if (wholeRun)
            EXPECT_EQ (assertionLines (logText()).joinIntoString ("\n"), juce::String());
        HQInitializer::getCommandManager()->setFirstCommandTarget (nullptr);
    }

    QLAppController::deleteInstance();
    QLAppController::permitNewInstance();
}
} // namespace

TEST (FirstRun, ANewUserCreatesALibraryScansSearchesSelectsAndPlays)
{
    firstRun (false);
}

// The same run asking also for a log without assertions and for every browser tab at the
// smallest window.
TEST (FirstRun, AFreshStartLogsNoAssertionAndTheSmallestWindowShowsEveryTab)
{
    firstRun (true);
}
