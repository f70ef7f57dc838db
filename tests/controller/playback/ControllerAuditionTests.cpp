/*
 * Drives the controller's audition calls against a stub player and checks what reaches it, first
 * by direct calls and then through the global TrellisContentHooks. The stub stores the values it
 * is given, and its ready flag, set by the test, decides whether the controller sees a file. Both
 * tests take the player away from the controller before they end, because the player is a local
 * object that the controller would otherwise still point to.
 */
#include "../ControllerTestSupport.h"

#include "app/hooks/TrellisContentHooks.h"
#include "controller/loadedsound/playerAttributes.h"

namespace
{
using qltest::ControllerFixture;

/** A player that keeps the position, limits and volume it is given. */
class AuditionTestPlayer : public qltest::TestPlayer
{
public:
    float currentPlayPosition() override  { return position; }
    void setCurrentPlayPosition (float fraction, bool) override  { position = fraction; ++moves; }
    void setPlayLimits (float start, float end, bool) override  { limits = { start, end }; }
    void setAuditionVolume (float newVolume) override  { volume = newVolume; }

    // The values of -1 lie outside what the tests send, so they show that no volume or limits have
    // arrived yet.
    float position = 0.0f, volume = -1.0f;
    int moves = 0;
    std::pair<float, float> limits { -1.0f, -1.0f };
};

using ControllerAudition = ControllerFixture;

TEST_F (ControllerAudition, PositionInPointAndVolumeGoToThePlayerWhenItHasAFile)
{
    auto& c = attached();
    AuditionTestPlayer player;
    c.setPlayer (&player);

    playerAttributes sound;
    sound.sourceType = 0;
    sound.metadata = boost::make_shared<QLCFDictionary>();
    sound.metadata->setFloat (0.3f, "InPoint");
    c.setPlayerAttributes (sound);

    player.position = 0.6f;
    EXPECT_FLOAT_EQ (c.getPlayPosition(), 0.6f);

    // Without a file ready nothing moves.
    EXPECT_FALSE (c.playerHasFile());
    // The call is refused before it reaches the player: the move count stays at 0 although an in
    // point of 0.3 is set.
    c.locateToInPoint();
    EXPECT_EQ (player.moves, 0);

    player.ready = true;
    EXPECT_TRUE (c.playerHasFile());
    c.locateToInPoint();
    EXPECT_FLOAT_EQ (player.position, 0.3f);

    c.setAuditionVolume (0.4f);
    EXPECT_FLOAT_EQ (player.volume, 0.4f);

    // The selection of regions is kept; none selected plays the whole sound again.
    juce::BigInteger regions;
    regions.setBit (2);
    c.setRegionSelection (regions);
    EXPECT_EQ (c.getRegionSelection(), regions);
    // Selecting a region leaves the limits at their initial -1; clearing the selection is what
    // sends 0 to 1, the whole sound.
    EXPECT_EQ (player.limits.first, -1.0f);
    c.setRegionSelection ({});
    EXPECT_TRUE (c.getRegionSelection().isZero());
    EXPECT_EQ (player.limits, std::make_pair (0.0f, 1.0f));

    c.setPlayer (nullptr);
    EXPECT_FLOAT_EQ (c.getPlayPosition(), 0.0f);
    EXPECT_FALSE (c.playerHasFile());
    // Nothing is expected of these two calls except that they return when there is no player.
    c.locateToInPoint();
    c.setAuditionVolume (1.0f);
}

TEST_F (ControllerAudition, TheContentsHooksReachTheControllersOperations)
{
    auto& c = attached();
    AuditionTestPlayer player;
    player.ready = true;
    player.position = 0.25f;
    c.setPlayer (&player);

    QLAppController::installProgramHooks();
    auto& hooks = TrellisContentHooks::get();

    EXPECT_FLOAT_EQ (hooks.getPlayPosition(), 0.25f);
    EXPECT_TRUE (hooks.playerHasFile());
    hooks.setAuditionVolume (0.7f);
    EXPECT_FLOAT_EQ (player.volume, 0.7f);
    ASSERT_NE (hooks.userPermissions(), nullptr);
    EXPECT_EQ (hooks.userPermissions(), c.getUserPermissions().get());
    EXPECT_FALSE (hooks.hasDatabase());
    // Trees compare equal when they share the same underlying data, so the hook must hand out the
    // controller's own tree and not a copy.
    EXPECT_EQ (hooks.controllerState(), c.getStateTree());

    juce::BigInteger one;
    one.setBit (0);
    hooks.setRegionSelection (one);
    EXPECT_EQ (c.getRegionSelection(), one);

    // The hooks are global and reach this test's controller, so they are emptied before it goes
    // away.
    TrellisContentHooks::get() = {};
    c.setPlayer (nullptr);   // the player goes before the controller
}
}
