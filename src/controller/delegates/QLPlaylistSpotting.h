#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <vector>

class QLCFDictionary;

/** A playlist handed to the spot lists: its path ("Folder/Sub/Name", segments separated by "/")
    and its records (Filename, FilePath, InPoint, OutPoint, SyncPoint, Pitch, RecID, _UMID,
    _DBName). The catalogue scripts pass one to the connector as a full userdata holding a
    pointer to it. */
struct QLSpotPlaylist
{
    juce::String path;
    std::vector<boost::shared_ptr<QLCFDictionary>> records;
};

/** Where playlists go into the spot lists: the application controller implements it
    (addPlaylistToSpotList makes the path's folders and inserts the records, "UNTITLED" for an
    unnamed entry) and installs itself; lower libraries call through the installed target,
    and nothing happens while none is installed. Message thread only. */
class QLPlaylistSpotting
{
public:
    virtual ~QLPlaylistSpotting() = default;
    virtual void addPlaylistToSpotList (const QLSpotPlaylist& playlist) = 0;

    static QLPlaylistSpotting*& installed()
    {
        static QLPlaylistSpotting* target = nullptr;
        return target;
    }
};
