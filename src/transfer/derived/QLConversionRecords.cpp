/*
 * Connects the conversion engine's hooks to the scanner, the rack and the transfer log, so that
 * the engine reaches them through callbacks. A single call installs three groups: reading and
 * writing a file's metadata, logging a transfer, and storing the rack's state. The callbacks
 * capture nothing, so they stay valid after the installing function returns.
 */
#include "transfer/derived/QLConversionRecords.h"

#include "foundation/values/QLCFArray.h"
#include "foundation/values/QLCFDictionary.h"
#include "network/metrics/QLMetrics.h"
#include "rack/hosting/QLVSTSource.h"
#include "rack/state/QLPlugInRecall.h"
#include "scanning/gateway/MetadataIO.h"
#include "scanning/gateway/QLAudioScanner.h"
#include "scanning/gateway/QLScanArtwork.h"
#include "transfer/conversion/QLConversionHooks.h"

namespace
{
/** A written file's metadata writer as the conversion engine's embedding uses it. */
class TransferEmbeddingWriter final : public QLConversionHooks::EmbeddingWriter
{
public:
    // Takes over the MetadataIO, which lives exactly as long as this wrapper. The other methods
    // use it without a null check, so it must not be null.
    explicit TransferEmbeddingWriter (std::unique_ptr<MetadataIO> io) : io (std::move (io)) {}

    juce::int64 getTotalFrames() const override                       { return io->getTotalFrames(); }
    boost::shared_ptr<QLCFDictionary> getMetadata() const override    { return io->getMetadata(); }
    bool writeRecord (boost::shared_ptr<QLCFDictionary> record, bool write, bool keepMarkers, bool takeGPS) override
    {
        // The caller's three flags pass through; the third and fourth arguments are fixed for
        // writes made by the engine.
        return io->writeRecord (std::move (record), write, false, nullptr, keepMarkers, takeGPS);
    }
    // The embedding functions of the scripting host act on the gateway's writer itself.
    void* scriptHandle() override                                     { return io.get(); }

private:
    // scriptHandle() lends this object out as a raw pointer, which is good only while the wrapper
    // exists.
    std::unique_ptr<MetadataIO> io;
};
}

void installConversionRecords()
{
    QLConversionHooks::setEmbeddingMetadata (
        [] (const juce::File& file) -> std::unique_ptr<QLConversionHooks::EmbeddingWriter>
        {
            std::unique_ptr<MetadataIO> io (QLAudioScanner (file).openMetadataIO (true, false, false));
            // Without a writer for the file the hook returns null instead of a wrapper around
            // nothing.
            if (io == nullptr)
                return nullptr;
            return std::make_unique<TransferEmbeddingWriter> (std::move (io));
        },
        [] (const juce::File& file, boost::shared_ptr<QLCFDictionary> record) { QLAudioScanner::setPathFields (file, std::move (record)); },
        [] (const QLCFDictionary& record, const juce::File& source) -> std::unique_ptr<juce::MemoryBlock>
        {
            // Reads the source file's own metadata afresh to compare with the record; if there is
            // none, the answer is null, meaning no picture.
            if (const auto own = QLAudioScanner (source).getMetadata())
                return QLScanArtwork::sourcePictureBehind (record, *own);
            return nullptr;
        });

    QLConversionHooks::setTransferLog ([] (const juce::String& name, const juce::String& path, const juce::String& umid,
                                           bool mainStem, boost::shared_ptr<QLCFDictionary> notice)
    {
        // When no metrics object exists the row is dropped and the transfer goes on.
        if (auto* metrics = QLMetrics::getInstance())
            metrics->logFileTransfer (name, path, umid, mainStem, std::move (notice));
    });

    QLConversionHooks::setRackStateStore ([] (QLVSTSource& rack, boost::shared_ptr<QLCFDictionary> record,
                                              const QLCFArray* serialisedState)
    {
        // A missing or empty rack state stores nothing, so the record is left as it came.
        if (auto state = rack.copyRackState(); state != nullptr && state->count() > 0)
            QLPlugInRecall::storeRackState (*state, std::move (record), serialisedState);
    });
}
