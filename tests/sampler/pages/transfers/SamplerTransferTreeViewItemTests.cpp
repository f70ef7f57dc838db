/*
 * Checks the list of transferred recordings, a juce::TreeView whose hidden root mirrors a
 * ValueTree with one child per recording. Rows are added and removed as the tree changes, and
 * their look follows its properties. The root also carries what the rows share: the command
 * manager that fills their menus and the callback for a double-click. Opening files and showing
 * alerts go through replaceable objects, so the tests record these instead of triggering them.
 */
#include "../slider/SliderTestSupport.h"

#include "platform/alerts/QLAlertPresenter.h"
#include "platform/launcher/QLLauncher.h"
#include "sampler/pages/transfers/SamplerTransferTreeViewItem.h"

using qlsamplertest::menuEntries;

namespace
{
/** The page's two commands of the row menu, as the page's command table names them. */
struct TransferCommands : public juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override  { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override  { ids.addArray ({ 16415, 16424 }); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // The menu items take their text from these names, so the expected texts in the menu test
        // must match them.
        const char* name = id == 16415 ? "Rename a Recording" : "Recall Settings";
        info.setInfo (name, name, "Ferrite", 0);
    }
    bool perform (const InvocationInfo&) override  { return true; }
};

// Three rows backed by real files, in a view with room for four rows of 15 pixels.
struct TransferListFixture : ::testing::Test
{
    TransferListFixture()
    {
        for (auto* name : { "one.wav", "two.wav", "three.wav" })
        {
            // The text is no audio; the files merely have to exist.
            folder.child (name).replaceWithText (name);
            addTransfer (folder.child (name).getFullPathName(), 1, false);
        }
        // With the root hidden the first recording sits at the top, so row i covers y 15 * i to 15
        // * i + 14.
        view.setRootItemVisible (false);
        view.setMultiSelectEnabled (true);
        view.setSize (300, 60);
        view.setRootItem (&root);
        // A closed root would show none of its rows.
        root.setOpen (true);
        commands.registerAllCommandsForTarget (&target);
    }

    // The view does not own its root item. Members are destroyed in reverse order, so root goes
    // before view and must be detached first, or the view would be left with a dangling pointer.
    ~TransferListFixture() override  { view.setRootItem (nullptr); }

    // "exists" is stored as given and need not match the disk, which lets a test list a file that
    // was never there. "recid" is the row count before the append plus one, so the fixture's rows
    // get 1, 2 and 3.
    void addTransfer (const juce::String& path, int exists, bool metadata)
    {
        transfers.appendChild (juce::ValueTree ("transfer")
                                   .setProperty ("file_path", path, nullptr)
                                   .setProperty ("exists", exists, nullptr)
                                   .setProperty ("metadata", metadata, nullptr)
                                   .setProperty ("recid", transfers.getNumChildren() + 1, nullptr),
                               nullptr);
    }

    // The index must be below getNumSubItems: past the end there is no item, and the cast result
    // is dereferenced unchecked.
    SamplerTransferTreeViewItem& row (int i)  { return *dynamic_cast<SamplerTransferTreeViewItem*> (root.getSubItem (i)); }

    qltest::TempFolder folder;
    juce::ValueTree transfers { "transfers" };
    juce::UndoManager undo;
    juce::TreeView view;
    // Takes the tree and the undo manager, so it has to stay declared after both.
    SamplerTransferTreeViewItem root { transfers, &undo };
    juce::ApplicationCommandManager commands;
    TransferCommands target;
};

TEST (SamplerTransferTreeViewItem, ARowShowsTheTextAfterTheLastSeparator)
{
    struct Case { const char* path; const char* shown; };
    // Either slash counts as a separator, whichever comes last, so Windows paths work on other
    // platforms as well. A path that ends in one gives empty text.
    for (const auto& c : { Case { "/rec/takes/QLRec_1.wav", "QLRec_1.wav" }, Case { "C:\\rec\\take.wav", "take.wav" },
                           Case { "plain.wav", "plain.wav" }, Case { "D:\\rec/sub\\mixed.wav", "mixed.wav" },
                           Case { "/rec/", "" } })
        EXPECT_EQ (SamplerTransferTreeViewItem::displayName (c.path), c.shown) << c.path;
}

TEST_F (TransferListFixture, RowsFollowTheTreeAndAMissingFileIsGreyedEvenWhenSelected)
{
    ASSERT_EQ (root.getNumSubItems(), 3);
    EXPECT_EQ (row (0).getItemHeight(), 15);
    addTransfer ("C:\\rec\\gone.wav", 0, false);
    ASSERT_EQ (root.getNumSubItems(), 4);
    row (3).setSelected (true, true);
    // Removing index 0 twice drops one.wav and two.wav, which leaves three.wav as row 0 and
    // gone.wav as row 1.
    transfers.removeChild (0, nullptr);
    transfers.removeChild (0, nullptr);
    ASSERT_EQ (root.getNumSubItems(), 2);
    // The second argument false keeps the other rows selected, so both end up highlighted.
    row (0).setSelected (true, false);   // three.wav: selected, present
    row (1).setSelected (true, false);   // gone.wav: selected, missing
    ASSERT_TRUE (qltest::deliverPostedMessages());

    const auto image = qlsamplertest::snapshot (view, "transfer_list");
    const juce::Rectangle<int> present (0, 0, 300, 15), missing (0, 15, 300, 15);
    // Tolerance 0 suits the flat selection colour, while the text checks allow 8 because glyph
    // edges are blended.
    for (const auto& area : { present, missing })
        EXPECT_TRUE (qlsamplertest::areaHolds (image, area, juce::Colour (0xff333d5b), 0));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, present, juce::Colour (0xffe1e1e1), 8));
    EXPECT_TRUE (qlsamplertest::areaHolds (image, missing, juce::Colour (0xff666964), 8));
    // Even with a wide tolerance the missing row holds none of the bright text of a selected row
    // that is present.
    EXPECT_FALSE (qlsamplertest::areaHolds (image, missing, juce::Colour (0xffe1e1e1), 30));

    // Changing the property alone ends the greying, and the deselected row returns to the normal
    // text colour without the highlight.
    transfers.getChild (1).setProperty ("exists", 1, nullptr);
    row (1).setSelected (false, false);
    const auto after = qlsamplertest::snapshot (view, "transfer_list_found");
    EXPECT_TRUE (qlsamplertest::areaHolds (after, missing, juce::Colour (0xffa7a7a7), 8));
    EXPECT_FALSE (qlsamplertest::areaHolds (after, missing, juce::Colour (0xff333d5b), 0));
}

TEST_F (TransferListFixture, TheRowMenuRevealsAndTakesRenameAndRecallFromThePage)
{
    // Without the page's command manager only the row's own item.
    auto entries = menuEntries (row (0).createItemMenu());
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, "Reveal this recording");

    // Set on the root, yet the rows' menus pick it up.
    root.commandManager = &commands;
    entries = menuEntries (row (0).createItemMenu());
    // Reveal and rename only: recall needs a recording with metadata.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[1].id, 16415);
    EXPECT_EQ (entries[1].text, "Rename a Recording");

    transfers.getChild (0).setProperty ("metadata", true, nullptr);
    entries = menuEntries (row (0).createItemMenu());
    // With metadata a separator and the recall item follow, which makes four entries.
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_TRUE (entries[2].separator);
    EXPECT_EQ (entries[3].id, 16424);
    EXPECT_EQ (entries[3].text, "Recall Settings");

    QLRecordingLauncher launcher;
    // Puts the recording launcher in place for this scope. It is declared after the launcher, so
    // it is gone before the launcher is destroyed.
    QLScopedLauncher scopedLauncher (launcher);
    QLRecordingAlertPresenter alerts;
    QLScopedAlertPresenter scopedAlerts (alerts);
    row (0).itemMenuChosen (1);
    ASSERT_EQ (launcher.revealedFiles().size(), 1);
    EXPECT_EQ (launcher.revealedFiles()[0], folder.child ("one.wav"));
    EXPECT_EQ (alerts.count(), 0);

    // The row's "exists" is still 1, so the alert shows that revealing checks the disk itself.
    folder.child ("two.wav").deleteFile();
    row (1).itemMenuChosen (1);
    // A relative path is refused in the same way, even though the row is marked as existing.
    addTransfer ("relative/take.wav", 1, false);
    row (3).itemMenuChosen (1);
    // Still one.wav alone: the two refused rows raised an alert each and revealed nothing.
    EXPECT_EQ (launcher.revealedFiles().size(), 1);
    ASSERT_EQ (alerts.count(), 2);
    EXPECT_EQ (alerts.alerts()[0].title, "File not found");
    EXPECT_EQ (alerts.alerts()[0].text, "The file is no longer available, double check the transfer drive is mounted");
}

TEST_F (TransferListFixture, ADoubleClickHandsTheRowsPathToTheRootsCallback)
{
    // y 20 lies in row 1, which covers 15 to 29.
    const auto click = qlsamplertest::mouseAt (view, { 5.0f, 20.0f });
    row (1).itemDoubleClicked (click);   // no callback yet: nothing happens

    juce::StringArray opened;
    root.fileCallback = [&] (const juce::String& path) { opened.add (path); };
    row (1).itemDoubleClicked (click);
    EXPECT_EQ (opened, juce::StringArray { folder.child ("two.wav").getFullPathName() });
}

TEST_F (TransferListFixture, RowsDragOutAsTheirExistingFilesAndAcceptNoDrops)
{
    const auto description = row (0).getDragSourceDescription();
    EXPECT_EQ (description["type"].toString(), "samplertransfer");
    EXPECT_EQ (description["filePath"].toString(), folder.child ("one.wav").getFullPathName());

    // Three rows, one of whose files is gone: the two others, in the list's order.
    folder.child ("two.wav").deleteFile();
    // Selected from the bottom up, so the expected order can only come from the list and not from
    // the order of selection.
    row (2).setSelected (true, true);
    row (1).setSelected (true, false);
    row (0).setSelected (true, false);
    // The description names row 0 alone, but the files come from the view's whole selection, less
    // those missing on disk.
    EXPECT_EQ (SamplerTransferTreeViewItem::filesForExternalDrag (description, &view),
               (juce::StringArray { folder.child ("one.wav").getFullPathName(), folder.child ("three.wav").getFullPathName() }));

    // A single missing file gives nothing to drag; nor does another kind of drag.
    row (1).setSelected (true, true);
    // The description still names one.wav, which exists; the result is empty because the selected
    // row's file is gone.
    EXPECT_TRUE (SamplerTransferTreeViewItem::filesForExternalDrag (description, &view).isEmpty());
    // Selects a row whose file exists, so the empty results below are due to the plain string and
    // the null view.
    row (0).setSelected (true, true);
    EXPECT_TRUE (SamplerTransferTreeViewItem::filesForExternalDrag ("samplertransfer", &view).isEmpty());
    EXPECT_TRUE (SamplerTransferTreeViewItem::filesForExternalDrag (description, nullptr).isEmpty());

    const juce::DragAndDropTarget::SourceDetails details (description, &view, {});
    EXPECT_FALSE (row (1).isInterestedInDragSource (details));
    EXPECT_FALSE (row (1).isInterestedInFileDrag ({ folder.child ("one.wav").getFullPathName() }));
    // Comparing the whole tree as XML catches a change to any row or property.
    const auto before = transfers.toXmlString();
    row (1).itemDropped (details, 0);
    EXPECT_EQ (transfers.toXmlString(), before);
}
}
