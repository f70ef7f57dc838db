#pragma once

#include "QLJuce.h"
#include "network/http/QLURLGenerator.h"
#include "network/signing/QLSignature.h"

/**
    The audition server's addresses: a presigned S3 URL (v5Prefs "useS3") or an HTTP URL made of
    the base address, the user's log-in, the path rewritten by the first path mapping that applies
    and the audition parameters ("useHTTP"). It keeps no state: every call reads the preferences
    and runs its HEAD or GET on the calling thread. Message boxes are shown only on the message
    thread; elsewhere the same failures return silently. Installed by `QLNetworkServices`.
*/
class QLHTTPURLGenerator : public QLURLGenerator
{
public:
    juce::String makeAuditionURL (const juce::String& storedPath, bool forTransfer,
                                  const juce::String& userName, const juce::String& password,
                                  bool forWaveform = false, bool verify = false) override;

    juce::Array<boost::shared_ptr<juce::MemoryBlock>> fetchOverviews (const juce::String& storedPath,
                                                                      const juce::String& userName = {},
                                                                      const juce::String& password = {}) override;

    /** The path percent-escaped by the platform's URL escaping, with "?", "#" and "%" escaped too
        (they would start a query, a fragment or an escape), "/" kept. */
    static juce::String escapePath (const juce::String& path);
    /** The user name or password escaped for the userinfo of a URL (RFC 3986 unreserved kept). */
    static juce::String escapeUserInfo (const juce::String& text);
    /** A URL as the debugger output shows it: no userinfo, the authtoken value hidden. */
    static juce::String urlForDebugOutput (const juce::String& url);
    /** The name with the first mapping row of the tree that applies. */
    static juce::String applyMappings (const juce::String& name, const juce::ValueTree& mappings, bool forTransfer);

    /** One request of the generator (HEAD when head, else GET); what verification and the
        overview fetch send. Tests replace it. */
    static QLSignature::Transport& transport();
};
