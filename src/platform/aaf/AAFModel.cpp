/*
 * Implements the calls behind AAFSDK.h in memory: AAFLoad must succeed before a file can be
 * opened, and the file object leads to the header, the dictionary, mobs, slots and essence access.
 * These objects are thin reference-counted handles over FileData, MobData and EssenceData held by
 * shared_ptr, so a change through one handle shows through the others. A writer creates a mob,
 * adds it to the header, creates essence, sets its format, writes samples and calls Save; nothing
 * reaches the disk earlier. Opening for reading parses and checks the entire file first. A
 * countdown shared by the calls lets a test make a chosen one fail.
 */
#include "platform/aaf/AAFSDK.h"
#include "platform/files/FileReplacement.h"

#include "QLJuce.h"

#include <unicode/ustring.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

/*  The in-process model behind AAFSDK.h. A file is a header holding mobs (master and file mobs,
    each with a name, comments and slots) and essence data (PCM bytes with rate, depth and channel
    count). A master mob's CreateEssence adds a sound slot to it and a file mob with slot 1 that
    owns the essence. Save writes the model as "QLAAFMDL" + version 1 + the mobs and essences. */

bool operator== (const aafUID_t& a, const aafUID_t& b)
{
    return std::memcmp (&a, &b, sizeof (aafUID_t)) == 0;
}

const aafUID_t kAAFFileKind_Aaf4KBinary = { 0x92B02EFB, 0xAF40, 0x4896, { 0xA5, 0x8E, 0xD1, 0x57, 0x2F, 0x42, 0x2B, 0x58 } };
const aafUID_t AUID_AAFMasterMob = { 0x0D010101, 0x0101, 0x3600, { 0x06, 0x0E, 0x2B, 0x34, 0x02, 0x06, 0x01, 0x01 } };
const aafUID_t kAAFDataDef_Sound = { 0x01030202, 0x0200, 0x0000, { 0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01 } };
const aafUID_t kAAFCodecWAVE = { 0x90AC17C8, 0xE3E2, 0x4596, { 0x9E, 0x9E, 0xA6, 0xDD, 0x1C, 0x70, 0xC8, 0x92 } };
const aafUID_t ContainerAAF = { 0x4313B571, 0xD8BA, 0x11D2, { 0x80, 0x9B, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F } };
const aafUID_t kAAFAudioSampleBits = { 0x6AEFC50E, 0x9041, 0x11D2, { 0x80, 0x88, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F } };
const aafUID_t kAAFSampleRate = { 0x6AEFC50F, 0x9041, 0x11D2, { 0x80, 0x88, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F } };
const aafUID_t kAAFNumChannels = { 0x6AEFC511, 0x9041, 0x11D2, { 0x80, 0x88, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F } };
const aafUID_t kAAFMaxSampleBytes = { 0x33F26181, 0xD27F, 0x11D2, { 0x80, 0x99, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F } };
const aafUID_t IID_IAAFMasterMob = { 0xB1A21372, 0x1A7D, 0x11D2, { 0xBF, 0x78, 0x00, 0x10, 0x4B, 0xC9, 0x15, 0x6D } };
const aafUID_t IID_IAAFMob = { 0xB1A21374, 0x1A7D, 0x11D2, { 0xBF, 0x78, 0x00, 0x10, 0x4B, 0xC9, 0x15, 0x6D } };
const aafUID_t IID_IAAFSourceMob = { 0xB1A2137C, 0x1A7D, 0x11D2, { 0xBF, 0x78, 0x00, 0x10, 0x4B, 0xC9, 0x15, 0x6D } };
const aafUID_t IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

namespace
{
// While set, AAFLoad fails without using up a count of aafFailCountdown.
std::atomic<bool> aafLoadFails { false };
// The number of counted calls up to and including the one that fails; 0 or less means no failure
// is due.
std::atomic<int> aafFailCountdown { 0 };

/** Counts one call for the test switch; true when this call is to fail. */
bool aafFailsNow()
{
    // With the countdown at 3, two calls lower it to 2 and 1 and pass, and the third takes it to 0
    // and returns true. A failed exchange reloads `left`, so two threads can never use up the same
    // count.
    int left = aafFailCountdown.load();
    while (left > 0)
        if (aafFailCountdown.compare_exchange_weak (left, left - 1))
            return left == 1;
    return false;
}

// Stands first in a method so that a forced failure returns before an argument is read or the
// model changes. Calls that model methods make to one another count too; AddRef, Release and
// QueryInterface do not.
#define AAF_MODEL_CALL() if (aafFailsNow()) return AAFRESULT_TEST_FAILURE

// A null text becomes an empty one, so the setters that use this accept null as "no text".
std::u16string aafText (const aafCharacter* s)
{
    return s != nullptr ? std::u16string (s) : std::u16string();
}

juce::String aafJuce (const std::u16string& s)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (s.c_str())));
}

// Sizes here are bytes, not characters, and include the terminator: "Mix" needs (3 + 1) * 2 = 8
// bytes. A buffer of 7 gets AAFRESULT_SMALLBUF and is left untouched, never filled with a cut
// text.
AAFRESULT aafCopyText (const std::u16string& text, aafCharacter* out, aafUInt32 bufferBytes)
{
    if (out == nullptr)
        return AAFRESULT_NULL_PARAM;
    const auto needed = (text.size() + 1) * sizeof (aafCharacter);
    if (bufferBytes < needed)
        return AAFRESULT_SMALLBUF;
    std::memcpy (out, text.c_str(), needed);
    return AAFRESULT_SUCCESS;
}

// The sound itself, shared by the file's list and each open ModelEssence, so samples written
// through an accessor are in the file at once.
struct EssenceData
{
    // Set from the sample rate given to CreateEssence, not from the format.
    aafRational_t rate { 0, 1 };
    // Stays 0 until PutFileFormat supplies it; WriteSamples and ReadSamples derive their byte
    // sizes from it.
    int32_t bits = 0;
    int32_t channels = 1;
    // Counted separately from `bytes`: WriteSamples adds to it, and a file read back supplies its
    // own stored number.
    int64_t samples = 0;
    std::vector<uint8_t> bytes;
};

// One track of a mob. The master mob's slot and the file mob's slot made by the same CreateEssence
// carry the same essence index.
struct SlotData
{
    aafSlotID_t slotID = 0;
    uint32_t physicalNum = 0;
    std::u16string name;
    bool sound = true;
    int essence = -1;   // index into the file's essences, -1 for none
};

// A name and value pair of a mob. The value is kept as raw bytes because GetValue hands it out by
// byte count.
struct CommentData
{
    std::u16string name;
    std::vector<uint8_t> value;   // UTF-16 bytes with the terminator
};

// The data behind a mob. Its address is the mob's identity: several ModelMob handles may share one
// MobData, and AddMob compares these pointers.
struct MobData
{
    int32_t kind = kAAFMasterMob;
    std::u16string name;
    std::vector<CommentData> comments;
    std::vector<SlotData> slots;
};

// Everything one open file holds. Handles keep it alive through shared_ptr, so it outlasts the
// ModelFile while any of them is in use.
struct FileData
{
    std::u16string path;
    // Set only for a new file; without it CreateEssence, WriteSamples and Save answer
    // AAFRESULT_NOT_OPEN.
    bool writable = false;
    bool open = true;
    std::vector<std::shared_ptr<MobData>> mobs;
    // Only ever appended to, which keeps the indices stored in the slots valid.
    std::vector<std::shared_ptr<EssenceData>> essences;
};

/** The counting every model object shares; QueryInterface answers for the listed identifiers. */
template <class Interface>
struct Counted : Interface
{
    uint32_t AddRef() override   { return ++refs; }
    uint32_t Release() override
    {
        // The count is taken into a local because the object, and `refs` with it, is gone after
        // the delete.
        const auto left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    AAFRESULT QueryInterface (const aafUID_t& iid, void** out) override
    {
        if (out == nullptr)
            return AAFRESULT_NULL_PARAM;
        *out = nullptr;
        // Each object answers for IUnknown itself, even the master and source mob handles, which
        // pass other identifiers on to their ModelMob.
        if (iid == IID_IUnknown)
        {
            *out = static_cast<IUnknown*> (this);
            AddRef();
            return AAFRESULT_SUCCESS;
        }
        return queryOther (iid, out);
    }
    // The hook for further interfaces. An override that succeeds must give the caller a reference
    // of its own, by AddRef or with a new object.
    virtual AAFRESULT queryOther (const aafUID_t&, void**)  { return AAFRESULT_NO_INTERFACE; }

    // Starts at 1: the reference made by `new` belongs to whoever receives the object, so methods
    // that return a new object do not call AddRef.
    std::atomic<uint32_t> refs { 1 };
};

// A forward-only list of objects made when the enumerator was created; items added to the model
// later do not appear in it.
template <class T>
struct ModelEnum : Counted<IEnumAAF<T>>
{
    ~ModelEnum() override
    {
        // The enumerator owns the creation reference of each item, including those NextOne has not
        // handed out.
        for (auto* item : items)
            item->Release();
    }
    AAFRESULT NextOne (T** next) override
    {
        AAF_MODEL_CALL();
        if (next == nullptr)
            return AAFRESULT_NULL_PARAM;
        // The end is reported as a result code and leaves `next` unwritten, so a caller's loop has
        // to test the result, not the pointer.
        if (index >= items.size())
            return AAFRESULT_NO_MORE_OBJECTS;
        *next = items[index++];
        (*next)->AddRef();
        return AAFRESULT_SUCCESS;
    }
    std::vector<T*> items;
    size_t index = 0;
};

// The data kind of a slot reduced to one question, sound or not.
struct ModelDataDef : Counted<IAAFDataDef>
{
    explicit ModelDataDef (bool isSound) : sound (isSound) {}
    AAFRESULT IsSoundKind (aafBoolean_t* result) override
    {
        AAF_MODEL_CALL();
        *result = sound;
        return AAFRESULT_SUCCESS;
    }
    bool sound;
};

// Holds its own copy of the comment, so it stays readable, and unchanged, whatever happens to the
// mob afterwards.
struct ModelTaggedValue : Counted<IAAFTaggedValue>
{
    explicit ModelTaggedValue (CommentData c) : comment (std::move (c)) {}
    AAFRESULT GetNameBufLen (aafUInt32* bytes) override
    {
        AAF_MODEL_CALL();
        *bytes = (aafUInt32) ((comment.name.size() + 1) * sizeof (aafCharacter));
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT GetName (aafCharacter* name, aafUInt32 bufferBytes) override
    {
        AAF_MODEL_CALL();
        return aafCopyText (comment.name, name, bufferBytes);
    }
    AAFRESULT GetValueBufLen (aafUInt32* bytes) override
    {
        AAF_MODEL_CALL();
        *bytes = (aafUInt32) comment.value.size();
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT GetValue (aafUInt32 bufferBytes, aafUInt8* value, aafUInt32* bytesRead) override
    {
        AAF_MODEL_CALL();
        // A null buffer is accepted only for an empty value, where there is nothing to copy.
        if (bytesRead == nullptr || (value == nullptr && ! comment.value.empty()))
            return AAFRESULT_NULL_PARAM;
        if (bufferBytes < comment.value.size())
            return AAFRESULT_SMALLBUF;
        // An empty vector's data() may be null, which must not be passed to memcpy even for zero
        // bytes.
        if (! comment.value.empty())
            std::memcpy (value, comment.value.data(), comment.value.size());
        *bytesRead = (aafUInt32) comment.value.size();
        return AAFRESULT_SUCCESS;
    }
    CommentData comment;
};

// A live view of one slot, unlike the copied comments: SetName and SetPhysicalNum change the mob
// itself.
struct ModelSlot : Counted<IAAFMobSlot>
{
    ModelSlot (std::shared_ptr<MobData> m, size_t i) : mob (std::move (m)), index (i) {}
    // Looked up by index on each use, because CreateEssence may append a slot and move the
    // vector's storage, which would leave a kept pointer dangling. The index stays right because
    // slots are only appended.
    SlotData& slot() { return mob->slots[index]; }

    AAFRESULT SetName (const aafCharacter* name) override            { AAF_MODEL_CALL(); slot().name = aafText (name); return AAFRESULT_SUCCESS; }
    AAFRESULT GetNameBufLen (aafUInt32* bytes) override
    {
        // An unnamed slot reports 2 bytes, the terminator alone, whereas an unnamed mob reports
        // AAFRESULT_PROP_NOT_PRESENT.
        AAF_MODEL_CALL();
        *bytes = (aafUInt32) ((slot().name.size() + 1) * sizeof (aafCharacter));
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT GetName (aafCharacter* name, aafUInt32 bufferBytes) override { AAF_MODEL_CALL(); return aafCopyText (slot().name, name, bufferBytes); }
    AAFRESULT SetPhysicalNum (aafUInt32 number) override             { AAF_MODEL_CALL(); slot().physicalNum = number; return AAFRESULT_SUCCESS; }
    AAFRESULT GetPhysicalNum (aafUInt32* number) override            { AAF_MODEL_CALL(); *number = slot().physicalNum; return AAFRESULT_SUCCESS; }
    AAFRESULT GetSlotID (aafSlotID_t* slotID) override               { AAF_MODEL_CALL(); *slotID = slot().slotID; return AAFRESULT_SUCCESS; }
    AAFRESULT GetDataDef (IAAFDataDef** dataDef) override
    {
        AAF_MODEL_CALL();
        *dataDef = new ModelDataDef (slot().sound);
        return AAFRESULT_SUCCESS;
    }

    std::shared_ptr<MobData> mob;
    size_t index;
};

// A list of identifiers with optional bytes, used in two ways: filled with values for
// PutFileFormat, or with bare identifiers as the question to GetFileFormat.
struct ModelFormat : Counted<IAAFEssenceFormat>
{
    AAFRESULT AddFormatSpecifier (const aafUID_t& id, aafInt32 size, const aafUInt8* value) override
    {
        AAF_MODEL_CALL();
        std::vector<uint8_t> bytes;
        // A null value or a size of 0 stores the identifier with no bytes, which is how a request
        // names what it wants to know.
        if (value != nullptr && size > 0)
            bytes.assign (value, value + size);
        specifiers.emplace_back (id, std::move (bytes));
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT GetFormatSpecifier (const aafUID_t& id, aafInt32 bufferSize, aafUInt8* value, aafInt32* bytesRead) override
    {
        AAF_MODEL_CALL();
        // The first entry with the identifier decides, so adding the same identifier again does
        // not replace its value.
        for (auto& s : specifiers)
        {
            if (s.first != id)
                continue;
            // An entry without bytes means that the identifier was named but has no value; it is
            // reported like one that is absent.
            if (s.second.empty())
                return AAFRESULT_PROP_NOT_PRESENT;
            if ((size_t) bufferSize < s.second.size())
                return AAFRESULT_SMALLBUF;
            std::memcpy (value, s.second.data(), s.second.size());
            *bytesRead = (aafInt32) s.second.size();
            return AAFRESULT_SUCCESS;
        }
        return AAFRESULT_PROP_NOT_PRESENT;
    }
    std::vector<std::pair<aafUID_t, std::vector<uint8_t>>> specifiers;
};

// One accessor of an essence. The sound data is shared, but the read position and the completed
// mark belong to this accessor, so two accessors read independently.
struct ModelEssence : Counted<IAAFEssenceAccess>
{
    ModelEssence (std::shared_ptr<FileData> f, std::shared_ptr<EssenceData> e) : file (std::move (f)), essence (std::move (e)) {}

    AAFRESULT GetEmptyFileFormat (IAAFEssenceFormat** format) override
    {
        AAF_MODEL_CALL();
        *format = new ModelFormat();
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT PutFileFormat (IAAFEssenceFormat* format) override
    {
        AAF_MODEL_CALL();
        aafInt32 bits = 0, read = 0;
        // Only the sample depth is taken over. A format without it leaves the old depth in place
        // and the call still succeeds. GetFormatSpecifier is a counted call too, so this method
        // can use up two counts of the test countdown.
        if (format != nullptr && format->GetFormatSpecifier (kAAFAudioSampleBits, 4, reinterpret_cast<aafUInt8*> (&bits), &read) >= 0)
            essence->bits = bits;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT GetFileFormat (IAAFEssenceFormat* request, IAAFEssenceFormat** format) override
    {
        AAF_MODEL_CALL();
        if (request == nullptr || format == nullptr)
            return AAFRESULT_NULL_PARAM;
        // Answers each identifier of the request in its order. One the model has no value for,
        // such as kAAFMaxSampleBytes, is added empty, so reading it back gives
        // AAFRESULT_PROP_NOT_PRESENT.
        auto* answer = new ModelFormat();
        // The cast is unchecked: the request has to be a ModelFormat, as GetEmptyFileFormat
        // returns. Each AddFormatSpecifier below is counted as well, so a request for three
        // identifiers uses four counts.
        for (auto& s : static_cast<ModelFormat*> (request)->specifiers)
        {
            if (s.first == kAAFAudioSampleBits)
                answer->AddFormatSpecifier (s.first, 4, reinterpret_cast<const aafUInt8*> (&essence->bits));
            else if (s.first == kAAFSampleRate)
                answer->AddFormatSpecifier (s.first, 8, reinterpret_cast<const aafUInt8*> (&essence->rate));
            else if (s.first == kAAFNumChannels)
                answer->AddFormatSpecifier (s.first, 4, reinterpret_cast<const aafUInt8*> (&essence->channels));
            else
                answer->AddFormatSpecifier (s.first, 0, nullptr);
        }
        *format = answer;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT WriteSamples (aafUInt32 samples, aafUInt32 bufferBytes, const aafUInt8* buffer,
                            aafUInt32* samplesWritten, aafUInt32* bytesWritten) override
    {
        AAF_MODEL_CALL();
        // CompleteWrite ends writing through this accessor for good; there is no way back to an
        // open state.
        if (! file->writable || completed)
            return AAFRESULT_NOT_OPEN;
        // The size follows from the sample depth alone: 1000 samples of 24 bits take 1000 * 3 =
        // 3000 bytes. PutFileFormat has to come first, because at a depth of 0 the samples would
        // be counted but no bytes stored.
        const auto bytes = (size_t) samples * (size_t) (essence->bits / 8);
        // Checked before anything is appended, so a refused write leaves both the bytes and the
        // sample count as they were.
        if (bytes > bufferBytes || buffer == nullptr)
            return AAFRESULT_SMALLBUF;
        essence->bytes.insert (essence->bytes.end(), buffer, buffer + bytes);
        essence->samples += samples;
        *samplesWritten = samples;
        *bytesWritten = (aafUInt32) bytes;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT ReadSamples (aafUInt32 samples, aafUInt32 bufferBytes, aafUInt8* buffer,
                           aafUInt32* samplesRead, aafUInt32* bytesRead) override
    {
        AAF_MODEL_CALL();
        // At least 1, so that a depth below 8 bits, including the initial 0, does not lead to a
        // division by zero.
        const auto frameBytes = (size_t) juce::jmax (1, essence->bits / 8);
        const auto available = (essence->bytes.size() - readPosition) / frameBytes;
        // Whole samples only, limited by the request, the data left and the buffer. At 16 bits
        // with 10 bytes left, a request for 100 samples into 8 bytes gives min (100, 5, 4) = 4
        // samples, and the next call gets the fifth.
        const auto n = buffer != nullptr ? juce::jmin ((size_t) samples, available, (size_t) bufferBytes / frameBytes) : 0;
        if (n > 0)
            std::memcpy (buffer, essence->bytes.data() + readPosition, n * frameBytes);
        // Since n never exceeds `available`, the position cannot pass the end and the subtraction
        // above cannot wrap.
        readPosition += n * frameBytes;
        *samplesRead = (aafUInt32) n;
        *bytesRead = (aafUInt32) (n * frameBytes);
        // A short read still succeeds; only a read of no samples ends the loop, which also happens
        // with a null buffer or one smaller than a sample.
        return n > 0 ? AAFRESULT_SUCCESS : AAFRESULT_NO_MORE_OBJECTS;
    }
    AAFRESULT CompleteWrite() override
    {
        AAF_MODEL_CALL();
        completed = true;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT CountSamples (IAAFDataDef*, aafInt64* count) override
    {
        AAF_MODEL_CALL();
        *count = essence->samples;
        return AAFRESULT_SUCCESS;
    }

    std::shared_ptr<FileData> file;
    std::shared_ptr<EssenceData> essence;
    bool completed = false;
    size_t readPosition = 0;
};

// The basic handle of a mob. The master and source interfaces are separate objects that hold a
// reference to one of these.
struct ModelMob : Counted<IAAFMob>
{
    ModelMob (std::shared_ptr<FileData> f, std::shared_ptr<MobData> m) : file (std::move (f)), mob (std::move (m)) {}

    AAFRESULT SetName (const aafCharacter* name) override  { AAF_MODEL_CALL(); mob->name = aafText (name); return AAFRESULT_SUCCESS; }
    AAFRESULT GetNameBufLen (aafUInt32* bytes) override
    {
        AAF_MODEL_CALL();
        // A missing name is told apart from a present one here; GetName on the same mob would copy
        // just a terminator.
        if (mob->name.empty())
            return AAFRESULT_PROP_NOT_PRESENT;
        *bytes = (aafUInt32) ((mob->name.size() + 1) * sizeof (aafCharacter));
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT GetName (aafCharacter* name, aafUInt32 bufferBytes) override  { AAF_MODEL_CALL(); return aafCopyText (mob->name, name, bufferBytes); }
    AAFRESULT AppendComment (const aafCharacter* name, const aafCharacter* value) override
    {
        AAF_MODEL_CALL();
        CommentData c;
        c.name = aafText (name);
        const auto v = aafText (value);
        const auto* bytes = reinterpret_cast<const uint8_t*> (v.c_str());
        // The terminator is stored with the value, so "ab" becomes (2 + 1) * 2 = 6 bytes and a
        // reader of GetValue can treat the buffer as a finished string.
        c.value.assign (bytes, bytes + (v.size() + 1) * sizeof (char16_t));
        mob->comments.push_back (std::move (c));
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT CountComments (aafUInt32* count) override  { AAF_MODEL_CALL(); *count = (aafUInt32) mob->comments.size(); return AAFRESULT_SUCCESS; }
    AAFRESULT GetComments (IEnumAAFTaggedValues** comments) override
    {
        AAF_MODEL_CALL();
        auto* e = new ModelEnum<IAAFTaggedValue>();
        for (auto& c : mob->comments)
            e->items.push_back (new ModelTaggedValue (c));
        *comments = e;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT LookupSlot (aafSlotID_t slotID, IAAFMobSlot** slot) override
    {
        AAF_MODEL_CALL();
        // Slot IDs are the caller's own numbers and not positions, hence the search; the first
        // match wins.
        for (size_t i = 0; i < mob->slots.size(); ++i)
        {
            if (mob->slots[i].slotID == slotID)
            {
                *slot = new ModelSlot (mob, i);
                return AAFRESULT_SUCCESS;
            }
        }
        return AAFRESULT_SLOT_NOT_FOUND;
    }
    AAFRESULT GetSlots (IEnumAAFMobSlots** slots) override
    {
        AAF_MODEL_CALL();
        auto* e = new ModelEnum<IAAFMobSlot>();
        for (size_t i = 0; i < mob->slots.size(); ++i)
            e->items.push_back (new ModelSlot (mob, i));
        *slots = e;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT queryOther (const aafUID_t& iid, void** out) override;

    std::shared_ptr<FileData> file;
    std::shared_ptr<MobData> mob;
};

// The master view of a mob. It has its own reference count and keeps the ModelMob alive, so a
// caller may release the mob and go on using this.
struct ModelMasterMob : Counted<IAAFMasterMob>
{
    explicit ModelMasterMob (ModelMob* m) : mob (m)  { mob->AddRef(); }
    ~ModelMasterMob() override                       { mob->Release(); }

    AAFRESULT CreateEssence (aafSlotID_t slotID, IAAFDataDef*, const aafUID_t&, aafRational_t, aafRational_t sampleRate,
                             int32_t, void*, const aafUID_t&, IAAFEssenceAccess** access) override
    {
        AAF_MODEL_CALL();
        auto& file = mob->file;
        // A file opened for reading is refused here, before the model is touched.
        if (! file->writable)
            return AAFRESULT_NOT_OPEN;
        auto essence = std::make_shared<EssenceData>();
        essence->rate = sampleRate;
        // Appended before the index is taken: the first essence of a file gets index 0, the second
        // 1.
        file->essences.push_back (essence);
        const int index = (int) file->essences.size() - 1;

        // Both slots made here keep the default `sound = true`; the data definition, edit rate and
        // codec arguments are not used.
        SlotData master;
        master.slotID = slotID;
        master.essence = index;
        mob->mob->slots.push_back (master);

        // The file mob goes straight into the file's list, while the master mob gets there only
        // through AddMob. The two are linked by nothing but the shared essence index.
        auto fileMob = std::make_shared<MobData>();
        fileMob->kind = kAAFFileMob;
        SlotData source;
        source.slotID = 1;
        source.essence = index;
        fileMob->slots.push_back (source);
        file->mobs.push_back (fileMob);

        *access = new ModelEssence (file, essence);
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT OpenEssence (aafSlotID_t slotID, void*, int32_t, int32_t, IAAFEssenceAccess** access) override
    {
        AAF_MODEL_CALL();
        for (auto& slot : mob->mob->slots)
        {
            // A slot without essence (-1) is passed over, so asking for one gives the same answer
            // as an unknown ID.
            if (slot.slotID == slotID && slot.essence >= 0 && slot.essence < (int) mob->file->essences.size())
            {
                *access = new ModelEssence (mob->file, mob->file->essences[(size_t) slot.essence]);
                return AAFRESULT_SUCCESS;
            }
        }
        return AAFRESULT_SLOT_NOT_FOUND;
    }
    // Forwarding lets a caller get from the master view back to IAAFMob. Asking for IAAFMasterMob
    // again makes a further view, so interface pointers cannot serve to compare mobs.
    AAFRESULT queryOther (const aafUID_t& iid, void** out) override  { return mob->QueryInterface (iid, out); }

    ModelMob* mob;
};

// The same arrangement for a file mob. It adds no calls of its own; obtaining it is how a caller
// finds out that a mob is a file mob.
struct ModelSourceMob : Counted<IAAFSourceMob>
{
    explicit ModelSourceMob (ModelMob* m) : mob (m)  { mob->AddRef(); }
    ~ModelSourceMob() override                       { mob->Release(); }
    AAFRESULT queryOther (const aafUID_t& iid, void** out) override  { return mob->QueryInterface (iid, out); }
    ModelMob* mob;
};

// Defined after both views because it creates them. A view is returned with its own first
// reference and adds one to this mob.
AAFRESULT ModelMob::queryOther (const aafUID_t& iid, void** out)
{
    if (iid == IID_IAAFMob)
    {
        AddRef();
        *out = static_cast<IAAFMob*> (this);
        return AAFRESULT_SUCCESS;
    }
    // The kind decides: a master mob refuses IAAFSourceMob and a file mob refuses IAAFMasterMob,
    // both with AAFRESULT_NO_INTERFACE.
    if (iid == IID_IAAFMasterMob && mob->kind == kAAFMasterMob)
    {
        *out = static_cast<IAAFMasterMob*> (new ModelMasterMob (this));
        return AAFRESULT_SUCCESS;
    }
    if (iid == IID_IAAFSourceMob && mob->kind == kAAFFileMob)
    {
        *out = static_cast<IAAFSourceMob*> (new ModelSourceMob (this));
        return AAFRESULT_SUCCESS;
    }
    return AAFRESULT_NO_INTERFACE;
}

// Makes new master mobs. A mob made here has its data but is not part of the file until AddMob, so
// Save would leave it out.
struct ModelClassDef : Counted<IAAFClassDef>
{
    explicit ModelClassDef (std::shared_ptr<FileData> f) : file (std::move (f)) {}
    AAFRESULT CreateInstance (const aafUID_t& iid, IUnknown** object) override
    {
        AAF_MODEL_CALL();
        auto* mob = new ModelMob (file, std::make_shared<MobData>());
        void* asked = nullptr;
        const auto result = mob->QueryInterface (iid, &asked);
        // Drops the creation reference. After a successful query the returned interface keeps the
        // mob alive; after a failed one this deletes it.
        mob->Release();
        if (result < 0)
            return result;
        *object = static_cast<IUnknown*> (static_cast<IAAFMasterMob*> (asked));
        // A void pointer may only be cast back to the interface type that queryOther stored in it,
        // so IAAFMob needs a cast of its own.
        if (iid == IID_IAAFMob)
            *object = static_cast<IUnknown*> (static_cast<IAAFMob*> (asked));
        return AAFRESULT_SUCCESS;
    }
    std::shared_ptr<FileData> file;
};

struct ModelDictionary : Counted<IAAFDictionary>
{
    explicit ModelDictionary (std::shared_ptr<FileData> f) : file (std::move (f)) {}
    AAFRESULT LookupClassDef (const aafUID_t& id, IAAFClassDef** classDef) override
    {
        AAF_MODEL_CALL();
        // Master mobs are the only class made by request; file mobs come from CreateEssence.
        if (id != AUID_AAFMasterMob)
            return AAFRESULT_NO_MORE_OBJECTS;
        *classDef = new ModelClassDef (file);
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT LookupDataDef (const aafUID_t& id, IAAFDataDef** dataDef) override
    {
        // No identifier is refused: one other than kAAFDataDef_Sound gives a definition that is
        // not sound.
        AAF_MODEL_CALL();
        *dataDef = new ModelDataDef (id == kAAFDataDef_Sound);
        return AAFRESULT_SUCCESS;
    }
    std::shared_ptr<FileData> file;
};

// The list of mobs and essences of a file. GetHeader makes a new one for each call, all over the
// same FileData.
struct ModelHeader : Counted<IAAFHeader>
{
    explicit ModelHeader (std::shared_ptr<FileData> f) : file (std::move (f)) {}
    AAFRESULT GetDictionary (IAAFDictionary** dictionary) override
    {
        AAF_MODEL_CALL();
        *dictionary = new ModelDictionary (file);
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT AddMob (IAAFMob* mob) override
    {
        AAF_MODEL_CALL();
        if (mob == nullptr)
            return AAFRESULT_NULL_PARAM;
        // The cast is unchecked, so the mob has to be one of this model. Its data is shared, not
        // copied: slots created after AddMob still become part of the file.
        auto data = static_cast<ModelMob*> (mob)->mob;
        // Compared by data and not by handle, so adding a mob a second time, even through another
        // handle, succeeds without a duplicate.
        for (auto& m : file->mobs)
            if (m == data)
                return AAFRESULT_SUCCESS;
        // Master mobs go ahead of the file mobs their essence made.
        file->mobs.insert (file->mobs.begin(), data);
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT CountMobs (aafMobKind_t kind, aafUInt32* count) override
    {
        AAF_MODEL_CALL();
        aafUInt32 n = 0;
        for (auto& m : file->mobs)
            n += (kind == kAAFAllMob || m->kind == kind) ? 1 : 0;
        *count = n;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT GetMobs (const aafSearchCrit_t* criteria, IEnumAAFMobs** mobs) override
    {
        AAF_MODEL_CALL();
        // Null criteria, a search by something other than the kind, and kAAFAllMob all give the
        // complete list, in file order. The handles are new for each call.
        auto* e = new ModelEnum<IAAFMob>();
        for (auto& m : file->mobs)
            if (criteria == nullptr || criteria->searchTag != kAAFByMobKind || criteria->tags.mobKind == kAAFAllMob
                 || criteria->tags.mobKind == m->kind)
                e->items.push_back (new ModelMob (file, m));
        *mobs = e;
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT CountEssenceData (aafUInt32* count) override
    {
        AAF_MODEL_CALL();
        *count = (aafUInt32) file->essences.size();
        return AAFRESULT_SUCCESS;
    }
    std::shared_ptr<FileData> file;
};

const char aafMagic[8] = { 'Q', 'L', 'A', 'A', 'F', 'M', 'D', 'L' };
// aafReadModel accepts this number and no other, so a changed layout needs a new one.
constexpr int aafVersion = 1;

// writeString stores UTF-8 and a closing zero byte, the form AAFModelInput::readText expects; an
// empty text takes one byte.
void aafWriteText (juce::OutputStream& out, const std::u16string& s)  { out.writeString (aafJuce (s)); }

struct ModelFile : Counted<IAAFFile>
{
    explicit ModelFile (std::shared_ptr<FileData> f) : file (std::move (f)) {}
    AAFRESULT GetHeader (IAAFHeader** header) override
    {
        AAF_MODEL_CALL();
        if (! file->open)
            return AAFRESULT_NOT_OPEN;
        *header = new ModelHeader (file);
        return AAFRESULT_SUCCESS;
    }
    AAFRESULT Save() override
    {
        AAF_MODEL_CALL();
        if (! file->open || ! file->writable)
            return AAFRESULT_NOT_OPEN;
        // The whole file is put together in memory first, so the replacement below is a single
        // write whose result decides the outcome.
        juce::MemoryOutputStream out;
        out.write (aafMagic, 8);
        out.writeInt (aafVersion);
        // Each list is preceded by its count. The order and width of the fields are matched by
        // aafReadModel, and the smallest sizes by the aafMobBytes group of constants; a change
        // here has to be made in all of them.
        out.writeInt ((int) file->mobs.size());
        for (auto& m : file->mobs)
        {
            out.writeInt (m->kind);
            aafWriteText (out, m->name);
            out.writeInt ((int) m->comments.size());
            for (auto& c : m->comments)
            {
                aafWriteText (out, c.name);
                out.writeInt ((int) c.value.size());
                out.write (c.value.data(), c.value.size());
            }
            out.writeInt ((int) m->slots.size());
            for (auto& s : m->slots)
            {
                out.writeInt ((int) s.slotID);
                out.writeInt ((int) s.physicalNum);
                aafWriteText (out, s.name);
                out.writeBool (s.sound);
                out.writeInt (s.essence);
            }
        }
        out.writeInt ((int) file->essences.size());
        for (auto& e : file->essences)
        {
            out.writeInt (e->rate.numerator);
            out.writeInt (e->rate.denominator);
            out.writeInt (e->bits);
            out.writeInt (e->channels);
            out.writeInt64 (e->samples);
            out.writeInt64 ((juce::int64) e->bytes.size());
            out.write (e->bytes.data(), e->bytes.size());
        }
        // Through a copy that has no name until it replaces the file whole: a failed save (a full
        // disk) leaves what was there before, a killed one leaves nothing, and the rename replaces
        // a file and nothing else (never a folder of that name).
        const juce::File target (aafJuce (file->path));
        const auto saved = writeFileWhole (target, [&out] (juce::OutputStream& stream)
        {
            return stream.write (out.getData(), out.getDataSize());
        });
        // Whatever the reason a write failed, the caller sees AAFRESULT_NOT_OPEN.
        return saved.wasOk() ? AAFRESULT_SUCCESS : AAFRESULT_NOT_OPEN;
    }
    AAFRESULT Close() override
    {
        AAF_MODEL_CALL();
        // Writes nothing, so Save has to come first: after this both GetHeader and Save are
        // refused. Handles obtained earlier keep their data and go on working.
        file->open = false;
        return AAFRESULT_SUCCESS;
    }
    std::shared_ptr<FileData> file;
};

/** The fields of a model file in the order Save writes them. Every read checks what is left: a
    field past the end, a negative size, a count larger than the bytes left could hold or a text
    that is not UTF-8 fails the whole read (and each later read gives nothing). */
class AAFModelInput
{
public:
    // Keeps only the pointer, so the bytes must outlive the reader.
    AAFModelInput (const uint8_t* bytes, size_t size) : data (bytes), end (size) {}

    bool ok() const      { return good; }
    size_t left() const  { return end - position; }
    // Moving to the end makes left() 0, so later reads fail as well. A caller can therefore read a
    // run of fields and ask ok() once.
    void fail()          { good = false; position = end; }

    int32_t readInt32()
    {
        uint8_t b[4] = {};
        if (! take (b, 4))
            return 0;
        // Little-endian like writeInt, whatever the byte order of the machine.
        return (int32_t) juce::ByteOrder::littleEndianInt (b);
    }

    int64_t readInt64()
    {
        uint8_t b[8] = {};
        if (! take (b, 8))
            return 0;
        return (int64_t) juce::ByteOrder::littleEndianInt64 (b);
    }

    bool readBool()
    {
        uint8_t b = 0;
        take (&b, 1);
        return b != 0;
    }

    /** A count of items of at least minBytes each. */
    int32_t readCount (size_t minBytes)
    {
        const auto n = readInt32();
        // Dividing avoids an overflow that multiplying the count could cause. With 27 bytes left
        // and items of at least 13, 27 / 13 = 2, so a count of 3 fails before the caller loops
        // over it.
        if (n < 0 || (size_t) n > left() / minBytes)
        {
            fail();
            return 0;
        }
        return n;
    }

    /** A UTF-8 text ending in a zero byte, as UTF-16. */
    std::u16string readText()
    {
        const auto* start = data + position;
        // The search stops at the end of the data, so an unterminated text is found out and not
        // read past. The limit below keeps the length within the int32_t that ICU takes.
        const auto* zero = static_cast<const uint8_t*> (std::memchr (start, 0, left()));
        if (zero == nullptr || zero - start > INT32_MAX - 1)
        {
            fail();
            return {};
        }
        const auto length = (int32_t) (zero - start);
        position += (size_t) length + 1;
        if (length == 0)
            return {};
        // A character of 2 UTF-8 bytes gives one UTF-16 unit and one of 4 bytes gives two, so the
        // byte length is always enough room.
        std::u16string text ((size_t) length, u'\0');   // never more units than bytes
        int32_t units = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8 (reinterpret_cast<UChar*> (&text[0]), length, &units, reinterpret_cast<const char*> (start), length, &status);
        // When the units fill the buffer exactly, as with plain ASCII, ICU reports a missing
        // terminator only as a warning, which U_FAILURE lets through.
        if (U_FAILURE (status))
        {
            fail();
            return {};
        }
        text.resize ((size_t) units);
        return text;
    }

    void readBytes (std::vector<uint8_t>& out, int64_t size)
    {
        // Checked before the resize, so a wrong length in the file cannot ask for a huge
        // allocation.
        if (size < 0 || (uint64_t) size > left())
            return fail();
        out.resize ((size_t) size);
        take (out.data(), (size_t) size);
    }

private:
    // All or nothing: on failure `out` is not written, which is why the callers start from zeroed
    // bytes and return 0 or false.
    bool take (uint8_t* out, size_t n)
    {
        if (! good || n > left())
        {
            fail();
            return false;
        }
        if (n > 0)
            std::memcpy (out, data + position, n);
        position += n;
        return true;
    }

    const uint8_t* data;
    size_t end;
    size_t position = 0;
    bool good = true;
};

// The fewest bytes each item of a count takes in the file.
constexpr size_t aafMobBytes = 4 + 1 + 4 + 4, aafCommentBytes = 1 + 4, aafSlotBytes = 4 + 4 + 1 + 1 + 4, aafEssenceBytes = 4 * 4 + 8 + 8;

/** Reads a model file; anything but a whole, well-formed file of our form is NOT_AAF_FILE. */
AAFRESULT aafReadModel (const std::u16string& path, std::shared_ptr<FileData>& out)
{
    juce::MemoryBlock bytes;
    // 12 bytes are the 8 of the mark and 4 of the version. A file that is absent or unreadable
    // gets the same answer as one of another form.
    if (! juce::File (aafJuce (path)).loadFileAsData (bytes) || bytes.getSize() < 12
         || std::memcmp (bytes.getData(), aafMagic, 8) != 0)
        return AAFRESULT_NOT_AAF_FILE;

    AAFModelInput in (static_cast<const uint8_t*> (bytes.getData()) + 8, bytes.getSize() - 8);
    if (in.readInt32() != aafVersion)
        return AAFRESULT_NOT_AAF_FILE;

    // Built separately and given to `out` only at the end, so a failed read leaves the caller's
    // pointer alone. `writable` stays false, which makes the opened file read-only.
    auto data = std::make_shared<FileData>();
    data->path = path;
    // The smallest mob takes 4 + 1 + 4 + 4 = 13 bytes: kind, empty name and two counts of 0.
    const auto mobs = in.readCount (aafMobBytes);
    for (int i = 0; i < mobs && in.ok(); ++i)
    {
        auto m = std::make_shared<MobData>();
        m->kind = in.readInt32();
        m->name = in.readText();
        const auto comments = in.readCount (aafCommentBytes);
        for (int c = 0; c < comments && in.ok(); ++c)
        {
            CommentData comment;
            comment.name = in.readText();
            // The stored size is a signed 32-bit number; a negative one is widened as it is and
            // rejected by readBytes.
            in.readBytes (comment.value, in.readInt32());
            m->comments.push_back (std::move (comment));
        }
        const auto slots = in.readCount (aafSlotBytes);
        for (int s = 0; s < slots && in.ok(); ++s)
        {
            SlotData slot;
            slot.slotID = (aafSlotID_t) in.readInt32();
            slot.physicalNum = (uint32_t) in.readInt32();
            slot.name = in.readText();
            slot.sound = in.readBool();
            slot.essence = in.readInt32();
            m->slots.push_back (slot);
        }
        data->mobs.push_back (m);
    }
    const auto essences = in.readCount (aafEssenceBytes);
    for (int i = 0; i < essences && in.ok(); ++i)
    {
        auto e = std::make_shared<EssenceData>();
        e->rate.numerator = in.readInt32();
        e->rate.denominator = in.readInt32();
        e->bits = in.readInt32();
        e->channels = in.readInt32();
        e->samples = in.readInt64();
        in.readBytes (e->bytes, in.readInt64());
        // Sample counts are signed 64-bit in the file, and CountSamples passes the value on as
        // read.
        if (e->samples < 0)
            in.fail();
        data->essences.push_back (e);
    }
    // A slot names an essence of the file or none.
    for (auto& m : data->mobs)
        for (auto& s : m->slots)
            if (s.essence < -1 || s.essence >= (int) data->essences.size())
                in.fail();
    // The one check that settles the read: every failure above, in a field or in an essence index,
    // has left ok() false.
    if (! in.ok())
        return AAFRESULT_NOT_AAF_FILE;
    out = data;
    return AAFRESULT_SUCCESS;
}

// Has nothing to register; it exists so that a caller's start-up sequence, and its handling of
// failures, can run.
struct ModelPluginManager : Counted<IAAFPluginManager>
{
    AAFRESULT RegisterSharedPlugins() override  { AAF_MODEL_CALL(); return AAFRESULT_SUCCESS; }
};

std::atomic<bool> aafLoaded { false };
}

//==============================================================================
AAFRESULT AAFLoad (const char*)
{
    // Uses aafFailsNow directly and not the macro, because a failure also has to clear aafLoaded:
    // a failed load after a good one blocks the open functions again.
    if (aafLoadFails || aafFailsNow())
    {
        aafLoaded = false;
        return AAFRESULT_DLL_LOAD_FAILED;
    }
    aafLoaded = true;
    return AAFRESULT_SUCCESS;
}

AAFRESULT AAFFileOpenNewModifyEx (const aafCharacter* path, const aafUID_t*, aafUInt32, aafProductIdentification_t*, IAAFFile** file)
{
    AAF_MODEL_CALL();
    if (! aafLoaded)
        return AAFRESULT_DLL_LOAD_FAILED;
    if (path == nullptr || file == nullptr)
        return AAFRESULT_NULL_PARAM;
    // An existing folder of that name counts too. No file is created here, so the name is still
    // free on disk until Save.
    if (juce::File (aafJuce (path)).exists())
        return AAFRESULT_FILE_EXISTS;
    auto data = std::make_shared<FileData>();
    data->path = path;
    data->writable = true;
    *file = new ModelFile (data);
    return AAFRESULT_SUCCESS;
}

AAFRESULT AAFFileOpenExistingRead (const aafCharacter* path, aafUInt32, IAAFFile** file)
{
    AAF_MODEL_CALL();
    if (! aafLoaded)
        return AAFRESULT_DLL_LOAD_FAILED;
    if (path == nullptr || file == nullptr)
        return AAFRESULT_NULL_PARAM;
    std::shared_ptr<FileData> data;
    // The file is read completely into memory, so later calls on it do no disk access.
    const auto result = aafReadModel (path, data);
    if (result < 0)
        return result;
    *file = new ModelFile (data);
    return AAFRESULT_SUCCESS;
}

AAFRESULT AAFGetPluginManager (IAAFPluginManager** manager)
{
    AAF_MODEL_CALL();
    if (! aafLoaded)
        return AAFRESULT_DLL_LOAD_FAILED;
    *manager = new ModelPluginManager();
    return AAFRESULT_SUCCESS;
}

void aafTestSetLoadFails (bool fails)  { aafLoadFails = fails; }
// 1 makes the very next counted call fail, 2 the one after it; 0 cancels a failure that is still
// due.
void aafTestFailCall (int n)           { aafFailCountdown = n; }
