#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <functional>

class QLCFDictionary;

/**
    The per-file jobs of the UCS metadata service, an HTTP service that keeps the metadata of
    library files under a checksum of their audio (the thumbprint of audioChecksumForFile). Both
    are juce::ThreadPoolJobs owned and deleted by the pool they are added to; each serialises its
    request through a process-wide lock of its own, so at most one lookup and one upload are in
    flight at a time, while the checksums (which decode whole files) run in parallel.

    The service's base address is given by the creator (the application controller's setting);
    the jobs append "/ucs/metadata/" and the checksum.
*/
class QLUCSLookupJob : public juce::ThreadPoolJob
{
public:
    using Completion = std::function<void (boost::shared_ptr<QLCFDictionary> answer)>;

    QLUCSLookupJob (const juce::File& file, const juce::String& manufacturer, const juce::String& serviceAddress);

    /** Called on the pool thread with the service's answer, without the keys isUntrustedField
        names, when one came; never for a failed or undecodable answer. */
    Completion completion;

    /** Keys an answer never sets in the user's record: _TrackColour and Popularity, the record's
        identity (RecID, _FilePathHash, the UMIDs), where its file lives (FilePath, Pathname,
        Filename, _OrigFilePath), the program's bookkeeping (_Dirty, the transfer's _Xfer keys,
        the votes ...) and the plug-in and sampler states (_vst..., _ferrite..., _FerritePreset,
        _SamplerDSPRack). Other keys, _MarkerList among them, are delivered. */
    static bool isUntrustedField (const juce::String& key);

    /** The service's answer body as a record without those keys; null when it is not a BSON
        document. */
    static boost::shared_ptr<QLCFDictionary> decodeAnswer (const void* bytes, size_t size);

    /** The request address for the checksum: bson=1, then the manufacturer URL-encoded. */
    static juce::String makeURL (const juce::String& serviceAddress, const juce::String& checksum,
                                 const juce::String& manufacturer);

    JobStatus runJob() override;

private:
    juce::File file;
    juce::String manufacturer, address;
};

/** Uploads one file's metadata: the file's own metadata overlaid with the job's fields, as a BSON
    document under the file's audio checksum, with the body's SHA-1 as "mdhash". Only the sound's
    description and its file name leave the machine: never a local folder path (FilePath,
    Pathname) nor one of the program's own "_" keys. */
class QLUCSScanJob : public juce::ThreadPoolJob
{
public:
    QLUCSScanJob (const juce::File& file, boost::shared_ptr<QLCFDictionary> metadata, const juce::String& serviceAddress);

    /** Keys an upload never sends: every "_" key, FilePath and Pathname. */
    static bool isLocalField (const juce::String& key);

    static juce::String makeURL (const juce::String& serviceAddress, const juce::String& checksum, const juce::String& mdhash);

    JobStatus runJob() override;

private:
    juce::File file;
    boost::shared_ptr<QLCFDictionary> metadata;
    juce::String address;
};
