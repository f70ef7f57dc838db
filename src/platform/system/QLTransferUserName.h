#pragma once

#include "QLJuce.h"

/** Who made a transfer, as the server's transfer log names it: the logon name of the effective
    user (its password entry, else $USER), "-", and the machine's DNS name (the host name widened
    to its canonical name by the resolver, else the short host name). */
juce::String qlTransferUserName();

/** The parts on their own: the logon name, and the canonical name of the host. */
juce::String qlLogonName();
juce::String qlHostDNSName();
