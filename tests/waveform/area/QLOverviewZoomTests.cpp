/*
 * Drives the vertical zoom and the shared animation juggler through fully built overview areas
 * rather than through isolated classes. Zoom requests come in by three routes, the setter, a
 * synthetic wheel event on the container and a preference property, and are read back from the
 * overview component. The second test creates two areas and destroys them one after the other,
 * watching the juggler's running tweens and reference count.
 */
#include "QLTestSupport.h"

#include "waveform/area/QLAnimatorHelper.h"
#include "waveform/area/QLOverviewArea.h"
#include "waveform/container/QLOverviewContainer.h"
#include "waveform/overview/QLOverviewComponent.h"

namespace
{
// One overview area with its children, as the main window builds it.
struct ZoomTestArea
{
    ZoomTestArea()
    {
        area.createChildren (false);
        area.setSize (800, 200);
    }
    // Runs before the members are destroyed, so the container still exists when its sound is
    // cleared.
    ~ZoomTestArea()  { area.getContainer()->clearSound(); }

    // The trees must be declared before the area: it is constructed from them and destroyed ahead
    // of them.
    juce::ValueTree prefs { "ovPrefs" }, host { "ovcallbacks" }, colours { "colours" };
    QLOverviewArea area { prefs, host, colours };
};

void zoomTestWheel (QLOverviewContainer& container, juce::ModifierKeys mods, float deltaY)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (source, { 10.0f, 10.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &container, &container,
                                  juce::Time(), { 10.0f, 10.0f }, juce::Time(), 0, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    container.mouseWheelMove (event, wheel);
}
}

TEST (QLOverviewVerticalZoom, TheSetterAndCtrlWheelStayWithinOneToTwenty)
{
    qltest::prepareXServer();
    ZoomTestArea test;
    auto& overview = *test.area.getOverviewComponent();
    auto& container = *test.area.getContainer();
    // The wheel goes to the container but the zoom is read from the overview, so both must belong
    // to the same component tree.
    ASSERT_EQ (&overview, dynamic_cast<QLOverviewComponent*> (container.findChildWithID ("overviewComponent")));

    const std::pair<float, float> cases[] = { { 0.5f, 1.0f }, { 25.0f, 20.0f }, { 7.5f, 7.5f }, { -3.0f, 1.0f } };
    for (const auto& [given, stored] : cases)
    {
        overview.setVerticalZoom (given);
        EXPECT_FLOAT_EQ (stored, overview.getVerticalZoom()) << given;
    }

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // Each limit is approached from the limit itself: 20 + 0.5 stays 20 and 1 - 0.5 stays 1, while
    // 1 + 0.5 gives 1.5.
    overview.setVerticalZoom (20.0f);
    zoomTestWheel (container, ctrl, 0.5f);
    EXPECT_FLOAT_EQ (20.0f, overview.getVerticalZoom());
    overview.setVerticalZoom (1.0f);
    zoomTestWheel (container, ctrl, -0.5f);
    EXPECT_FLOAT_EQ (1.0f, overview.getVerticalZoom());
    zoomTestWheel (container, ctrl, 0.5f);
    EXPECT_FLOAT_EQ (1.5f, overview.getVerticalZoom());

    // Without Ctrl, or without a vertical movement, the zoom stays.
    zoomTestWheel (container, {}, 0.5f);
    zoomTestWheel (container, ctrl, 0.0f);
    EXPECT_FLOAT_EQ (1.5f, overview.getVerticalZoom());

    // The preference reaches the setter through the area.
    test.prefs.setProperty ("verticalZoom", 0.25, nullptr);
    EXPECT_FLOAT_EQ (1.0f, overview.getVerticalZoom());
}

TEST (QLAnimatorHelperLifetime, HelpersShareOneJugglerThatTheLastOneDeletes)
{
    qltest::prepareXServer();
    auto first = std::make_unique<ZoomTestArea>();
    auto second = std::make_unique<ZoomTestArea>();
    auto* secondHelper = second->area.getAnimator();
    ASSERT_EQ (&first->area.getAnimator()->getJuggler(), &secondHelper->getJuggler());

    // A tween of the second area ends when the first area goes: the juggler is shared.
    juce::Value done;
    secondHelper->animate (0.5f, 0.0f, 0, done, 5.0f);
    EXPECT_EQ (1, secondHelper->getJuggler().getNumRunning());

    // Taken while the helper is alive, so that a null afterwards proves the area's destruction
    // deleted it.
    juce::WeakReference<QLAnimatorHelper> weak (first->area.getAnimator());
    first = nullptr;
    EXPECT_EQ (nullptr, weak.get());
    EXPECT_EQ (0, secondHelper->getJuggler().getNumRunning());
    EXPECT_EQ (1, secondHelper->getJuggler().getReferenceCount());

    // After the last helper the next one starts from a juggler of its own.
    second = nullptr;
    auto juggler = QLAnimatorHelper::Juggler::getInstance();
    // Both helpers are gone, so the single reference is the local handle.
    EXPECT_EQ (1, juggler->getReferenceCount());
    EXPECT_EQ (0, juggler->getNumRunning());
}
