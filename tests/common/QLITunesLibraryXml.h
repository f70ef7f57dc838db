#pragma once

#include "QLJuce.h"

#include <initializer_list>

namespace qltest
{
/** A small iTunes library as iTunes writes it (an XML property list: the tracks with their
    fields, then the playlists with their items) whose tracks name files in `folder`:
    "door slam.wav" (Door Slam, Foley), "gate.wav" (Gate Creak, Foley), "wind.wav" (Wind Howl,
    Ambience), "rain.wav" (Rain on Roof, no genre) and "gone.wav", each with the comment
    "<name> comment"; the playlists "Library" (all five), "Doors" (the first two) and "Weather"
    (the last three). The caller makes the files it wants there. */
inline juce::String iTunesLibraryXml (const juce::File& folder)
{
    struct Track { int id; const char* file; const char* name; const char* genre; };
    const Track tracks[] = { { 101, "door slam.wav", "Door Slam", "Foley" }, { 102, "gate.wav", "Gate Creak", "Foley" },
                             { 103, "wind.wav", "Wind Howl", "Ambience" }, { 104, "rain.wav", "Rain on Roof", "" },
                             { 105, "gone.wav", "Gone", "X" } };
    const auto url = [&folder] (const char* file)
    {
        return "file://localhost" + folder.getChildFile (file).getFullPathName().replace (" ", "%20");
    };
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
                      "\t<key>Major Version</key><integer>1</integer>\n\t<key>Application Version</key><string>12.9.5.5</string>\n"
                      "\t<key>Tracks</key>\n\t<dict>\n");
    for (auto& t : tracks)
        xml << "\t\t<key>" << t.id << "</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>" << t.id << "</integer>\n"
            << "\t\t\t<key>Name</key><string>" << t.name << "</string>\n\t\t\t<key>Artist</key><string>Foley Crew</string>\n"
            << "\t\t\t<key>Genre</key><string>" << t.genre << "</string>\n\t\t\t<key>Year</key><integer>2019</integer>\n"
            << "\t\t\t<key>Comments</key><string>" << t.name << " comment</string>\n\t\t\t<key>Compilation</key><true/>\n"
            << "\t\t\t<key>Location</key><string>" << url (t.file) << "</string>\n\t\t</dict>\n";
    xml << "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n";
    const auto playlist = [&xml] (int id, const char* name, std::initializer_list<int> items)
    {
        xml << "\t\t<dict>\n\t\t\t<key>Name</key><string>" << name << "</string>\n\t\t\t<key>Playlist ID</key><integer>" << id
            << "</integer>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
        for (auto item : items)
            xml << "\t\t\t\t<dict><key>Track ID</key><integer>" << item << "</integer></dict>\n";
        xml << "\t\t\t</array>\n\t\t</dict>\n";
    };
    playlist (1, "Library", { 101, 102, 103, 104, 105 });
    playlist (2, "Doors", { 101, 102 });
    playlist (3, "Weather", { 103, 104, 105 });
    xml << "\t</array>\n</dict>\n</plist>\n";
    return xml;
}
}
