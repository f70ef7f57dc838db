/*
 * Builds the name from two independent lookups, neither of which fails outright: each falls back
 * to a weaker source, and to an empty text when that is missing too. The host lookup goes through
 * the resolver, so a call may wait on the network.
 */
#include "platform/system/QLTransferUserName.h"
#include "platform/text/QLUTF8Text.h"

#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

juce::String qlLogonName()
{
    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* found = nullptr;

    // A user without an entry gives 0 with found null, so both are tested. The entry's strings lie
    // in buffer.
    if (getpwuid_r (geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr && found->pw_name[0] != 0)
        return QLUTF8Text::toString (found->pw_name);

    if (const char* user = std::getenv ("USER"))
        return QLUTF8Text::toString (user);

    return {};
}

juce::String qlHostDNSName()
{
    char host[1025] = {};
    if (gethostname (host, sizeof (host) - 1) != 0 || host[0] == 0)
        return {};

    const auto shortName = QLUTF8Text::toString (host);

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* results = nullptr;

    if (getaddrinfo (host, nullptr, &hints, &results) != 0 || results == nullptr)
        return shortName;

    juce::String canonical;
    if (results->ai_canonname != nullptr)
        canonical = QLUTF8Text::toString (results->ai_canonname);
    // The canonical name lives in this list, so it is copied out first.
    freeaddrinfo (results);

    return canonical.isNotEmpty() ? canonical : shortName;
}

juce::String qlTransferUserName()
{
    return qlLogonName() + "-" + qlHostDNSName();
}
