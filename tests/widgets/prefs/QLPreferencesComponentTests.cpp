/*
 * Checks the General preferences page: the height it gives itself, its texts, and the link between
 * its controls and the application's stored preferences. makePage() builds a page from two source
 * functions that count their calls; the tests then find controls by name, operate them and read
 * the property trees, or write a property and read the control. A triggered click or a changed
 * juce::Value arrives as a posted message, so deliverPostedMessages() has to run before its effect
 * is read. The token and server state functions are static members, so a test that sets one resets
 * it to null.
 */
#include "../WidgetTestSupport.h"

#include "platform/launcher/QLLauncher.h"
#include "widgets/buttons/QLInterfaceButton.h"
#include "widgets/prefs/QLPreferencesComponent.h"

#include <memory>

namespace
{
struct GeneralPageFixture : widgettest::PreferencesFixture
{
    GeneralPageFixture()  { qltest::prepareXServer(); }

    // The default typefaces are out of order and of mixed case, which gives the font menu
    // something to sort.
    std::unique_ptr<QLPreferencesComponent> makePage (juce::StringArray addresses = { "127.0.0.1" },
                                                      juce::StringArray typefaces = { "b", "A", "c" })
    {
        QLPreferencesComponent::Sources sources;
        // The array is captured by value because the parameter is gone once makePage() returns.
        // The counter is reached through `this`, so the page must not outlive the fixture.
        sources.addresses = [this, addresses] { ++addressCalls; return addresses; };
        sources.typefaces = [this, typefaces] { ++typefaceCalls; return typefaces; };
        return std::make_unique<QLPreferencesComponent> (sources);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    int addressCalls = 0, typefaceCalls = 0;
};

// Flattens a menu into strings that can be compared in one go: a separator becomes "-", and item 2
// with the text A becomes "2:A".
juce::StringArray generalMenuItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    // next() has to run before getItem(), as it moves the iterator onto the item; the loop
    // condition sees to that, also for the first one.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? juce::String ("-") : juce::String (it.getItem().itemID) + ":" + it.getItem().text);
    return items;
}

using GeneralPage = GeneralPageFixture;

TEST_F (GeneralPage, AfterEveryLayoutThePageIsItsLayoutHeightPlusSeventy)
{
    auto page = makePage();
    int resizedCalls = 0;
    page->onResized = [&] { ++resizedCalls; };

    // One height too small, one too large and one that already fits. The page puts its own 930, a
    // layout of 860 plus 70, in place of the first two and keeps the width it was given.
    for (auto size : { juce::Point<int> (600, 100), juce::Point<int> (990, 2000), juce::Point<int> (1400, 930) })
    {
        page->setSize (size.x, size.y);
        // A second layout must leave the height alone; if the 70 were added to the current height,
        // the page would grow with every call.
        page->resized();
        EXPECT_EQ (page->getHeight(), 930) << size.x;
        EXPECT_EQ (page->getWidth(), size.x);
    }
    EXPECT_GT (resizedCalls, 0);

    // The first row shares its width between the two update toggles; the support row ends the page.
    page->setSize (990, 10);
    auto* update = page->findToggle ("checkForUpdate");
    auto* prerelease = page->findToggle ("prerelease");
    EXPECT_EQ (update->getBounds().getPosition(), juce::Point<int> (15, 40));
    EXPECT_EQ (update->getHeight(), 25);
    EXPECT_EQ (prerelease->getX(), update->getRight());
    EXPECT_EQ (page->findControl ("supportPathLabel")->getBounds(), juce::Rectangle<int> (15, 40 + 815, 150, 25));
    // The button follows the 150 wide label after a gap of 2, hence 152.
    EXPECT_EQ (page->findControl ("reveal")->getBounds(), juce::Rectangle<int> (15 + 152, 40 + 815, 20, 20));
    // This label exists and can be found by name, but the layout gives it no room.
    EXPECT_TRUE (page->findControl ("minicolourLabel")->getBounds().isEmpty());
}

TEST_F (GeneralPage, TheHTTPToggleNamesTheFirstAddressThatIsNotTheLoopback)
{
    struct Case { juce::StringArray addresses; const char* text; };
    // The loopback entry is skipped and the first address after it is named, so the last case
    // shows the second of its three entries. With no other address the text stays plain.
    const Case cases[] = {
        { { "127.0.0.1", "10.0.0.5" }, "RUN INTERNAL HTTP SERVER - localhost:8080 or http://10.0.0.5:8080" },
        { { "127.0.0.1" }, "RUN INTERNAL HTTP SERVER" },
        { {}, "RUN INTERNAL HTTP SERVER" },
        { { "127.0.0.1", "192.168.1.2", "10.0.0.5" }, "RUN INTERNAL HTTP SERVER - localhost:8080 or http://192.168.1.2:8080" },
    };
    for (auto& c : cases)
        EXPECT_EQ (QLPreferencesComponent::httpServerToggleText (c.addresses), c.text);

    // The address is named only while the server is also on the network.
    for (auto& c : cases)
        EXPECT_EQ (QLPreferencesComponent::httpServerToggleText (c.addresses, false), "RUN INTERNAL HTTP SERVER");

    auto page = makePage ({ "127.0.0.1", "10.0.0.5" });
    // The network toggle is still off at this point, so the text is plain although a network
    // address is known.
    EXPECT_EQ (page->findToggle ("httpserver")->getButtonText(), "RUN INTERNAL HTTP SERVER");
    page->findToggle ("httpserverNetwork")->setToggleState (true, juce::sendNotificationSync);
    // Switching one toggle rewrites the text of the other at once, without a posted message.
    EXPECT_EQ (page->findToggle ("httpserver")->getButtonText(), cases[0].text);
    EXPECT_TRUE (QLApplication::getInstance()->v5Prefs.getProperty ("httpserverNetwork"));
    page->findToggle ("httpserverNetwork")->setToggleState (false, juce::sendNotificationSync);

    int copies = 0;
    QLPreferencesComponent::copyHttpServerToken = [&copies] { ++copies; };
    dynamic_cast<juce::Button*> (page->findControl ("copyHttpToken"))->triggerClick();
    // triggerClick() only posts the click. The function has to stay set until the message is
    // delivered, and is then cleared because it refers to the local counter.
    qltest::deliverPostedMessages();
    QLPreferencesComponent::copyHttpServerToken = nullptr;
    EXPECT_EQ (copies, 1);
}

// A server switched on that cannot take its port is no server: the page says so while it lasts.
TEST_F (GeneralPage, TheHTTPToggleSaysWhenTheServerIsNotRunning)
{
    juce::Value state { juce::var (juce::String()) };
    // Copies of a juce::Value share one source, so the copy captured here and the one the page
    // receives both follow later assignments to `state`.
    QLPreferencesComponent::httpServerState = [state] { return state; };
    auto page = makePage();
    // Cleared as soon as the page is built: the page already has its value, and the changes below
    // still reach it.
    QLPreferencesComponent::httpServerState = nullptr;
    auto* http = page->findToggle ("httpserver");
    EXPECT_EQ (http->getButtonText(), "RUN INTERNAL HTTP SERVER");

    state = "Not running: port 8080 is in use";
    qltest::deliverPostedMessages();
    // The button shows the message in capitals, while the tooltip keeps it as it was written.
    EXPECT_EQ (http->getButtonText(), "RUN INTERNAL HTTP SERVER - NOT RUNNING: PORT 8080 IS IN USE");
    EXPECT_EQ (http->getTooltip(), "Not running: port 8080 is in use");

    state = juce::String();
    qltest::deliverPostedMessages();
    EXPECT_EQ (http->getButtonText(), "RUN INTERNAL HTTP SERVER");
    EXPECT_EQ (http->getTooltip(), "");
}

TEST_F (GeneralPage, TheFontMenuListsTypefacesIgnoringCaseAndStoresTheChoice)
{
    auto page = makePage();
    // Id 1 is the system default, and the sorted typefaces count up from 2, so b has id 3.
    EXPECT_EQ (generalMenuItems (page->buildTypefaceMenu()),
               juce::StringArray ({ "1:System Default Font", "-", "2:A", "3:b", "4:c" }));

    auto& font = *dynamic_cast<juce::Button*> (page->findControl ("fontButton"));
    EXPECT_EQ (font.getButtonText(), "<Sans-Serif>");   // the stored default
    EXPECT_TRUE (font.getTriggeredOnMouseDown());

    page->applyChosenFont (3);
    EXPECT_EQ (app->v5Prefs.getProperty ("tableFont").toString(), "b");
    EXPECT_EQ (font.getButtonText(), "b");
    // 0 is what a JUCE menu returns when it is dismissed, and 99 lies past the last id, 4. Both
    // leave the stored font as it was.
    page->applyChosenFont (0);
    page->applyChosenFont (99);
    EXPECT_EQ (app->v5Prefs.getProperty ("tableFont").toString(), "b");
    page->applyChosenFont (1);
    // The default is stored under this name and not under the menu's text for it.
    EXPECT_EQ (app->v5Prefs.getProperty ("tableFont").toString(), "<Sans-Serif>");
    EXPECT_EQ (font.getButtonText(), "<Sans-Serif>");
}

TEST_F (GeneralPage, TheSlidersHaveTheirRangesAndOnlyTheFontHeightCanBeTyped)
{
    auto page = makePage();
    struct Case { const char* name; const char* key; double low, high, step; bool typeable; const char* suffix; };
    const Case cases[] = {
        { "tooltime", "tooltipTime", 0.0, 5.0, 0.5, false, " seconds" },
        { "rowHeight", "tableRowHeight", 9.0, 64.0, 1.0, false, " points" },
        { "fontSize", "tableFontSize", 9.0, 50.0, 1.0, true, " points" },
    };
    for (auto& c : cases)
    {
        auto* slider = dynamic_cast<juce::Slider*> (page->findControl (c.name));
        ASSERT_NE (slider, nullptr) << c.name;
        EXPECT_EQ (slider->getMinimum(), c.low) << c.name;
        EXPECT_EQ (slider->getMaximum(), c.high) << c.name;
        EXPECT_EQ (slider->getInterval(), c.step) << c.name;
        EXPECT_EQ (slider->isTextBoxEditable(), c.typeable) << c.name;
        EXPECT_EQ (slider->getTextValueSuffix(), c.suffix) << c.name;
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearBar) << c.name;

        // One step above the minimum is a value the slider can hold exactly: 0.5, 10 and 10. The
        // property is read straight afterwards, with no messages delivered in between.
        slider->setValue (c.low + c.step);
        EXPECT_EQ ((double) app->v5Prefs.getProperty (c.key), c.low + c.step) << c.name;
    }
}

TEST_F (GeneralPage, TogglesShareThePreferenceValueBothWays)
{
    auto page = makePage();
    auto* autoPlay = page->findToggle ("autoPlay");
    ASSERT_NE (autoPlay, nullptr);
    EXPECT_EQ (autoPlay->getButtonText(), "AUTOPLAY WHEN SELECTION CHANGES");

    app->v5Prefs.setProperty ("autoPlay", true, nullptr);
    // The toggle follows the property without any notification or message delivery.
    EXPECT_TRUE (autoPlay->getToggleState());
    app->v5Prefs.setProperty ("autoPlay", false, nullptr);
    EXPECT_FALSE (autoPlay->getToggleState());

    auto* precise = page->findToggle ("preciseDuration");
    precise->setToggleState (true, juce::sendNotificationSync);
    // This preference and the play history one are kept in extraPrefs, the others here in v5Prefs,
    // so a toggle bound to the wrong tree would fail.
    EXPECT_TRUE ((bool) app->extraPrefs.getProperty ("preciseDuration"));
    page->findToggle ("visualizePlayHistory")->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) app->extraPrefs.getProperty ("visualizePlayHistory"));
    page->findToggle ("autoSpin")->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) app->v5Prefs.getProperty ("autoSpin"));

    auto* rack = dynamic_cast<juce::TextPropertyComponent*> (page->findControl ("rackPaths"));
    ASSERT_NE (rack, nullptr);
    rack->setText ("/plugins;/more");
    EXPECT_EQ (app->v5Prefs.getProperty ("rackPaths").toString(), "/plugins;/more");
}

TEST_F (GeneralPage, TextsAreUpperCasedWhereMixedAndOtherwiseExact)
{
    auto page = makePage();
    struct Case { const char* key; const char* text; };
    const Case toggles[] = {
        { "filterArtwork", "FILTER RIGHT PANEL ARTWORK WHEN SEARCHING" },
        { "useSpottingPanel", "TAG TO SPOTTING FOLDER WHEN SPOTTING" },
        { "visualizePlayHistory", "VISUALIZE PLAY HISTORY" },
        { "autosuggest", "SHOW SEARCH SUGGESTIONS" },
        { "prerelease", "USE \"PRE-RELEASE\" VERSIONS" },
        { "autodetect", "AUTODETECT DAW SESSION CHANGE (IF POSSIBLE)" },
    };
    for (auto& c : toggles)
        EXPECT_EQ (page->findToggle (c.key)->getButtonText(), c.text);

    const Case labels[] = {
        { "ttHelpLabel", "The amount of time before a tooltip shows. 0 will never show.  Requires relaunch." },
        { "ttime", "TOOLTIP TIME:" },
        { "fontSizelabel", "FONT HEIGHT:" },
        { "supportPathLabel", "CURRENT SUPPORT PATH:" },
        { "dspHelp", "Use semi-colons or new-lines to separate multiple paths." },
    };
    for (auto& c : labels)
        EXPECT_EQ (dynamic_cast<juce::Label*> (page->findControl (c.key))->getText(), c.text);
    EXPECT_EQ (dynamic_cast<juce::Label*> (page->findControl ("supportPath"))->getText(),
               support.get().getFullPathName());
    EXPECT_EQ (page->findToggle ("clearTermsOnLock")->getTooltip(),
               "When Locked on a search result, clear any existing terms from a search when doing a new text search.");
}

TEST_F (GeneralPage, AddressesAndTypefacesAreGatheredOnceAndTheRevealButtonShowsTheSupportFolder)
{
    // Declared before the scoped object that refers to it, so the recorder is destroyed last.
    QLRecordingLauncher launcher;
    QLScopedLauncher scoped (launcher);
    auto page = makePage();
    page->setSize (990, 900);
    for (int i = 0; i < 3; ++i)
    {
        // The image itself is not used; taking it makes the page paint. Painting, layout and menu
        // building run three times, and the sources must still have been asked just once.
        auto image = page->createComponentSnapshot (page->getLocalBounds());
        page->resized();
        page->buildTypefaceMenu();
    }
    EXPECT_EQ (addressCalls, 1);
    EXPECT_EQ (typefaceCalls, 1);

    auto* reveal = dynamic_cast<QLInterfaceButton*> (page->findControl ("reveal"));
    ASSERT_NE (reveal, nullptr);
    // Calling the handler directly skips the posted click, so the launcher's record can be read at
    // once.
    reveal->clicked (false);
    ASSERT_EQ (launcher.revealedFiles().size(), 1);
    EXPECT_EQ (launcher.revealedFiles()[0], support.get());
}

} // namespace
