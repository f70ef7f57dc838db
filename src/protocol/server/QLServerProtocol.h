#pragma once

/** The multi-user server protocol: server.proto and the five schema files it imports (metrics,
    update functions, cloud folders, playlists, spotting playlists).

    The generated code builds every default instance of these files, and the "MEDIA" text default
    of UploadRequest, during static initialisation and keeps them until the process ends.
    registerFile() adds one explicit point at which the runtime's version is checked against the
    generated code's (a mismatch is fatal, reported by the runtime) and the imported files are
    reached in their import order, before the file's own types. The first call does that; every
    later call returns at once and creates nothing. Safe from any thread. */
class QLServerProtocol
{
public:
    static void registerFile();
    static bool isRegistered() noexcept;

    QLServerProtocol() = delete;
};
