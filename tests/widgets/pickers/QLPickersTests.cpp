/*
 * Drives the picker windows through their real content components and list models, while recording
 * presenters stand in for the file chooser and alert boxes. A test sets the chooser's answer
 * first, then calls export or import and looks at the files, the log and the alerts that result.
 * The libraries live in a shared array and the options in a shared tree, so edits made by the
 * widgets are read back through the test's own handle. Where a window runs its modal loop, the
 * click that ends it is posted beforehand, because runModalLoop blocks until then.
 */
#include "../WidgetTestSupport.h"
#include "ExternalTool.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/choosers/QLChooserPresenter.h"
#include "widgets/pickers/QLLibraryContent.h"
#include "widgets/pickers/QLLibraryModel.h"
#include "widgets/pickers/QLLibraryWeighting.h"
#include "widgets/pickers/QLOptionContent.h"
#include "widgets/pickers/QLOptionSelector.h"
#include "widgets/pickers/QLOptionWindow.h"
#include "widgets/pickers/QLPlaylistImportPicker.h"
#include "widgets/pickers/QLPlaylistPickerContent.h"

#include <functional>
#include <sys/stat.h>
#include <memory>

namespace
{
// The test and the widget hold the same array through this pointer, so a reordering by the widget
// shows up in the test's copy of the pointer.
std::shared_ptr<juce::StringArray> pickerLibraries (juce::StringArray names)
{
    return std::make_shared<juce::StringArray> (std::move (names));
}

// Gives null when the content is of another type, so callers assert on the result before they use
// it.
QLLibraryContent* libraryContentOf (QLLibraryWeighting& window)
{
    return dynamic_cast<QLLibraryContent*> (window.getContentComponent());
}

// The bytes go out exactly as given, with no terminator. File::replaceWithText would rewrite the
// line ends, and the import tests depend on the precise mix of CR and CR LF.
void writePickerBytes (const juce::File& file, const juce::String& text)
{
    file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// The entries carry a name but no "flag" property; a missing property reads as false, so options
// start switched off unless a test sets the flag.
juce::ValueTree pickerOptions (std::initializer_list<const char*> names)
{
    juce::ValueTree options ("options");
    for (auto* name : names)
        options.appendChild (juce::ValueTree ("entry", { { "name", name } }), nullptr);
    return options;
}

// Member order matters here. JUCE is initialised first and shut down last, and each scoped
// presenter is declared after the recording presenter it refers to, so it is destroyed before it.
struct PickerFixture : ::testing::Test
{
    // The body runs after the members are constructed, so JUCE is already initialised when the X
    // server is prepared.
    PickerFixture()  { qltest::prepareXServer(); }
    juce::ScopedJuceInitialiser_GUI gui;
    QLRecordingChooserPresenter chooser;
    QLScopedChooserPresenter scopedChooser { chooser };
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts { alerts };
    qltest::TempFolder folder;
};

using PlaylistPicker = PickerFixture;

TEST_F (PlaylistPicker, RowsShowNameAndTrackCountAndADoubleClickConfirmsTheRow)
{
    auto entries = std::make_shared<std::vector<PlaylistPickerEntry>>();
    // The numbers 7 and 9 differ from the row indices 0 and 1, so the selection check further down
    // can tell a row from an entry's number.
    entries->push_back ({ 7, "Rain", 3 });
    entries->push_back ({ 9, "Birds", 12 });

    QLPlaylistImportPicker picker (entries);
    auto* content = dynamic_cast<QLPlaylistPickerContent*> (picker.getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (picker.getName(), "Playlist Picker");
    EXPECT_EQ (content->getModel().getRowText (1), "Birds (12)");
    // With two entries, row 2 is one past the end and must give empty text instead of reading
    // beyond the vector.
    EXPECT_EQ (content->getModel().getRowText (2), "");
    EXPECT_TRUE (picker.getSelection().isEmpty());

    // Posted now, this runs once the modal loop below dispatches messages; the picker outlives it,
    // so the captured pointer stays valid.
    juce::MessageManager::callAsync ([content]
    {
        // The double click is handed straight to the model and never passes through the list box,
        // so the row has to be selected explicitly.
        content->getListBox().selectRow (1);
        content->getModel().listBoxItemDoubleClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &content->getListBox(), &content->getListBox(), juce::Time(), {}, juce::Time(), 2, false));
    });
    EXPECT_EQ (picker.runModalLoop(), 1);
    EXPECT_EQ (picker.getSelection().size(), 1);
    EXPECT_TRUE (picker.getSelection().contains (1));

    // The same picker is run again: ending its modal state neither deletes it nor prevents another
    // run, and a cancel gives 0.
    juce::MessageManager::callAsync ([content] { content->getCancelButton().triggerClick(); });
    EXPECT_EQ (picker.runModalLoop(), 0);
    juce::MessageManager::callAsync ([&picker] { picker.closeButtonPressed(); });
    EXPECT_EQ (picker.runModalLoop(), 0);
}

TEST_F (PlaylistPicker, ModelsWithoutAListHaveNoRows)
{
    QLPlaylistPickerModel playlists (nullptr);
    QLLibraryModel libraries (nullptr);
    EXPECT_EQ (playlists.getNumRows(), 0);
    EXPECT_EQ (libraries.getNumRows(), 0);
    // The drag description is the same even with no list and no selected rows; the drag test
    // further down builds its source details with this string.
    EXPECT_EQ (libraries.getDragSourceDescription ({}).toString(), "LibraryDrag");
}

using LibraryWeighting = PickerFixture;

TEST_F (LibraryWeighting, TheWindowLaysOutItsButtonsAndEndsWithOneForOKAndZeroOtherwise)
{
    auto list = pickerLibraries ({ "B", "A" });
    QLLibraryWeighting window (list);
    auto* content = libraryContentOf (window);
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (window.getName(), "Library Weighting");
    EXPECT_EQ (window.getWidth(), 600);

    const auto w = content->getWidth(), h = content->getHeight();
    // The list leaves a strip of 40 pixels at the bottom. Buttons 20 high start 30 above the lower
    // edge, leaving 10 below them; the right-hand three step by 100 for a width of 80, a gap of
    // 20.
    EXPECT_EQ (content->getListBox().getBounds(), juce::Rectangle<int> (0, 0, w, h - 40));
    EXPECT_EQ (content->getButton ("OK").getBounds(), juce::Rectangle<int> (w - 100, h - 30, 80, 20));
    EXPECT_EQ (content->getButton ("Cancel").getBounds(), juce::Rectangle<int> (w - 200, h - 30, 80, 20));
    EXPECT_EQ (content->getButton ("Alpha Sort").getBounds(), juce::Rectangle<int> (w - 300, h - 30, 80, 20));
    EXPECT_EQ (content->getButton ("Import List").getBounds(), juce::Rectangle<int> (10, h - 30, 80, 20));
    EXPECT_EQ (content->getButton ("Export List").getBounds(), juce::Rectangle<int> (100, h - 30, 80, 20));

    juce::MessageManager::callAsync ([content] { content->getButton ("OK").triggerClick(); });
    EXPECT_EQ (window.runModalLoop(), 1);
    juce::MessageManager::callAsync ([content] { content->getButton ("Cancel").triggerClick(); });
    EXPECT_EQ (window.runModalLoop(), 0);
    juce::MessageManager::callAsync ([&window] { window.closeButtonPressed(); });
    EXPECT_EQ (window.runModalLoop(), 0);
}

TEST_F (LibraryWeighting, AlphaSortIgnoresCaseAndEditsTheSharedList)
{
    auto list = pickerLibraries ({ "beta", "Alpha", "alpha", "Gamma", "BETA" });
    QLLibraryContent content (list);
    content.alphaSort();
    ASSERT_EQ (list->size(), 5);
    // Neighbours are compared instead of a fixed result, because names differing in case alone,
    // such as "beta" and "BETA", may come out in either order.
    for (int i = 1; i < list->size(); ++i)
        EXPECT_LE ((*list)[i - 1].compareIgnoreCase ((*list)[i]), 0) << list->joinIntoString (",");
}

TEST_F (LibraryWeighting, ExportWritesCarriageReturnSeparatedUTF8ThatImportsWithoutComplaint)
{
    auto list = pickerLibraries ({ "Foley", juce::String::fromUTF8 ("Bo\xc3\xaete"), "Ambience" });
    QLLibraryContent content (list);

    // A name without the extension gets "txt".
    chooser.setAnswer ({ folder.child ("order") });
    content.exportList();
    const auto written = folder.child ("order.txt");
    ASSERT_TRUE (written.existsAsFile());
    juce::MemoryBlock bytes;
    written.loadFileAsData (bytes);
    // The accented letter takes two bytes in UTF-8, so the expected text has 20 characters but 21
    // bytes; a byte order mark would make it 24.
    const juce::String expected = juce::String ("Foley\r") + juce::String::fromUTF8 ("Bo\xc3\xaete") + "\rAmbience";
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()), expected);
    EXPECT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8());   // no byte order mark
    EXPECT_EQ (chooser.requests().back().title, "Choose the location to save the library order");

    // Exporting over the file replaces its contents.
    list->move (2, 0);
    // The move has turned the order into Ambience, Foley and the accented name, so old contents
    // left in the file would show.
    chooser.setAnswer ({ written });
    content.exportList();
    // loadFileAsData appends to the block, so without the reset the first export would still stand
    // at its start.
    bytes.reset();
    written.loadFileAsData (bytes);
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()).startsWith ("Ambience\rFoley"));

    // The exported order comes back unchanged and without log lines.
    auto other = pickerLibraries ({ juce::String::fromUTF8 ("Bo\xc3\xaete"), "Foley", "Ambience" });
    // This list starts in a different order, so equality after the import proves that the file was
    // applied. The chooser's answer is still the file written above.
    QLLibraryContent importer (other);
    qltest::LogCapture log;
    importer.importList();
    EXPECT_EQ (*other, *list);
    EXPECT_FALSE (log.contains ("Library Not Found:"));
    EXPECT_EQ (chooser.requests().back().title, "Choose the text file to import library order");
}

TEST_F (LibraryWeighting, AFailedExportKeepsTheOldFileAndSaysWriteError)
{
    auto list = pickerLibraries ({ "A", "B" });
    QLLibraryContent content (list);

    // The target cannot be replaced (a folder holding a file has its name; the tests may run
    // as root, for whom read-only folders are writable): it stays as it was.
    const auto target = folder.child ("order.txt");
    // A folder that is not empty can't be replaced by a file, whatever the user's rights, so the
    // export has to fail at its last step.
    target.createDirectory();
    target.getChildFile ("kept").replaceWithText ("old order");
    chooser.setAnswer ({ target });
    qltest::LogCapture log;
    content.exportList();

    EXPECT_EQ (target.getChildFile ("kept").loadFileAsString(), "old order");
    EXPECT_TRUE (log.contains ("Library order export failed"));
    ASSERT_EQ (alerts.count(), 1);
    EXPECT_EQ (alerts.alerts().front().title, "Write Error");
    // Counts files directly in the temporary folder; the target is itself a folder, so neither it
    // nor the file inside it is included.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 0);   // no temporary left

    // A cancelled chooser does nothing at all.
    chooser.setAnswer ({});
    content.exportList();
    // Still the one alert from the failed export: cancelling is not reported as an error.
    EXPECT_EQ (alerts.count(), 1);
}

TEST_F (LibraryWeighting, ImportReordersByTheFileAndReportsNamesItDoesNotKnow)
{
    auto list = pickerLibraries ({ "Ambience", "Foley", "Music", "Drones" });
    QLLibraryContent content (list);
    // Kept to show that the import edits the array in place; a new array would leave other holders
    // of the pointer with the old order.
    const auto* original = list.get();

    // CR LF line ends, a blank line, another letter case and a final line break.
    const auto file = folder.child ("import.txt");
    writePickerBytes (file, "music\r\n\r\nFoley\r\nNowhere\r\n");
    chooser.setAnswer ({ file });
    qltest::LogCapture log;
    content.importList();

    EXPECT_EQ (list.get(), original);
    // "music" matches "Music" and the list's own spelling is kept. Names found in the file come
    // first in its order, then Ambience and Drones, which it doesn't mention, in their previous
    // order.
    EXPECT_EQ (*list, juce::StringArray ({ "Music", "Foley", "Ambience", "Drones" }));
    int empty = 0;
    for (auto& line : log.lines())
        empty += line == "Library Not Found:" ? 1 : 0;
    // The text splits into "music", "", "Foley", "Nowhere" and "". The blank line and the end
    // after the final break each log an empty name, while the line for "Nowhere" is not an exact
    // match and isn't counted.
    EXPECT_EQ (empty, 2);
    EXPECT_TRUE (log.contains ("Library Not Found:Nowhere"));

    // Empty or unreadable files keep the order.
    for (auto& source : { folder.child ("empty.txt"), folder.child ("missing.txt") })
    {
        // The other file is deliberately never created, so the second pass covers a path that
        // doesn't exist.
        if (source.getFileName() == "empty.txt")
            source.create();
        chooser.setAnswer ({ source });
        content.importList();
        EXPECT_EQ (*list, juce::StringArray ({ "Music", "Foley", "Ambience", "Drones" })) << source.getFileName();
    }
}

// A long list is read whole, as the names it lists; a file over the bound, or a FIFO given the
// name of one, is not read at all (nor waited on) and leaves the order as it was.
TEST_F (LibraryWeighting, ImportReadsALongListWholeAndNothingOverTheBoundOrThatIsNoFile)
{
    juce::StringArray names;
    for (int i = 0; i < 30000; ++i)
        names.add ("Library " + juce::String (i).paddedLeft ('0', 5));
    auto list = pickerLibraries (names);
    QLLibraryContent content (list);

    juce::StringArray reversed;
    // Reversed and in lower case, so the import must move the names and still keep the list's
    // capital letters.
    for (int i = names.size(); --i >= 0;)
        reversed.add (names[i].toLowerCase());
    const auto listed = reversed.joinIntoString ("\r\n");
    const auto file = folder.child ("long.txt");
    writePickerBytes (file, listed);
    // Each name has 13 bytes, so the file holds 30000 * 13 + 29999 * 2 = 449998. It must stay
    // below the bound, as the padding length for the larger file is the difference.
    ASSERT_LT (file.getSize(), QLLibraryContent::maxOrderFileBytes);
    chooser.setAnswer ({ file });
    content.importList();
    ASSERT_EQ (list->size(), names.size());
    EXPECT_EQ ((*list)[0], "Library 29999");
    EXPECT_EQ ((*list)[29999], "Library 00000");

    // The same names and more, one byte past the bound.
    const auto large = folder.child ("large.txt");
    // The separator adds one byte and the padding fills up to the bound: size + 1 + (bound - size)
    // = bound + 1.
    writePickerBytes (large, listed + "\r" + juce::String::repeatedString ("x", (int) (QLLibraryContent::maxOrderFileBytes - file.getSize())));
    ASSERT_EQ (large.getSize(), QLLibraryContent::maxOrderFileBytes + 1);
    const auto fifo = folder.child ("fifo.txt");
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& refused : { large, fifo })
    {
        *list = names;
        // The list was just put back in ascending order, so an import of the reversed names would
        // be noticed. A fresh capture per pass keeps one file's log lines from satisfying the
        // checks for the other.
        qltest::LogCapture log;
        chooser.setAnswer ({ refused });
        content.importList();
        EXPECT_EQ (*list, names) << refused.getFileName();
        EXPECT_TRUE (log.contains ("Library order not read: " + refused.getFullPathName())) << refused.getFileName();
        EXPECT_FALSE (log.contains ("Library Not Found:")) << refused.getFileName();
    }
}

TEST_F (LibraryWeighting, DraggingBelowTheLastRowMovesTheLibraryToTheEndAndOnFromThere)
{
    auto list = pickerLibraries ({ "A", "B", "C", "D" });
    QLLibraryContent content (list);
    content.setSize (300, 240);
    auto& listBox = content.getListBox();
    const auto rowHeight = listBox.getRowHeight();

    listBox.selectRow (1);
    // The drag starts 3 pixels inside row 1, the selected "B", with the content's own list box as
    // its source.
    juce::DragAndDropTarget::SourceDetails details ("LibraryDrag", &listBox, { 10, rowHeight + 3 });
    EXPECT_TRUE (content.isInterestedInDragSource (details));
    content.itemDragEnter (details);

    // Four rows end at rowHeight * 4, so this point lies 40 pixels below the last one and means
    // the end of the list.
    details.localPosition = { 10, rowHeight * 4 + 40 };
    content.itemDragMove (details);
    EXPECT_EQ (*list, juce::StringArray ({ "A", "C", "D", "B" }));
    EXPECT_EQ (listBox.getSelectedRow(), 3);

    // Upwards again, to the boundary above the first row.
    details.localPosition = { 10, 2 };
    // No new drag is started: the move must go on from row 3, where "B" landed. Working from the
    // original row 1 would move "C" instead.
    content.itemDragMove (details);
    EXPECT_EQ (*list, juce::StringArray ({ "B", "A", "C", "D" }));
    EXPECT_EQ (listBox.getSelectedRow(), 0);

    // Drags from elsewhere are not taken.
    juce::Component stranger;
    // The description matches, so it is the source component that gets this drag refused.
    EXPECT_FALSE (content.isInterestedInDragSource ({ "LibraryDrag", &stranger, {} }));
}

using OptionWindow = PickerFixture;

TEST_F (OptionWindow, AClickInvertsTheFlagInTheCallersTree)
{
    auto options = pickerOptions ({ "Description", "Category" });
    options.getChild (1).setProperty ("flag", true, nullptr);
    // A ValueTree is a handle to shared data, so the selector's clicks change the tree that the
    // test holds.
    QLOptionSelector selector (options);
    ASSERT_EQ (selector.getNumRows(), 2);

    // With no existing component passed in, the row is newly made and belongs to the caller, hence
    // the unique_ptr.
    std::unique_ptr<juce::Component> row0 (selector.refreshComponentForRow (0, true, nullptr));
    std::unique_ptr<juce::Component> row1 (selector.refreshComponentForRow (1, false, nullptr));
    auto* first = dynamic_cast<juce::ToggleButton*> (row0.get());
    auto* second = dynamic_cast<juce::ToggleButton*> (row1.get());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getButtonText(), "Description");
    EXPECT_FALSE (first->getToggleState());
    EXPECT_TRUE (second->getToggleState());
    EXPECT_EQ (first->findColour (juce::ToggleButton::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (second->findColour (juce::ToggleButton::textColourId), juce::Colour (0xffffff00));

    first->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    // The property didn't exist before this click, so a missing flag is inverted from false to
    // true; the second row covers the opposite direction.
    EXPECT_TRUE ((bool) options.getChild (0).getProperty ("flag"));
    second->triggerClick();
    ASSERT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
    EXPECT_FALSE ((bool) options.getChild (1).getProperty ("flag"));

    // A button that carries no row number changes nothing.
    juce::ToggleButton stray;
    selector.buttonClicked (&stray);
    EXPECT_FALSE ((bool) options.getChild (1).getProperty ("flag"));

    // An invalid tree has no rows, and a row asked for anyway is asserted, not a crash.
    qltest::LogCapture log;
    QLOptionSelector none ({});
    EXPECT_EQ (none.getNumRows(), 0);
    EXPECT_EQ (none.refreshComponentForRow (0, false, nullptr), nullptr);
    EXPECT_TRUE (log.contains ("JUCE Assertion failure"));
}

TEST_F (OptionWindow, AnEmptyTreeSelectsNothingAndOKStillGivesOne)
{
    // Unlike the invalid tree in the selector test, this one is valid and merely has no children.
    juce::ValueTree options ("options");
    QLOptionWindow window ("Database Indexes", options);
    auto* content = dynamic_cast<QLOptionContent*> (window.getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (window.getName(), "Database Indexes");
    EXPECT_EQ (content->getListBox().getNumSelectedRows(), 0);

    juce::MessageManager::callAsync ([content] { content->getOKButton().triggerClick(); });
    EXPECT_EQ (window.runModalLoop(), 1);
    juce::MessageManager::callAsync ([&window] { window.closeButtonPressed(); });
    EXPECT_EQ (window.runModalLoop(), 0);
}

TEST_F (OptionWindow, TheListSelectsTheFirstRowAndKeepsTheFocusAfterEveryResize)
{
    auto options = pickerOptions ({ "Description", "Category", "Library" });
    QLOptionWindow window ("Database Indexes", options);
    window.toFront (true);
    auto* content = dynamic_cast<QLOptionContent*> (window.getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getListBox().getSelectedRow(), 0);

    for (auto size : { juce::Point<int> (300, 200), juce::Point<int> (500, 420) })
    {
        // Focus is moved away from the list first; otherwise it might still be there from before,
        // and the wait would pass without the resize doing anything.
        content->getOKButton().grabKeyboardFocus();
        content->setSize (size.x, size.y);
        // Focus may arrive through later window system messages, so it is waited for. The argument
        // true also accepts focus on a child of the list.
        EXPECT_TRUE (qltest::waitUntil ([content]
        {
            auto& list = content->getListBox();
            return list.hasKeyboardFocus (true);
        }));
        // At 300 by 200 the list is 300 by 160, OK starts at (200, 170) and Cancel at (100, 170).
        EXPECT_EQ (content->getListBox().getBounds(), juce::Rectangle<int> (0, 0, size.x, size.y - 40));
        EXPECT_EQ (content->getOKButton().getBounds(), juce::Rectangle<int> (size.x - 100, size.y - 30, 80, 20));
        EXPECT_EQ (content->getCancelButton().getBounds(), juce::Rectangle<int> (size.x - 200, size.y - 30, 80, 20));
    }
}

} // namespace

using PickerKeys = PickerFixture;

// Each picker's Cancel answers Escape, as its user presses it at the keyboard (a real key press
// through the display, again while the window has not taken it yet).
TEST_F (PickerKeys, EscapeCancelsEachPicker)
{
    auto entries = std::make_shared<std::vector<PlaylistPickerEntry>>();
    entries->push_back ({ 7, "Rain", 3 });
    // The cases hold factories, not windows, so a window is built in its own turn and is gone
    // before the next one competes for the keyboard.
    struct Case { const char* name; std::function<std::unique_ptr<juce::DocumentWindow>()> make; };
    const Case cases[] = {
        { "Library Weighting", [] { return std::make_unique<QLLibraryWeighting> (pickerLibraries ({ "B", "A" })); } },
        { "Playlist Picker", [&entries] { return std::make_unique<QLPlaylistImportPicker> (entries); } },
        { "Database Indexes", [] { return std::make_unique<QLOptionWindow> ("Database Indexes", pickerOptions ({ "Description", "Category" })); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto window = c.make();
        // Minus one means that the modal state hasn't ended yet; the callback replaces it, and a
        // cancel is expected to give 0.
        int result = -1;
        // This returns at once, unlike runModalLoop, so the test can go on to press keys. The last
        // argument leaves deletion to the unique_ptr.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
        const bool closed = qltest::waitUntil ([&]
        {
            // Tested before another key is sent, so no further Escape goes out once the window has
            // closed.
            if (result >= 0)
                return true;
            // The key goes to whichever window has the keyboard focus, so the picker is brought
            // forward again on each attempt.
            window->toFront (true);
            qltest::runExternalTool ({ "xdotool", "key", "--clearmodifiers", "Escape" });
            return qltest::waitUntil ([&] { return result >= 0; }, 2.0);
        });
        EXPECT_TRUE (closed);
        EXPECT_EQ (result, 0);
        // Still modal here means that Escape had no effect; the state is ended by hand so that it
        // doesn't block input in the next case.
        if (window->isCurrentlyModal())
            window->exitModalState (-1);
    }
}
