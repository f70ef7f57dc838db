#pragma once

/** Readies the multi-user server protocol (server.proto and the five schema files it imports:
    metrics, update functions, cloud folders, playlists, spotting playlists).

    The generated code builds every default instance, and the "MEDIA" text default of
    UploadRequest, before the program's own static initialisation is done, and keeps them until
    the process ends. What this adds is one explicit point at which the runtime's version is
    checked against the generated code's (a mismatch is fatal, reported by the runtime) and the
    imported files are reached in their import order. The first call does that; every later call
    returns at once and changes nothing. Safe from any thread. */
void registerServerProtocolFile();

/** True once registerServerProtocolFile() has run. */
bool isServerProtocolFileRegistered() noexcept;
