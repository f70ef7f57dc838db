#pragma once

struct lua_State;

/*  The global functions of metadata embedding scripts.

    While the program writes a record into a sound file it may call a script's `embedMetadata`
    hook with the file's metadata writer published as the light userdata global `MDWriter`. These
    functions let that hook read the chunks the file already has (getBEXT, getLIST, getIXML,
    getID3) and write its own (writeBEXT, writeLIST, writeIXML, writeAXML, clearMARK, writeID3):
    each write replaces the entry in the writer's chunk store and then asks the writer to write
    that one chunk into the file, returning whether it did. The helpers derive iXML track lists
    (evaluateMonitorMatrix, evaluateIXMLTracks), fill iXML USER tables, compute BWF time
    references of transferred regions and find the members of split multi-mono sets.

    `MDWriter` is fetched at every call and never kept: it is valid only while the hook runs.
    Every function but writeID3 raises "invalid writer" for a missing, mistyped or null writer
    before it stores anything; writeID3 raises "invalid chunks" for a null one. */

/** Installs the "thunker" metatable, the writeID3 binding and the fifteen other globals in one
    state. Returns 1. */
int registerLuaEmbedSupport (lua_State* L);

/** Installs `findStems` alone (the common module set does so for every state). Returns 1. */
int registerFindStems (lua_State* L);
