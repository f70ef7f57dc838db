/*
 * Drives the metadata panel inside a complete content: a record is put into the view, a button or
 * row is clicked, and the effect is read at the far end. For URLs that end is a recording
 * launcher, for facet clicks it is the fixture's delegate.
 */
#include "ContentTestSupport.h"

#include "foundation/values/QLCFDictionary.h"
#include "platform/launcher/QLLauncher.h"
#include "search/browser/QLMetadataView.h"
#include "search/metadata/QLMetadataContainer.h"
#include "widgets/buttons/QLMetadataButton.h"

#include <boost/make_shared.hpp>

namespace
{
using MetadataPanelWiring = qltest::ContentFixture;

boost::shared_ptr<QLCFDictionary> wiringRecord (const juce::String& field, const juce::String& value)
{
    auto record = boost::make_shared<QLCFDictionary>();
    // setString takes the value first and the field second, the reverse of this helper's
    // parameters.
    record->setString (value, field);
    return record;
}

TEST_F (MetadataPanelWiring, TheURLButtonOpensOnlyWebAddressesThroughTheLauncher)
{
    auto& content = make();
    auto& view = *content.getMetadataView();
    QLRecordingLauncher launcher;
    QLScopedLauncher scoped (launcher);

    struct Case { const char* url; const char* opened; };
    const Case cases[] = { { "file:///usr/bin/xterm", nullptr }, { "smb://host/x", nullptr },
                           { "WWW.example.com", "http://WWW.example.com" }, { "https://example.com/a", "https://example.com/a" } };

    for (auto& c : cases)
    {
        launcher.clear();
        view.setRecord (wiringRecord ("URL", c.url));
        ASSERT_TRUE (view.getURLButton().isVisible()) << c.url;
        view.getURLButton().triggerClick();
        // triggerClick only posts the click, so the launcher's list stays empty until the message
        // loop has run.
        settle();
        EXPECT_EQ (c.opened != nullptr ? juce::StringArray (c.opened) : juce::StringArray(), launcher.openedURLs()) << c.url;
    }
}

TEST_F (MetadataPanelWiring, AClickModeRowClickBecomesAFacetFilter)
{
    auto& content = make();
    auto& view = *content.getMetadataView();
    // The synchronous notification puts click mode in force before the record and the row click
    // arrive.
    view.getClickModeButton().setToggleState (true, juce::sendNotificationSync);
    view.setRecord (wiringRecord ("Category", "DOORS"));

    ASSERT_EQ (1u, view.getContainer().getRows().size());
    view.getContainer().rowClicked (view.getContainer().getRows()[0]);
    EXPECT_EQ (juce::StringArray ("Category=DOORS"), delegate.facetFilters);
}
}
