#pragma once

#include "QLJuce.h"
#include "controller/delegates/QLPlaylistSpotting.h"

#include <functional>
#include <memory>

struct lua_State;

namespace TunequillHelpers
{
/** A playlist being imported: built by the script's startPlaylist, filled by its
    processMetadata, handed to the spot lists by processPlaylist. */
struct PlaylistImport : public QLSpotPlaylist
{
    juce::String title;
};

/** The holder of one music-catalogue connection: it makes the Lua state of the connection, with
    the common module set, in which the catalogue script runs. The state does not belong to the
    holder: the state's "tqmt" proxy owns the holder, so whoever closes the state deletes it.
    Made and used on the message thread. It keeps the progress of the playlist being imported;
    the playlists window and its views are drawn by the views the network library attaches
    (`setViews`). */
class TunequillHolders
{
public:
    /** What the catalogue's windows do; the network library's views implement it. */
    struct Views
    {
        virtual ~Views() = default;
        virtual void showProgress (const PlaylistImport&, lua_State*, int onShownReference) = 0;
        virtual void setProgress (double fraction) = 0;
        virtual void finishProgress() = 0;
        virtual void showPlaylists (lua_State*, int itemIndex) = 0;
        virtual void showTracks (lua_State*, int treeIndex) = 0;
    };
    using ViewsFactory = std::function<std::unique_ptr<Views> (TunequillHolders&)>;
    static void setViewsFactory (ViewsFactory factory);

    TunequillHolders();
    virtual ~TunequillHolders();

    lua_State* getLuaState() const noexcept  { return state; }

    void showProgress (const PlaylistImport& import, int onShownReference);
    void setProgress (double fraction);
    void showPlaylists (lua_State* L, int itemIndex);
    void showTracks (lua_State* L, int treeIndex);

    /** The script has handed a playlist on: the progress view, when one is shown, slides out. */
    virtual void playlistDone();

    /** The progress of the current import (0 without one). */
    double getProgress() const noexcept  { return progress; }
    Views* getViews() const noexcept     { return views.get(); }

    /** How many holders exist (tests check that closing a state deletes its holder). */
    static int getNumLiveHolders();

private:
    lua_State* state = nullptr;
    std::unique_ptr<Views> views;
    double progress = 0.0;
    bool hasProgress = false;
    JUCE_DECLARE_NON_COPYABLE (TunequillHolders)
};
}
