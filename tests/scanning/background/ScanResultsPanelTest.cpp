/*
 * Drives the scan results panel on a hand-built folder tree and checks which folder paths its sync
 * button sends. The tree's nodes are shared: a test sets "checked" on one, the panel spreads the
 * change to parents and children, and the test reads the result back from the same nodes. Pressing
 * the button runs the callback the fixture installed, which records the paths for comparison. The
 * last test checks the layout and a few painted pixels instead.
 */
#include "QLTestSupport.h"

#include "scanning/background/QLAbstractScannerThread.h"
#include "scanning/background/QLAudioScannerComponent.h"

namespace
{
struct ScanResultsPanelTest : public ::testing::Test
{
    juce::ValueTree whole { "1" };
    QLAudioScannerComponent panel;
    std::vector<juce::StringArray> sent;

    ScanResultsPanelTest()
    {
        // The folder tree of files scanned in /lib/A/a1, /lib/A/a2 and /lib/B/b1/deep.
        whole.setProperty ("name", "", nullptr);
        // The nameless node stands for the empty text before the first slash: "/lib" splits into
        // "" and "lib", so a path is found from the root by way of this node.
        auto top = add (whole, "");
        auto lib = add (top, "lib");
        auto a = add (lib, "A");
        add (a, "a1");
        add (a, "a2");
        add (add (add (lib, "B"), "b1"), "deep");

        panel.syncCallback = [this] (QLAudioScannerComponent::SharedStrings paths) { sent.push_back (*paths); };
        panel.setTrees (whole, QLAbstractScannerThread::skipSingleChildLevels (whole));
    }

    // Copies of a ValueTree refer to one node, so appending to the by-value parent still grows the
    // caller's tree, and the returned handle can take children in turn.
    static juce::ValueTree add (juce::ValueTree parent, const juce::String& name)
    {
        juce::ValueTree node ("1");
        node.setProperty ("name", name, nullptr);
        parent.appendChild (node, nullptr);
        return node;
    }

    // A path with no node ends in an invalid tree, which reads as unticked; a misspelt path would
    // therefore satisfy an EXPECT_FALSE.
    juce::ValueTree find (const juce::String& path)
    {
        auto node = whole;
        juce::StringArray names;
        names.addTokens (path, "/", {});
        for (auto& name : names)
            node = node.getChildWithProperty ("name", name);
        return node;
    }

    void tick (const juce::String& path, bool on)  { find (path).setProperty ("checked", on, nullptr); }
    bool ticked (const juce::String& path)         { return find (path)["checked"]; }

    juce::String press()
    {
        sent.clear();
        panel.getSyncButton().triggerClick();
        EXPECT_TRUE (qltest::deliverPostedMessages());   // a triggered click is posted
        // The marker tells a callback that never ran from one that was handed an empty list, which
        // would join to "".
        return sent.empty() ? "<nothing>" : sent.front().joinIntoString (",");
    }
};

TEST_F (ScanResultsPanelTest, NewResultsStartAllTickedAndSendTheShownTopFolder)
{
    for (auto* path : { "/lib", "/lib/A", "/lib/A/a1", "/lib/A/a2", "/lib/B", "/lib/B/b1/deep" })
        EXPECT_TRUE (ticked (path)) << path;
    EXPECT_TRUE (panel.getSyncButton().isEnabled());
    EXPECT_EQ (press(), "/lib");
}

TEST_F (ScanResultsPanelTest, ASiblingUntickedUnticksItsParentsAndTickingItAgainTicksThemBack)
{
    tick ("/lib/A/a1", false);
    EXPECT_FALSE (ticked ("/lib/A"));
    EXPECT_FALSE (ticked ("/lib"));
    EXPECT_TRUE (ticked ("/lib/A/a2"));
    // Only the topmost ticked folders are sent: B stands for b1 and deep, while A, now unticked,
    // leaves a2 to be named itself.
    EXPECT_EQ (press(), "/lib/A/a2,/lib/B");

    tick ("/lib/A/a1", true);
    EXPECT_TRUE (ticked ("/lib/A"));
    EXPECT_TRUE (ticked ("/lib"));
}

TEST_F (ScanResultsPanelTest, ATickedParentSendsItselfAndDeepFoldersSendTheirWholePath)
{
    tick ("/lib", false);
    EXPECT_FALSE (ticked ("/lib/B/b1/deep"));
    EXPECT_FALSE (panel.getSyncButton().isEnabled());
    EXPECT_EQ (press(), "<nothing>");

    tick ("/lib/A", true);
    EXPECT_TRUE (ticked ("/lib/A/a2"));
    EXPECT_TRUE (panel.getSyncButton().isEnabled());
    EXPECT_EQ (press(), "/lib/A");

    tick ("/lib/A", false);
    tick ("/lib/B/b1/deep", true);
    // Its single-folder parents follow it up.
    EXPECT_TRUE (ticked ("/lib/B"));
    // The ticks climb from deep to B and stop there, since A is still unticked and so lib is too.
    EXPECT_EQ (press(), "/lib/B");
    tick ("/lib/B", false);
    tick ("/lib/A/a2", true);
    EXPECT_EQ (press(), "/lib/A/a2");
}

TEST_F (ScanResultsPanelTest, AScanOfOneFolderCanStillBeSynchronised)
{
    // Every file in /w: the tree is one chain, and the panel shows its last folder alone.
    juce::ValueTree chain ("1");
    chain.setProperty ("name", "", nullptr);
    auto w = add (add (chain, ""), "w");
    panel.setTrees (chain, QLAbstractScannerThread::skipSingleChildLevels (chain));
    EXPECT_TRUE (panel.getSyncButton().isEnabled());
    EXPECT_EQ (press(), "/w");

    // A folder with files of its own and one sub-folder is shown itself, not skipped past.
    w.setProperty ("hasFiles", true, nullptr);
    add (w, "sub");
    EXPECT_EQ (QLAbstractScannerThread::skipSingleChildLevels (chain), w);
}

TEST_F (ScanResultsPanelTest, ThePanelDrawsItsHeadingTreeAndButton)
{
    qltest::prepareXServer();
    panel.setSize (800, 400);
    ASSERT_TRUE (qltest::deliverPostedMessages());
    // The tree ends where the button begins, 30 + 325 = 355, and the button stops 10 pixels short
    // of the right edge, 640 + 150 = 790.
    EXPECT_EQ (panel.getSyncButton().getBounds(), juce::Rectangle<int> (640, 355, 150, 20));
    EXPECT_EQ (panel.getTreeView().getBounds(), juce::Rectangle<int> (0, 30, 800, 325));

    juce::Image image (juce::Image::ARGB, 800, 400, true);
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff5b5b5e));
    // Row 390 lies below the button, whose last row is 374, so this samples the panel's own
    // background.
    EXPECT_EQ (image.getPixelAt (2, 390), juce::Colour (0xff1e1e1e));

    if (const auto out = juce::SystemStats::getEnvironmentVariable ("QL_RENDER_DIR", {}); out.isNotEmpty())
    {
        juce::File file (juce::File (out).getChildFile ("panel.png"));
        // A FileOutputStream appends to an existing file, so an old image left in place would stay
        // in front of the new one.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

} // namespace
