#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/un.h>

/**
    Local stream sockets between this program and its companions (the DAW extensions, relays and
    interchange peers that stand where named pipes and window messages stood): one layer for both
    ends. Sockets live in the per-user 0700 folder, are created 0600, and every accepted or
    connected peer is checked to run as this user (SO_PEERCRED); a peer of another user is closed
    before a byte is read.

    Plain C++ over POSIX with no other library, so that companion programs link it alone.
*/
namespace qlsock
{
/** The age (by the socket file's time) from which a socket nobody listens on counts as left
    behind rather than not listening yet. */
constexpr long staleSocketSeconds = 10;

/** Removes from a folder of the user's own, closed to others, the hashed sockets
    (fitSocketPath's short names) older than staleSocketSeconds on which a connection is refused:
    nobody listens, their programs were killed. Sockets that answer or are busy, other files and
    other names stay. The short folder under /tmp is swept so once in every process that uses
    it. Gives the number removed. */
int removeStaleSockets (const std::string& folder);

/** Makes the folder (its parent must exist) with mode 0700, or closes an existing one to other
    users. False when it is not this user's own real folder (someone else's, a symbolic link)
    or cannot be closed: then nothing of ours belongs in it. */
bool makePrivateFolder (const std::string& folder);

/** The per-user folder ($TMPDIR or /tmp, then "qlshm-<uid>", mode 0700), created when missing,
    with a trailing "/". A name that is not usable (a folder of someone else's, a symbolic link,
    one open to others that cannot be closed) is passed over for "qlshm-<uid>-1", "-2" and so on,
    the same walk in every process. Empty when none of them can be had. */
std::string userTempFolder();

/** The socket file for a name such as "ql_reaper" or "pipes/PyramixToExternalDB": inside the
    user folder, sub-folders made 0700 on the way. A path too long for a socket address is
    replaced, within its folder, by a hash of the whole path, and when even that is too long the
    hash goes into a short private folder of the user's under /tmp: the path always fits an
    address. Empty when the user folder is not usable. */
std::string socketPath (const std::string& name);

/** The path of a socket named leaf in folder, made to fit a socket address by the rule of
    socketPath: folder/leaf when it fits, else a hash of that path within the folder, else the
    hash in a short private folder of the user's under /tmp. Every caller that names the same
    socket gets the same path. Empty when no path fits. */
std::string fitSocketPath (const std::string& folder, const std::string& leaf);

/** Fills a Unix socket address with the path; false (and an address of no path) when the path
    is empty or too long for an address, never a path cut short. */
bool fillAddress (const std::string& path, sockaddr_un& address);

/** Listens on the named socket, replacing a stale socket file (one nobody answers on); -1 with
    errno when the name is served already (EADDRINUSE) or the socket cannot be made. */
int listenOn (const std::string& name);

/** Waits up to timeoutMs (negative: no limit) for a peer of this user; -1 on time-out or error.
    Peers of other users are closed and waiting goes on. */
int acceptPeer (int listeningSocket, int timeoutMs);

/** Connects to the named socket; -1 with errno when nobody serves it (ENOENT, ECONNREFUSED),
    the listener is busy (EAGAIN) or its owner is another user (EPERM). */
int connectTo (const std::string& name);

/** True when the connected peer runs as this process's user. */
bool peerIsSameUser (int socket);

/** Removes the socket file of a name (a server that stops serving). */
void removeSocketFile (const std::string& name);

void closeSocket (int socket);

/** Writes every byte (retrying short writes and interrupts, never raising SIGPIPE). */
bool writeAll (int socket, const void* data, std::size_t size);

enum class ReadResult { ok, timedOut, closed };

/** Reads exactly size bytes; the time-out (negative: none) runs from the call. */
ReadResult readExactly (int socket, void* data, std::size_t size, int timeoutMs);

/** Waits until the socket is readable (or closed); false on time-out. */
bool waitReadable (int socket, int timeoutMs);

//==============================================================================
/** The framing of the extension pipes: the magic number, the 32-bit little-endian payload length,
    the payload. */
constexpr std::uint32_t extensionFrameMagic = 0xf2b49e2cu;
/** The largest payload either end accepts; a header announcing more ends the connection. */
constexpr std::uint32_t maxFramePayload = 16u * 1024u * 1024u;

bool writeExtensionFrame (int socket, const void* payload, std::size_t size);

/** Reads one frame: waits for its header up to headerTimeoutMs (negative: no limit), then for its
    body up to bodyTimeoutMs. A wrong magic number or an oversized length reads as closed (the
    stream cannot be re-synchronised). */
ReadResult readExtensionFrame (int socket, std::vector<std::uint8_t>& payload, int headerTimeoutMs, int bodyTimeoutMs);

void putU32 (std::vector<std::uint8_t>& out, std::uint32_t value);
std::uint32_t getU32 (const std::uint8_t* bytes);
}
