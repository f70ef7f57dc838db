#pragma once

#include "QLJuce.h"

struct lua_State;

/** The client of the server directory daemon, one for the process and owned by no Lua state.
    What catalogue scripts see of it is the table of Lua functions below, which the catalogue
    connector installs; the daemon protocol itself belongs to the network subsystem, still to
    come, and until then its functions answer nothing. */
class QLDaemonConnector
{
public:
    static QLDaemonConnector* getInstance();

    /** The connector's functions for scripts. The closures of the first five take the connector
        userdata as their upvalue, the playlist ones the TQHolder table; `saveLogin` takes the
        preference tree (a ValueTree* in a userdata that owns it). */
    static int setUseEncryption (lua_State* L);
    static int setServiceURL (lua_State* L);
    static int getResource (lua_State* L);
    static int getResourceData (lua_State* L);
    static int downloadResource (lua_State* L);
    static int tunequillLogin (lua_State* L);
    static int startPlaylist (lua_State* L);
    static int setPlaylistProgress (lua_State* L);
    static int showPlaylists (lua_State* L);
    static int showTracks (lua_State* L);
    static int parseJSON (lua_State* L);

    /** saveLogin (address, user, password): the tree's "tqlogins" child keeps the address and
        the user name; the password never goes into the tree (the preferences file is plain
        text) but into a file of its own in the support folder that only the user may read.
        Raises "invalid parameters" without three texts. */
    static int saveLogin (lua_State* L);

    /** The stored password of a login, empty when none is stored. */
    static juce::String loadSavedPassword (const juce::String& address, const juce::String& user);
    static juce::File getPasswordFile();

private:
    QLDaemonConnector() = default;
};
