/*
 * Publishes a QLAudioPlayer to a Lua state and drives it with small scripts, checking the effect
 * from C++ as well as from Lua. Errors come back as text through runLua, so an empty result means
 * that the chunk ran to its end.
 */
#include "AuditionTestSupport.h"

#include "audition/player/QLAudioPlayer.h"
#include "audition/player/QLAudioPlayerLua.h"
#include "platform/alerts/QLAlertPresenter.h"

#include <lua.hpp>

namespace
{
std::string runLua (lua_State* L, const char* chunk)
{
    if (luaL_dostring (L, chunk) == 0)
        return {};
    // The text is copied before the pop, because Lua may collect the string once it has left the
    // stack.
    std::string message = lua_tostring (L, -1);
    lua_pop (L, 1);
    return message;
}
}

TEST (QLAudioPlayerLua, ScriptsCallThePlayerAndWrongArgumentsNameTheMethod)
{
    auditiontest::AuditionEnvironment environment ("Null Manual");
    QLRecordingAlertPresenter presenter;
    QLScopedAlertPresenter alerts (presenter);
    QLAudioPlayer player;
    const auto file = environment.folder.child ("lua.wav");
    ASSERT_TRUE (auditiontest::writeSound (file, 2, 48000.0, 16, 48000, auditiontest::sine (48000.0)));
    player.loadSource (file.getFullPathName());

    lua_State* L = luaL_newstate();
    luaL_openlibs (L);
    ASSERT_TRUE (publishAudioPlayerInLua (L, &player));

    EXPECT_EQ (runLua (L, "QLAudioPlayer:setPlayLimits (0.1, 0.2)"), "");
    EXPECT_FALSE (player.isPlaying());
    // Without the third argument the limits move the position but do not start playback.
    EXPECT_NEAR (player.currentPlayPosition(), 0.1f, 1e-4f);
    EXPECT_EQ (runLua (L, "QLAudioPlayer:setPlayLimits (0.1, 0.2, true)"), "");
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (runLua (L, "assert (QLAudioPlayer:isPlaying() == true) QLAudioPlayer:stop()"), "");
    EXPECT_FALSE (player.isPlaying());

    EXPECT_EQ (runLua (L, "QLAudioPlayer:setPitch (0.5) assert (math.abs (QLAudioPlayer:getPitch() - 0.5) < 1e-6)"), "");
    EXPECT_EQ (runLua (L, "assert (QLAudioPlayer:getTotalTime() == 1)"), "");
    EXPECT_EQ (runLua (L, "assert (QLAudioPlayer:hasFileReadyToPlay())"), "");

    // The colon call already passes the player as self, so the 1 is one argument too many.
    const auto stopError = runLua (L, "QLAudioPlayer:stop (1)");
    EXPECT_NE (stopError.find ("error in function 'stop'."), std::string::npos) << stopError;
    // The dot call passes nil where self belongs.
    const auto nilSelf = runLua (L, "QLAudioPlayer.getTotalTime (nil)");
    EXPECT_NE (nilSelf.find ("error in function 'getTotalTime'."), std::string::npos) << nilSelf;
    const auto wrongType = runLua (L, "QLAudioPlayer:setPitch ('fast')");
    EXPECT_NE (wrongType.find ("error in function 'setPitch'."), std::string::npos) << wrongType;

    // The global is removed while both the player and the Lua state still exist.
    unpublishAudioPlayerInLua (L, &player);
    EXPECT_EQ (runLua (L, "assert (QLAudioPlayer == nil)"), "");
    lua_close (L);
}
