#include "metadata/formats/PCMReader.h"
#include "platform/files/QLFileReadStream.h"

#include "platform/files/FileReplacement.h"
#include "foundation/files/QLDeferredFileSync.h"
#include "metadata/parser/QLMetadataParser.h"
#include "foundation/values/QLCFDictionary.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/*  The writing half of PCMReader. Every edit works from the chunk index of the last walk; edits
    that move chunks keep the index up to date, so several edits can follow one another and the
    compaction behind the audio can come last. Failures are carried as exceptions inside one
    operation and logged with the operation's own prefix; none leaves it.

    Edits are made in place, so a failure half-way (a full disk, a file that went away) would
    leave a file that is neither the old one nor the new one. Every public operation is therefore
    one edit with a journal (PCMEditJournal): before a byte of the file is first overwritten its
    page is kept, and the file's length is kept; when a step fails the pages are written back and
    the file is cut to its old length when the operation ends. Putting the pages back needs no new
    space (they lie inside the old length). A rebuild replaces the file by a new one: the journal
    then keeps the old file under another name (a hard link) and puts it back whole.

    A file the program may not write (mayWriteFile) is never changed, not even by a
    rebuild, which would otherwise replace it without ever opening it for writing. A rebuilt copy
    takes the file's owner, group, mode and extended attributes before it replaces the file; when
    it cannot, nothing is replaced. */

int PCMReader::renameAttempts = 202;
int PCMReader::renamePauseMs = 100;
int (*PCMReader::moveFile) (const char*, const char*) = &std::rename;

namespace
{
/** A failure inside one editing operation, with the text that gets logged. */
struct PcmEditFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

constexpr juce::int64 pcmEditPage = 4096;

constexpr juce::int64 pcmEditCopyPiece = 1048576;

juce::uint32 pcmEditCode (const char (&code)[5])
{
    return ((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
         | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3];
}

/** The four id bytes of a chunk key ("LISTadtl" -> "LIST"; short keys are padded with zeros). */
void pcmEditWriteId (juce::OutputStream& out, const juce::String& key)
{
    char id[4] = {};
    const auto utf8 = key.toRawUTF8();
    for (int i = 0; i < 4 && utf8[i] != 0; ++i)
        id[i] = utf8[i];
    if (! out.write (id, 4))
        throw PcmEditFailure ("WriteError");
}

void pcmEditWriteSize (juce::OutputStream& out, juce::uint32 size, bool bigEndian)
{
    if (! (bigEndian ? out.writeIntBigEndian ((int) size) : out.writeInt ((int) size)))
        throw PcmEditFailure ("WriteError");
}

void pcmEditWriteZeros (juce::OutputStream& out, juce::int64 count)
{
    static const char zeros[65536] = {};
    while (count > 0)
    {
        const auto n = (size_t) std::min<juce::int64> (count, (juce::int64) sizeof (zeros));
        if (! out.write (zeros, n))
            throw PcmEditFailure ("WriteError");
        count -= (juce::int64) n;
    }
}

/** Flushes the edit's stream, which syncs the file to the disk: a sync the disk refuses fails
    the edit, which then puts back what it changed. */
void pcmEditFlush (juce::FileOutputStream& out)
{
    out.flush();
    if (out.getStatus().failed())
        throw PcmEditFailure ("WriteError");
}

std::unique_ptr<juce::FileOutputStream> pcmEditOpenOutput (const juce::File& file, PCMEditJournal* journal);

void pcmEditSeek (juce::FileOutputStream& out, juce::int64 position)
{
    if (! out.setPosition (position))
        throw PcmEditFailure ("WriteError");
}

bool pcmEditIsOwnChunk (const juce::String& key)
{
    static const juce::StringArray own { "ID3 ", "ANNO", "ovwf", "QUIL", "QLXL", "QLED" };
    return own.contains (key);
}
}

//==============================================================================
/** What one edit changed in its file, to put it back: the old bytes of every page it wrote over
    and the old length; after a rebuild, the old file itself. */
class PCMEditJournal
{
public:
    explicit PCMEditJournal (const juce::File& f) : file (f), originalLength (f.getSize()) {}

    /** Before bytes [position, position + count) of the file are written. */
    void keep (juce::int64 position, juce::int64 count)
    {
        touched = true;
        if (replaced)
            return;   // the file is a new one, which a rollback throws away
        const auto end = std::min (position + count, originalLength);
        for (auto page = std::max<juce::int64> (0, position) / pcmEditPage; page * pcmEditPage < end; ++page)
        {
            if (pages.count (page) != 0)
                continue;
            const auto start = page * pcmEditPage;
            const auto size = (int) std::min (pcmEditPage, originalLength - start);
            juce::MemoryBlock bytes ((size_t) size);
            juce::FileInputStream in (file);
            if (! in.openedOk() || ! in.setPosition (start) || in.read (bytes.getData(), size) != size)
                throw PcmEditFailure ("Unable to keep the old bytes of the file");
            pages.emplace (page, std::move (bytes));
        }
    }

    /** Before the rebuilt copy replaces the file: keeps the file under a second name. False when
        that cannot be done (the rebuild must then not go ahead). */
    bool keepWholeFile()
    {
        if (replaced)
            return true;
        backup = file.getSiblingFile (".keep-" + juce::Uuid().toString() + "-" + file.getFileName());
        return ::link (file.getFullPathName().toRawUTF8(), backup.getFullPathName().toRawUTF8()) == 0;
    }

    void fileReplaced (bool done)
    {
        if (done)
            replaced = true;
        else if (backup != juce::File())
            backup.deleteFile(), backup = juce::File();
    }

    /** The edit went through: nothing is kept. */
    void commit()
    {
        if (backup != juce::File())
            backup.deleteFile();
    }

    /** Puts the file back as it was; false when that could not be done whole. */
    bool rollBack()
    {
        if (! touched && ! replaced)
            return true;   // nothing was written: the file is as it was

        const auto target = replaced ? backup : file;
        bool ok = true;
        {
            juce::FileOutputStream out (target, 0);
            ok = out.openedOk();
            for (auto& page : pages)
                ok = out.openedOk() && out.setPosition (page.first * pcmEditPage)
                     && out.write (page.second.getData(), page.second.getSize()) && ok;   // every page, whatever failed before
        }
        const int fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY);
        ok = ok && fd >= 0 && ::ftruncate (fd, (off_t) originalLength) == 0;
        if (fd >= 0)
            ::close (fd);
        if (replaced)
            ok = ok && std::rename (backup.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
        return ok;
    }

    const juce::File file;
    const juce::int64 originalLength;

private:
    std::map<juce::int64, juce::MemoryBlock> pages;
    juce::File backup;
    bool replaced = false, touched = false;
};

namespace
{
/** An unbuffered output stream on the file being edited: a write that does not go through whole
    fails at once (a buffered one would fail unseen at its flush), and every write is journalled
    first. Its flush syncs the file to disk, unless the thread defers that to the end of its work
    (QLDeferredFileSync): having nothing buffered, it then has nothing to do. */
class PcmEditOutput : public juce::FileOutputStream
{
public:
    PcmEditOutput (const juce::File& f, PCMEditJournal* j) : juce::FileOutputStream (f, 0), journal (j) {}

    bool write (const void* data, size_t count) override
    {
        if (journal != nullptr)
            journal->keep (getPosition(), (juce::int64) count);
        return juce::FileOutputStream::write (data, count);
    }

    bool writeRepeatedByte (juce::uint8 byte, size_t count) override
    {
        if (journal != nullptr)
            journal->keep (getPosition(), (juce::int64) count);
        return juce::FileOutputStream::writeRepeatedByte (byte, count);
    }

    void flush() override
    {
        if (! QLDeferredFileSync::isActiveOnThisThread())
            juce::FileOutputStream::flush();
    }

private:
    PCMEditJournal* journal;
};

std::unique_ptr<juce::FileOutputStream> pcmEditOpenOutput (const juce::File& file, PCMEditJournal* journal)
{
    if (! mayWriteFile (file))
        throw PcmEditFailure ("Unable to open updateStream");
    auto out = std::make_unique<PcmEditOutput> (file, journal);
    if (! out->openedOk())
        throw PcmEditFailure ("Unable to open updateStream");
    return out;
}

}

class PCMReader::EditScope
{
public:
    explicit EditScope (PCMReader& r) : reader (r)
    {
        if (reader.editDepth++ == 0)
        {
            reader.editFailed = false;
            reader.journal = std::make_shared<PCMEditJournal> (reader.file);
        }
    }

    ~EditScope()
    {
        if (--reader.editDepth != 0)
            return;
        auto done = std::move (reader.journal);
        if (! reader.editFailed)
        {
            done->commit();
            return;
        }
        const bool restored = done->rollBack();
        juce::Logger::writeToLog (restored ? "The edit of " + reader.file.getFullPathName() + " failed; the file is as it was"
                                           : "The edit of " + reader.file.getFullPathName() + " failed and the file could not be put back as it was");
        reader.WalkChunks (false);
    }

    bool failed() const noexcept  { return reader.editFailed; }

private:
    PCMReader& reader;
};

//==============================================================================
bool PCMReader::isEditableForm() const noexcept
{
    return formType == pcmEditCode ("WAVE") || formType == pcmEditCode ("AIFF") || formType == pcmEditCode ("AIFC");
}

bool PCMReader::bigEndianSizes() const noexcept
{
    return formType != pcmEditCode ("WAVE");
}

juce::String PCMReader::audioChunkKey() const
{
    return formType == pcmEditCode ("WAVE") ? "data" : "SSND";
}

bool PCMReader::isRepairable() const noexcept
{
    return walkFailed != 0 && walkRepairable && getChunkOffset (formType == pcmEditCode ("WAVE") ? "fmt " : "COMM") != 0
           && getChunkOffset (audioChunkKey()) != 0;
}

bool PCMReader::repairDamagedFile (bool dropOwnChunks)
{
    if (walkFailed == 0)
        return true;
    if (! isRepairable())
    {
        juce::Logger::writeToLog ("The chunk list of " + file.getFullPathName() + " cannot be walked; the file is left as it is");
        return false;
    }
    return rebuildFile (dropOwnChunks) && walkFailed == 0;
}

void PCMReader::writeFileSize (juce::OutputStream& out, juce::int64 newSize)
{
    if (rf64)
    {
        // RF64 keeps 0xFFFFFFFF at offset 4; the real size lives in ds64.
        const auto ds64 = getChunkOffset ("ds64");
        if (ds64 > 0)
        {
            if (! out.setPosition (ds64 + 8) || ! out.writeInt64 (newSize))
                throw PcmEditFailure ("WriteError");
        }
        return;
    }

    if (! out.setPosition (4))
        throw PcmEditFailure ("WriteError");
    pcmEditWriteSize (out, (juce::uint32) newSize, bigEndianSizes());
}

void PCMReader::truncateFile (juce::int64 length)
{
    if (journal != nullptr)
        journal->keep (length, std::max<juce::int64> (0, journal->originalLength - length));
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY);
    if (fd < 0 || ::ftruncate (fd, (off_t) length) != 0)
    {
        juce::Logger::writeToLog ("Error while truncating");
        noteEditFailure();
    }
    if (fd >= 0)
        ::close (fd);
}

//==============================================================================
bool PCMReader::writeStoredChunkAs (const juce::String& storedId, const juce::String& fileChunkId)
{
    const auto body = chunks.get (storedId);
    return body != nullptr && writeChunk (fileChunkId, *body);
}

bool PCMReader::writeStoredChunk (const juce::String& chunkId)
{
    return writeStoredChunkAs (chunkId, chunkId);
}

bool PCMReader::writeChunk (const juce::String& chunkId, const juce::MemoryBlock& body)
{
    if (body.getSize() == 0 || chunkId.isEmpty())
        return false;

    const EditScope edit (*this);
    try
    {
        if (! mayWriteFile (file))
            throw PcmEditFailure ("Unable to open updateStream");
        // A damaged chunk list is repaired before anything is added to it, or the file is left alone.
        if (! repairDamagedFile (false))
            throw PcmEditFailure ("damaged chunk list");

        // Copy first: the body may be the chunk store's own entry, which the edits below replace.
        const juce::MemoryBlock copy (body);
        juce::String listType;
        if (chunkId == "LIST" && copy.getSize() >= 4)
            listType = juce::String (juce::CharPointer_ASCII (static_cast<const char*> (copy.getData())), 4);
        const auto key = chunkId + listType;

        if (replaceChunk (key, copy))
            return true;

        if (! removeChunk (key))
            return false;

        const bool added = addChunk (chunkId, copy);
        if (added && chunkId == "bext" && ! rebuildFile (false))
            noteEditFailure();
        return added && ! edit.failed();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("PCMReader::writeChunk Exception:") + QLUTF8Text::toString (e.what()));
    }
    catch (...)
    {
    }
    noteEditFailure();
    return false;
}

//==============================================================================
bool PCMReader::replaceChunk (const juce::String& key, const juce::MemoryBlock& body)
{
    const EditScope edit (*this);
    try
    {
        if (body.getSize() == 0)
            return true;

        if (chunkTable.empty())
            WalkChunks (false);
        if (! isEditableForm())
            throw PcmEditFailure ("Wrong filetype");

        const auto offset = getChunkOffset (key);
        const auto size = getChunkSize (key);
        const auto bodySize = (juce::int64) body.getSize();

        if (key == "bext")
        {
            if (size < bodySize)
                return false;
            if (offset == 0)
                return false;

            auto out = pcmEditOpenOutput (file, journal.get());
            pcmEditSeek (*out, offset);
            pcmEditWriteId (*out, "bext");
            pcmEditWriteSize (*out, (juce::uint32) size, bigEndianSizes());
            if (! out->write (body.getData(), body.getSize()))
                throw PcmEditFailure ("WriteError");
            pcmEditWriteZeros (*out, size - bodySize);
            pcmEditFlush (*out);
            return true;
        }

        if (size != bodySize || offset == 0)
            return false;

        auto out = pcmEditOpenOutput (file, journal.get());
        pcmEditSeek (*out, offset + 4);
        pcmEditWriteSize (*out, (juce::uint32) size, bigEndianSizes());
        if (! out->write (body.getData(), body.getSize()))
            throw PcmEditFailure ("WriteError");
        pcmEditFlush (*out);
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("PCMReader::replaceChunk Exception:") + QLUTF8Text::toString (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PCMReader::replaceChunk GENERAL EXCEPTION!");
    }
    noteEditFailure();
    return false;
}

//==============================================================================
bool PCMReader::removeChunk (const juce::String& key)
{
    const EditScope edit (*this);
    try
    {
        if (chunkTable.empty())
            WalkChunks (false);
        if (! isEditableForm())
            throw PcmEditFailure ("Wrong filetype");

        const auto offset = getChunkOffset (key);
        const auto size = getChunkSize (key);
        if (offset == 0 || size == 0)
            return true;

        const auto audioOffset = getChunkOffset (audioChunkKey());
        if (audioOffset == 0)
            throw PcmEditFailure ("no sound data");

        auto out = pcmEditOpenOutput (file, journal.get());

        if (offset < audioOffset)
        {
            // Before the audio nothing moves: the chunk becomes a filler of its own size.
            pcmEditSeek (*out, offset);
            pcmEditWriteId (*out, "filr");
            pcmEditWriteSize (*out, (juce::uint32) size, bigEndianSizes());
            pcmEditWriteZeros (*out, size);
            pcmEditFlush (*out);
            forgetChunk (key);
            return true;
        }

        // Behind the audio the gap is closed: every later chunk moves down. All their bodies are
        // read before the first write, since a moved chunk may overwrite the next one's old place;
        // keys sharing an offset move together.
        struct Moving
        {
            juce::StringArray keys;
            juce::int64 size = 0;
            juce::MemoryBlock body;
        };
        std::map<juce::int64, Moving> later;
        for (auto& entry : chunkTable)
        {
            if (entry.second->offset > offset)
            {
                auto& moving = later[entry.second->offset];
                moving.keys.add (entry.first);
                moving.size = entry.second->size;
            }
        }

        if (inputStream == nullptr)
            throw PcmEditFailure ("no sound data");

        for (auto& entry : later)
        {
            entry.second.body.setSize ((size_t) entry.second.size);
            if (! inputStream->setPosition (entry.first + 8)
                 || inputStream->read (entry.second.body.getData(), (int) entry.second.size) != (int) entry.second.size)
                throw PcmEditFailure ("no sound data");
        }

        const auto length = file.getSize();
        auto writePos = offset;
        for (auto& entry : later)
        {
            for (auto& movedKey : entry.second.keys)
                chunkTable[movedKey]->offset = writePos;

            pcmEditSeek (*out, writePos);
            pcmEditWriteId (*out, entry.second.keys[0]);
            pcmEditWriteSize (*out, (juce::uint32) entry.second.size, bigEndianSizes());
            if (! out->write (entry.second.body.getData(), entry.second.body.getSize()))
                throw PcmEditFailure ("WriteError");
            writePos = out->getPosition();
            if ((writePos & 1) != 0)
            {
                pcmEditWriteZeros (*out, 1);
                ++writePos;
            }
        }

        if (writePos + 8 < length)
        {
            pcmEditSeek (*out, writePos);
            pcmEditWriteId (*out, "filr");
            pcmEditWriteSize (*out, (juce::uint32) (length - writePos - 8), bigEndianSizes());
            pcmEditWriteZeros (*out, length - writePos - 8);
        }
        pcmEditFlush (*out);

        forgetChunk (key);
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Exception:") + QLUTF8Text::toString (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PCMREADER::removeChunk EXCEPTION!");
    }
    noteEditFailure();
    return false;
}

//==============================================================================
bool PCMReader::addChunk (const juce::String& chunkId, const juce::MemoryBlock& body)
{
    const EditScope edit (*this);
    try
    {
        if (body.getSize() == 0)
            return true;
        if (! isEditableForm())
            throw PcmEditFailure ("Wrong filetype");

        auto out = pcmEditOpenOutput (file, journal.get());
        if ((out->getPosition() & 1) != 0)
            pcmEditWriteZeros (*out, 1);

        registerChunk (chunkId, &body, out->getPosition(), (juce::int64) body.getSize());

        pcmEditWriteId (*out, chunkId);
        pcmEditWriteSize (*out, (juce::uint32) body.getSize(), bigEndianSizes());
        if (! out->write (body.getData(), body.getSize()))
            throw PcmEditFailure ("WriteError");
        // The pad byte belongs to the chunk, last in the file or not.
        if ((body.getSize() & 1) != 0)
            pcmEditWriteZeros (*out, 1);
        pcmEditFlush (*out);

        writeFileSize (*out, out->getPosition() - 8);
        pcmEditFlush (*out);
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("PCMReader::addChunk Exception:") + QLUTF8Text::toString (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("EXCEPTION!");
    }
    noteEditFailure();
    return false;
}

//==============================================================================
void PCMReader::writeMetadata (bool, bool finish)
{
    EditScope edit (*this);
    auto refuse = [this] (const juce::String& why)
    {
        juce::Logger::writeToLog (why);
        juce::Logger::writeToLog ("Unable to write the record into " + file.getFullPathName());
        lastWriteFailed = true;
        noteEditFailure();
    };

    if (! mayWriteFile (file))
        return refuse ("Unable to open updateStream: " + file.getFullPathName());
    if (! repairDamagedFile (true))
        return refuse ("The damaged chunk list of " + file.getFullPathName() + " was not repaired");

    if (fileType == "WAVE")
    {
        writeStoredChunk ("_PMX");
        writeMarkers (false);
    }
    else if (fileType == "AIFF")
    {
        writeStoredChunk ("APPL");
    }

    const auto qled = chunks.get ("QLED");
    bool ok = qled != nullptr && writeChunk ("QLED", *qled);
    if (ok && finish)
        compactAfterAudio (false);

    // Read again as every reader of the program will read it, while the edit can still be taken
    // back: a file that does not give the record it was written with is no write, and goes back
    // byte for byte (the embedder would otherwise report it not written and leave it changed).
    if (ok && ! edit.failed() && ! writtenRecordReadsBack())
    {
        juce::Logger::writeToLog ("The record written into " + file.getFullPathName() + " does not read back from it");
        ok = false;
    }

    if (! ok || edit.failed())
    {
        // Without its record the edit is no write: what it changed goes back too.
        juce::Logger::writeToLog ("Unable to write the record into " + file.getFullPathName());
        lastWriteFailed = true;
        noteEditFailure();
    }
}

bool PCMReader::writtenRecordReadsBack()
{
    if (metadata == nullptr)
        return true;

    // A reader of the same kind, as the gateway makes one for the file (whatever its name).
    PCMReader again (file, fileType);
    if (again.getWalkFailed() != 0)
        return false;
    again.readNativeMetadata();
    again.parseChunks (255);
    const auto readBack = again.getMetadata();
    if (readBack == nullptr)
        return false;

    // The values a write is judged by, both the program's own plain texts: its version, which
    // every write sets, and the date an embed reads back. (A user's text may come back with its
    // line breaks made plain by the XML, which is no failure.)
    for (auto* key : { "QLVersion", "EmbedDate" })
        if (metadata->hasKey (key) && ! metadata->isNull (key) && readBack->getString (key) != metadata->getString (key))
            return false;
    return true;
}

bool PCMReader::writeMarkers (bool compact)
{
    if (metadata == nullptr || ! metadata->hasKey ("_MarkerList"))
        return true;

    const EditScope edit (*this);
    QLMetadataParser::writeMarkerChunks (chunks, metadata);

    if (! writeStoredChunk ("cue "))
        removeChunk ("cue ");

    auto result = writeStoredChunkAs ("LISTadtl", "LIST");
    if (! result)
        result = removeChunk ("LISTadtl");

    if (compact)
        compactAfterAudio (true);
    return result && ! edit.failed();
}

//==============================================================================
void PCMReader::compactAfterAudio (bool reloadFirst)
{
    const EditScope edit (*this);
    try
    {
        if (! isEditableForm())
            throw PcmEditFailure ("Wrong filetype");

        if (reloadFirst)
            WalkChunks (true);

        if (walkFailed != 0 || chunks.isEmpty() || chunkTable.empty())
            return;

        const auto audioOffset = getChunkOffset (audioChunkKey());
        const auto audioSize = getChunkSize (audioChunkKey());
        if (audioOffset == 0)
            throw PcmEditFailure ("no sound data");
        if (audioSize == 0)
            throw PcmEditFailure ("no sound size");

        auto pos = audioOffset + 8 + audioSize;
        pos += (pos & 1);

        // Every chunk behind the audio, in file order, its body read from the file before anything
        // moves: chunks the store does not hold (smpl, cart, ...) are kept too.
        struct Behind
        {
            juce::StringArray keys;
            juce::MemoryBlock body;
        };
        std::map<juce::int64, Behind> behind;
        for (auto& entry : chunkTable)
        {
            if (entry.second->offset <= audioOffset)
                continue;
            auto& chunk = behind[entry.second->offset];
            chunk.keys.add (entry.first);
            chunk.body.setSize ((size_t) entry.second->size);
        }

        if (inputStream == nullptr)
            throw PcmEditFailure ("no sound data");
        for (auto& entry : behind)
        {
            const auto size = (int) entry.second.body.getSize();
            if (! inputStream->setPosition (entry.first + 8) || inputStream->read (entry.second.body.getData(), size) != size)
                throw PcmEditFailure ("no sound data");
        }

        auto out = pcmEditOpenOutput (file, journal.get());
        for (auto& entry : behind)
        {
            const auto size = (juce::int64) entry.second.body.getSize();
            if (entry.first != pos)
            {
                pcmEditSeek (*out, pos);
                pcmEditWriteId (*out, entry.second.keys[0]);
                pcmEditWriteSize (*out, (juce::uint32) size, bigEndianSizes());
                if (! out->write (entry.second.body.getData(), (size_t) size))
                    throw PcmEditFailure ("WriteError");
                if ((out->getPosition() & 1) != 0)
                    pcmEditWriteZeros (*out, 1);
                pcmEditFlush (*out);
                for (auto& key : entry.second.keys)
                    chunkTable[key]->offset = pos;
            }
            pos += 8 + size;
            pos += (pos & 1);
        }

        writeFileSize (*out, pos - 8);
        pcmEditFlush (*out);
        out.reset();
        truncateFile (pos);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (QLUTF8Text::toString (e.what()));
        noteEditFailure();
    }
}

//==============================================================================
void PCMReader::nullMetadataChunks (const juce::String& fillText)
{
    const EditScope edit (*this);
    try
    {
        WalkChunks (false);
        if (! isEditableForm())
            throw PcmEditFailure ("Wrong filetype");
        if (! mayWriteFile (file))
            throw PcmEditFailure ("Unable to open updateStream");
        if (! repairDamagedFile (false))
            throw PcmEditFailure ("damaged chunk list");

        char buffer[256];
        std::memset (buffer, ' ', 255);
        buffer[255] = 0;
        std::memcpy (buffer, fillText.toRawUTF8(), std::min<size_t> (255, fillText.getNumBytesAsUTF8()));

        static const juce::StringArray untouched { "COMM", "fmt ", "ds64", "data", "SSND" };
        {
            auto out = pcmEditOpenOutput (file, journal.get());
            for (auto& entry : chunkTable)
            {
                if (untouched.contains (entry.first))
                    continue;

                if (entry.first == "bext")
                {
                    pcmEditSeek (*out, entry.second->offset + 8);
                    if (! out->write (buffer, 255))
                        throw PcmEditFailure ("WriteError");
                }
                else
                {
                    pcmEditSeek (*out, entry.second->offset);
                    pcmEditWriteId (*out, "filr");
                }
            }
            pcmEditFlush (*out);
        }

        compactAfterAudio (true);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Exception:") + QLUTF8Text::toString (e.what()));
        noteEditFailure();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PCMREADER::nullMetadataChunks EXCEPTION!");
        noteEditFailure();
    }
    if (edit.failed())
        lastWriteFailed = true;
}

//==============================================================================
bool PCMReader::rebuildFile (bool dropOwnChunks)
{
    WalkChunks (false);
    if (! isEditableForm())
        return false;
    if (! mayWriteFile (file))
    {
        juce::Logger::writeToLog ("Unable to open updateStream: " + file.getFullPathName());
        return false;
    }

    const auto temp = file.getSiblingFile ("tempFile" + juce::Uuid().toString());
    if (temp.exists())
        temp.deleteFile();

    if (inputStream == nullptr)
    {
        temp.deleteFile();
        return false;
    }

    try
    {
        const bool big = bigEndianSizes();
        juce::int64 newDs64DataSize = -1;
        juce::int64 rebuiltLength = 0;

        // What the RF64 file's ds64 says of its audio, to set it to what the copy holds.
        juce::uint64 claimedDataSize = 0;
        int blockAlign = 0;
        if (rf64)
        {
            juce::uint8 sizes[16] = {}, format[14] = {};
            if (getChunkSize ("ds64") >= 24 && inputStream->setPosition (getChunkOffset ("ds64") + 8)
                 && inputStream->read (sizes, 16) == 16)
                claimedDataSize = juce::ByteOrder::littleEndianInt64 (sizes + 8);
            if (getChunkSize ("fmt ") >= 14 && inputStream->setPosition (getChunkOffset ("fmt ") + 8)
                 && inputStream->read (format, 14) == 14)
                blockAlign = (int) juce::ByteOrder::littleEndianShort (format + 12);
        }
        {
            // Unbuffered: a write that does not go through whole fails where it happens.
            juce::FileOutputStream out (temp, 0);
            if (! out.openedOk())
                return false;

            auto& in = *inputStream;
            char header[12] = {};
            if (! in.setPosition (0) || in.read (header, 12) != 12)
                throw PcmEditFailure ("inputStream too small");
            if (! out.write (header, 12))
                throw PcmEditFailure ("unable to write buffer");

            juce::StringArray order;
            if (formType == pcmEditCode ("WAVE"))
                order = { "ds64", "fmt ", "bext", "film", "aton", "data", "umid", "iXML", "axml", "cue ", "plst",
                          "LISTadtl", "LISTINFO", "LIST", "zfil" };
            else
                order = { "COMM", "SSND", "umid", "DGDA" };
            if (! dropOwnChunks)
                order.addArray (juce::StringArray { "ID3 ", "ANNO", "ovwf", "QUIL", "QLXL", "QLED" });

            // Every other chunk of the file follows in file order, so that nothing the order list
            // does not know (smpl, cart, inst, MARK, ...) is lost by a rebuild.
            std::map<juce::int64, juce::String> others;
            for (auto& entry : chunkTable)
                if (! order.contains (entry.first) && entry.first != "filr" && ! (dropOwnChunks && pcmEditIsOwnChunk (entry.first)))
                    others.emplace (entry.second->offset, entry.first);
            for (auto& entry : others)
                order.add (entry.second);

            juce::HeapBlock<char> buffer ((size_t) pcmEditCopyPiece);
            const auto audioKey = audioChunkKey();

            for (auto& key : order)
            {
                const auto offset = getChunkOffset (key);
                const auto size = getChunkSize (key);
                if (key == audioKey && (offset == 0 || size == 0))
                    throw PcmEditFailure ("noAudio");
                if (offset == 0 || size == 0)
                    continue;

                const auto headerPos = out.getPosition();
                const bool rf64Data = rf64 && key == "data";
                pcmEditWriteId (out, key);
                pcmEditWriteSize (out, rf64Data ? 0xFFFFFFFFu : (juce::uint32) size, big);

                juce::int64 copied = 0;
                if (! in.setPosition (offset + 8))
                    throw PcmEditFailure ("inputStream too small");
                while (copied < size)
                {
                    const auto wanted = (int) std::min<juce::int64> (pcmEditCopyPiece, size - copied);
                    const auto got = in.read (buffer.get(), wanted);
                    if (got <= 0)
                        break;
                    if (! out.write (buffer.get(), (size_t) got))
                        throw PcmEditFailure ("WriteError");
                    copied += got;
                }

                if (rf64Data)
                    newDs64DataSize = copied;

                if (copied < size)
                {
                    if (auto* fileIn = dynamic_cast<QLFileReadStream*> (&in))
                        juce::Logger::writeToLog (fileIn->getStatus().getErrorMessage());

                    if (! rf64Data)
                    {
                        juce::Logger::writeToLog ("Shortening chunk size description:" + juce::String (copied));
                        const auto resume = out.getPosition();
                        pcmEditSeek (out, headerPos + 4);
                        pcmEditWriteSize (out, (juce::uint32) copied, big);
                        pcmEditSeek (out, resume);
                    }
                }

                if ((out.getPosition() & 1) != 0)
                    pcmEditWriteZeros (out, 1);
            }

            const auto length = out.getPosition();
            if (rf64)
            {
                // The 32-bit RIFF size is the placeholder; ds64 (the copy's first chunk) holds the
                // sizes, set to what the copy holds: a file cut short inside its audio gets the
                // audio it still has, so nothing behind it reads as sound.
                pcmEditSeek (out, 4);
                pcmEditWriteSize (out, 0xFFFFFFFFu, false);
                if (getChunkOffset ("ds64") > 0)
                {
                    if (! out.setPosition (12 + 8) || ! out.writeInt64 (length - 8))
                        throw PcmEditFailure ("WriteError");
                    if (newDs64DataSize >= 0 && (! out.setPosition (12 + 16) || ! out.writeInt64 (newDs64DataSize)))
                        throw PcmEditFailure ("WriteError");
                    if (newDs64DataSize >= 0 && (juce::uint64) newDs64DataSize != claimedDataSize && blockAlign > 0
                         && getChunkSize ("ds64") >= 24
                         && (! out.setPosition (12 + 24) || ! out.writeInt64 (newDs64DataSize / blockAlign)))
                        throw PcmEditFailure ("WriteError");
                }
            }
            else
            {
                pcmEditSeek (out, 4);
                pcmEditWriteSize (out, (juce::uint32) (length - 8), big);
            }
            out.flush();
            if (out.getStatus().failed())
                throw PcmEditFailure ("WriteError");
            rebuiltLength = length;
        }
        if (temp.getSize() != rebuiltLength)
            throw PcmEditFailure ("WriteError");
        if (const auto kept = copyFileAttributes (file, temp); kept.isNotEmpty())
            throw PcmEditFailure ("Unable to give the rebuilt copy the file's attributes: " + kept.toStdString());

        // Inside an edit that may yet fail, the file as it is now must stay to be put back.
        if (journal != nullptr && ! journal->keepWholeFile())
            throw PcmEditFailure ("Unable to keep the file to put it back: " + QLUTF8Text::toString (std::strerror (errno)).toStdString());

        inputStream.reset();

        // Another program may hold the file for a moment; keep trying for about 20 seconds.
        bool moved = false;
        juce::String moveError;
        for (int attempt = 0; attempt < renameAttempts && ! moved; ++attempt)
        {
            if (attempt > 1)
                juce::Thread::sleep (renamePauseMs);
            moved = moveFile (temp.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
            if (! moved)
                moveError = QLUTF8Text::toString (std::strerror (errno));
        }
        if (journal != nullptr)
            journal->fileReplaced (moved);

        if (! moved)
        {
            juce::Logger::writeToLog ("Unable to replace " + file.getFullPathName() + " with its rebuilt copy: " + moveError);
            temp.deleteFile();
            WalkChunks (false);
            return false;
        }

        WalkChunks (false);
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (temp.getFullPathName());
        juce::Logger::writeToLog (QLUTF8Text::toString (e.what()));
    }
    temp.deleteFile();
    WalkChunks (false);
    return false;
}
