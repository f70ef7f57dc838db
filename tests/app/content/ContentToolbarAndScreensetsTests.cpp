/*
 * Checks two things the whole content does with application state: it redraws its toolbar icons
 * when the icon colour preference changes, and it stores and recalls screensets through the recall
 * buttons. Both suites are the shared content fixture under another name, so a test sets
 * preferences, calls make() and then drives the live view. Results are read back from the
 * toolbar's pixels or from the preferences tree.
 */
#include "ContentTestSupport.h"

#include "app/window/TopToolbarComponent.h"
#include "app/branding/QLCustomization.h"
#include "widgets/buttons/QLRecallButtons.h"
#include "widgets/components/toolbars/MainToolbarFactory.h"

namespace
{
using ContentToolbarColour = qltest::ContentFixture;
using ContentScreensets = qltest::ContentFixture;

// The picture the toolbar's Find All item shows now.
juce::Colour contentFindAllColour (TrellisContent& content)
{
    auto& bar = content.getTopToolbar()->getToolbar();
    for (int i = 0; i < bar.getNumItems(); ++i)
        if (bar.getItemId (i) == MainToolbarFactory::findAllItem)
            for (auto* child : bar.getItemComponent (i)->getChildren())
                if (auto* drawable = dynamic_cast<juce::DrawableImage*> (child))
                    return drawable->getImage().getPixelAt (18, 18);
    // A default colour is transparent black, so a missing item or picture fails the comparison
    // with an opaque colour instead of crashing.
    return {};
}
}

TEST_F (ContentToolbarColour, ANewIconColourRebuildsTheToolbarInIt)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    // Held for the test: the customisation lives while somebody holds it.
    const auto customization = QLCustomization::getInstance();
    customization->addPath ("findall", square);
    app().colours.setProperty ("toolbarIconColor", "FFF3F3BC", nullptr);

    auto& content = make();
    EXPECT_EQ (juce::Colour (0xfff3f3bc), contentFindAllColour (content));

    // The colour is read straight after this with no settle() between, so the rebuild has to
    // happen inside setProperty, through the tree's synchronous listeners.
    app().colours.setProperty ("toolbarIconColor", "FF10E020", nullptr);
    EXPECT_EQ (juce::Colour (0xff10e020), contentFindAllColour (content));

    // The default set again, not a second copy of it.
    juce::Array<int> defaults;
    MainToolbarFactory (true, nullptr).getDefaultItemSet (defaults);
    EXPECT_EQ (defaults.size(), content.getTopToolbar()->getToolbar().getNumItems());
}

TEST_F (ContentScreensets, TheButtonsSaveAndRecallOverTheOpenDatabasesColumns)
{
    auto& content = make();
    auto* table = content.getResultsTable();
    table->getHeader().addColumn ("Description", 1, 200);
    table->setRowHeight (31);

    content.getRecallButtons()->saveClicked (2);
    const auto screensets = app().v5Prefs.getChildWithName ("screensets");
    // Slots count from zero: saving slot 2 must leave three children, so that child 2 is the set
    // just saved.
    ASSERT_EQ (3, screensets.getNumChildren());
    EXPECT_EQ (31, (int) screensets.getChild (2).getProperty ("height"));

    // Without a database (no column list) a recall changes nothing; with one it applies the set.
    app().v5Prefs.setProperty ("tableRowHeight", 18, nullptr);
    content.getRecallButtons()->recallClicked (2);
    EXPECT_EQ (18, (int) app().v5Prefs.getProperty ("tableRowHeight"));

    // Set after make() and after the first recall, so the content has to consult the hook at each
    // recall and not keep an earlier answer.
    TrellisContentHooks::get().orderedColumnNames = []
    {
        return std::make_shared<juce::StringArray> (juce::StringArray { "Description", "Filename" });
    };
    content.getRecallButtons()->recallClicked (2);
    EXPECT_EQ (31, (int) app().v5Prefs.getProperty ("tableRowHeight"));
}
