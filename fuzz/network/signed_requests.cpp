// What the signed web requests read from outside: the two S3 answers (bucket location and
// bucket list, any XML or none) and request paths with their queries as the signer parses them
// (a stored path, a script's resource). Any bytes give a value or an empty one, never a crash.
#include "FuzzSupport.h"

#include "app/preferences/QLApplication.h"
#include "network/signing/QLSignature.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    // The signer reads the installation's settings: a model whose folder is the target's own,
    // held for the whole run (the model goes with its last holder, and every setting the signer
    // asked for read the preferences file again).
    static auto* app = []
    {
        QLApplication::setSupportFolderOverride (qlfuzz::scratchFolder ("signed_requests"));
        // Never destroyed: the model writes its files when it goes, which at exit would run
        // after the statics it uses.
        return new QLApplication::Ptr (QLApplication::getInstance());
    }();
    juce::ignoreUnused (app);
    // As the transport hands the answers over: decoded text, never raw bytes.
    const auto text = qlfuzz::text (data, size);

    juce::ignoreUnused (QLSignature::parseLocationReply (text));
    juce::ignoreUnused (QLSignature::parseBucketListReply (text));
    juce::ignoreUnused (QLSignature::parseS3Host (text));

    for (const bool presign : { true, false })
    {
        auto* request = new juce::DynamicObject();
        request->setProperty ("service", size % 2 == 0 ? "s3" : "execute-api");
        request->setProperty ("path", text);
        request->setProperty ("signQuery", presign);
        if (! presign)
            request->setProperty ("body", text);
        auto* credentials = new juce::DynamicObject();
        credentials->setProperty ("accessKeyId", "AKIDEXAMPLE");
        credentials->setProperty ("secretAccessKey", "secret");
        juce::ignoreUnused (QLSignature::signV4 (juce::var (request), juce::var (credentials)));
    }

    juce::StringPairArray parameters;
    parameters.set (text, text);
    juce::ignoreUnused (QLSignature::buildSignedQuery (parameters, size % 3 == 0));
    juce::ignoreUnused (QLSignature::addSignatureHeaders (parameters));
    qlfuzz::releasePooledStrings();
    return 0;
}
