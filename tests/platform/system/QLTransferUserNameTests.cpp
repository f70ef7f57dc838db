/*
 * Checks the logon name, the host's DNS name and the transfer name joined from both against what
 * getpwuid and gethostname report on the running machine.
 */
#include "QLTestSupport.h"

#include "platform/system/QLTransferUserName.h"

#include <pwd.h>
#include <unistd.h>

namespace qltest
{
TEST (QLTransferUserName, IsTheLogonNameOfTheEffectiveUserAndTheHostsDNSName)
{
    const auto* entry = getpwuid (geteuid());
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (qlLogonName(), juce::String::fromUTF8 (entry->pw_name));

    // One zeroed byte is held back from gethostname, so the name is terminated even when it fills
    // the rest.
    char host[1025] = {};
    ASSERT_EQ (gethostname (host, sizeof (host) - 1), 0);
    const auto dns = qlHostDNSName();
    // The canonical name widens the short name, never replaces it by another machine's.
    EXPECT_TRUE (dns.startsWith (juce::String::fromUTF8 (host).upToFirstOccurrenceOf (".", false, false))) << dns;

    EXPECT_EQ (qlTransferUserName(), qlLogonName() + "-" + dns);
}
}
