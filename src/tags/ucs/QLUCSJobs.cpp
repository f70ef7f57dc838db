/*
 * Fetches and sends the metadata of single sound files over HTTP, on the threads of a JUCE pool.
 * Both jobs drop out early on missing input, compute the audio checksum, and only then take their
 * lock for one blocking request. A lookup passes the body of a 200 or 404 through decodeAnswer,
 * which filters it, and hands the result to completion. An upload merges the scanned metadata with
 * the job's own, strips the local keys, serialises the rest and hashes those bytes for the
 * address. A failed request is logged and not retried, since both jobs report jobHasFinished on
 * every path.
 */
#include "tags/ucs/QLUCSJobs.h"

#include "foundation/crypto/QLChecksumFile.h"
#include "foundation/formats/QLBsonConversion.h"
#include "foundation/values/QLCFData.h"
#include "foundation/values/QLCFDictionary.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scripting/curl/QLLuaCurl.h"

#include <boost/make_shared.hpp>

namespace
{
juce::CriticalSection& ucsLookupLock()
{
    // Built on first use; C++ lets one thread build it while others wait, so pool threads may
    // arrive here together.
    static juce::CriticalSection lock;
    return lock;
}

juce::CriticalSection& ucsUploadLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// The answer comes from a peer that can be spoofed and is merged into the user's record: the
// keys isUntrustedField names never come from it. Everything else (markers among it) is the
// caller's to apply.
void removeUntrustedLookupFields (QLCFDictionary& answer)
{
    for (const auto& key : answer.getAllKeys())
        if (QLUCSLookupJob::isUntrustedField (key))
            answer.removeValue (key);
}

juce::String ucsMetadataAddress (const juce::String& serviceAddress, const juce::String& checksum)
{
    auto base = serviceAddress;
    // Strips every trailing slash, so a base ending in "//" still gives a single slash before
    // "ucs".
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);
    return base + "/ucs/metadata/" + juce::URL::addEscapeChars (checksum, false);
}
}

//==============================================================================
QLUCSLookupJob::QLUCSLookupJob (const juce::File& f, const juce::String& m, const juce::String& serviceAddress)
    : juce::ThreadPoolJob ("ucslookupjob"), file (f), manufacturer (m), address (serviceAddress)
{
}

bool QLUCSLookupJob::isUntrustedField (const juce::String& key)
{
    // The user's own marks, the record's identity and where its file lives, the program's
    // bookkeeping, and the stored plug-in and sampler states that make the program load
    // something when the record is auditioned.
    static const juce::StringArray untrusted { "_TrackColour", "Popularity",
                                               "RecID", "_FilePathHash", "_UMID", "_PersistentUMID", "_UMIDHistory",
                                               "FilePath", "Pathname", "Filename", "_OrigFilePath",
                                               "_Dirty", "_SetDirty", "_UpdateWaveforms", "_ChangeFilePath", "_DBName",
                                               "_UpVotes", "_DownVotes", "_FerritePreset", "_SamplerDSPRack" };
    static const juce::StringArray untrustedPrefixes { "_Xfer", "_vst", "_ferrite" };

    // Whole names and prefixes are both compared with case: "_vstX" is caught by its prefix, while
    // "_FerritePreset" needs its own entry because "_ferrite" does not match it.
    if (untrusted.contains (key))
        return true;
    for (const auto& prefix : untrustedPrefixes)
        if (key.startsWith (prefix))
            return true;
    return false;
}

boost::shared_ptr<QLCFDictionary> QLUCSLookupJob::decodeAnswer (const void* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return nullptr;

    auto answer = dictionaryFromBsonBytes (bytes, size);
    if (answer == nullptr)
        return nullptr;

    // Filtering comes before the record is shared, so a caller receives the filtered one. If every
    // key is removed, the result is an empty record, not null.
    removeUntrustedLookupFields (*answer);
    return boost::shared_ptr<QLCFDictionary> (answer.release());
}

juce::String QLUCSLookupJob::makeURL (const juce::String& serviceAddress, const juce::String& checksum,
                                      const juce::String& maker)
{
    // Escaping the maker as a parameter turns an "&" in it into "%26", which keeps it from
    // starting another parameter.
    return ucsMetadataAddress (serviceAddress, checksum) + "?bson=1&manufacturer=" + juce::URL::addEscapeChars (maker, true);
}

juce::ThreadPoolJob::JobStatus QLUCSLookupJob::runJob()
{
    // shouldExit is asked only here; a job past this point runs through its checksum and its
    // request.
    if (shouldExit() || ! file.existsAsFile() || manufacturer.isEmpty() || address.isEmpty())
        return jobHasFinished;

    const auto checksum = audioChecksumForFile (file, false);
    jassert (checksum.isNotEmpty());

    // Held until the method returns, so it covers completion too: a slow handler delays the next
    // lookup, and one that waits for another lookup job to finish would block for good.
    const juce::ScopedLock lock (ucsLookupLock());

    QLLuaCurl request;
    request.setAsynchronous (false);
    request.open (makeURL (address, checksum, manufacturer));
    request.setMethod ("GET");
    request.setTimeout (10);
    request.setConnectTimeout (10);
    request.start();

    const int status = request.getResponseCode();
    // A 404 is not logged as an error. It goes on like a 200, and its body reaches completion only
    // if decodeAnswer can read it.
    if (status != 200 && status != 404)
    {
        juce::Logger::writeToLog ("Lookup Metadata error" + file.getFullPathName() + " Status Code:" + juce::String (status)
                                  + " " + request.getResponseText());
        return jobHasFinished;
    }

    const auto body = request.copyResponseData();

    if (completion)
        if (auto answer = decodeAnswer (body.getData(), body.getSize()))
            completion (answer);

    return jobHasFinished;
}

//==============================================================================
QLUCSScanJob::QLUCSScanJob (const juce::File& f, boost::shared_ptr<QLCFDictionary> m, const juce::String& serviceAddress)
    : juce::ThreadPoolJob ("ucsjob"), file (f), metadata (std::move (m)), address (serviceAddress)
{
}

juce::String QLUCSScanJob::makeURL (const juce::String& serviceAddress, const juce::String& checksum, const juce::String& mdhash)
{
    return ucsMetadataAddress (serviceAddress, checksum) + "?mdhash=" + mdhash;
}

bool QLUCSScanJob::isLocalField (const juce::String& key)
{
    return key.startsWithChar ('_') || key == "FilePath" || key == "Pathname";
}

juce::ThreadPoolJob::JobStatus QLUCSScanJob::runJob()
{
    if (shouldExit() || ! file.existsAsFile() || metadata == nullptr || address.isEmpty())
        return jobHasFinished;

    QLAudioScanner scanner (file);
    if (! scanner.isValid())
        return jobHasFinished;

    // A copy: the job's dictionary is shared with its creator, which keeps its local fields.
    auto upload = scanner.getMetadata();
    if (upload == nullptr)
        upload = boost::make_shared<QLCFDictionary>();
    upload->addEntriesFrom (*metadata);

    // Runs after the merge so that local keys from the file's own metadata go as well as those
    // from the job's fields.
    for (const auto& key : upload->getAllKeys())
        if (isLocalField (key))
            upload->removeValue (key);

    const auto bson = cfDictionaryToBson (*upload);
    if (bson == nullptr || bson->getSize() == 0)
    {
        jassertfalse;
        return jobHasFinished;
    }

    const auto checksum = audioChecksumForFile (file, false);
    jassert (checksum.isNotEmpty());
    // The hash covers exactly the bytes sent below, so any change to the upload has to come before
    // it is serialised.
    const auto mdhash = QLCFData (*bson, false).sha1();

    const juce::ScopedLock lock (ucsUploadLock());

    QLLuaCurl request;
    // Synchronous, so the lock spans the whole transfer and the response code can be read right
    // after start.
    request.setAsynchronous (false);
    request.open (makeURL (address, checksum, mdhash));
    request.setMethod ("PUT");
    request.setTimeout (10);
    request.setConnectTimeout (10);
    request.setUploadData (bson->getData(), bson->getSize());
    request.start();

    if (request.getResponseCode() != 200)
        juce::Logger::writeToLog ("Update Metadata error" + file.getFullPathName() + " Status Code:"
                                  + juce::String (request.getResponseCode()) + " " + request.getResponseText());

    return jobHasFinished;
}
