/*
 * Writes an AAF file holding one WAVE essence per audio channel under a single master mob, and
 * reads master mob comments back from existing files. The constructor opens the file, then the mob
 * is named and added to the header, channels are created, write() feeds them, and complete()
 * finishes, saves and closes. The first failure stays in error: later set-up calls then return it,
 * and complete() deletes the file. One process-wide lock covers opening, adding channels and
 * finishing.
 */
#include "metadata/aaf/QLAAF.h"
#include "metadata/aaf/QLAAFText.h"

#include "metadata/aaf/QLAAFInitialize.h"
#include "foundation/audio/QLSampleConversion.h"
#include "platform/aaf/AAFSDK.h"

#include <vector>

namespace
{
juce::CriticalSection& aafWritingLock()
{
    // A function-local static is created on first use, and every writer in the process shares it.
    static juce::CriticalSection lock;
    return lock;
}

// Takes the pointer by reference and nulls it, so releasing a pointer that was never filled, or
// was already released, does nothing.
template <class T>
void aafRelease (T*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

juce::Result aafFailure (int code)
{
    // The step through uint32 stops a negative code from being sign-extended to 64 bits:
    // -2146303999 reads "80120001", not "ffffffff80120001".
    return juce::Result::fail ("AAF error " + juce::String::toHexString ((juce::int64) (juce::uint32) code).toLowerCase());
}

/** Runs one SDK call: a failure is logged with its line and becomes the error. */
#define QL_AAF_CHECK(call)                                             \
    do {                                                               \
        const AAFRESULT aafResultOfCall = (call);                      \
        if (AAFRESULT_FAILED (aafResultOfCall))                        \
        {                                                              \
            QLAAFInitialize::logFailure (aafResultOfCall, __LINE__, __FILE__); \
            return aafResultOfCall;                                    \
        }                                                              \
    } while (false)
}

// The SDK objects of one file. Each non-null pointer holds a reference that finish() gives back;
// there is no destructor to do it, so the owner must see that finish() runs.
struct QLAAF::State
{
    IAAFFile* file = nullptr;
    IAAFHeader* header = nullptr;
    IAAFDictionary* dictionary = nullptr;
    IAAFClassDef* masterMobClass = nullptr;
    IAAFDataDef* soundDataDef = nullptr;
    // mob and masterMob are two interfaces of the same object, each with a reference of its own.
    IAAFMob* mob = nullptr;
    IAAFMasterMob* masterMob = nullptr;
    // Kept in the order the channels were added: entry 0 receives buffer channel 0, whatever its
    // slot ID.
    std::vector<IAAFEssenceAccess*> channels;
    int32_t bitsPerSample = 16;

    // Stops at the first failing call and keeps what it has obtained so far; finish() copes with
    // such a half-filled state because it tests each pointer.
    AAFRESULT open (const juce::String& path)
    {
        const auto wide = toAAFText (path);
        static const aafCharacter company[] = u"Quillon Inc";
        static const aafCharacter product[] = u"Quillon";
        aafProductVersion_t version { 1, 0, 0, 0, 0 };
        aafProductIdentification_t identification { company, product, nullptr, aafUID_t {}, nullptr, &version };

        QL_AAF_CHECK (AAFFileOpenNewModifyEx (wide.c_str(), &kAAFFileKind_Aaf4KBinary, 0, &identification, &file));
        QL_AAF_CHECK (file->GetHeader (&header));
        QL_AAF_CHECK (header->GetDictionary (&dictionary));
        QL_AAF_CHECK (dictionary->LookupClassDef (AUID_AAFMasterMob, &masterMobClass));
        QL_AAF_CHECK (dictionary->LookupDataDef (kAAFDataDef_Sound, &soundDataDef));
        IUnknown* instance = nullptr;
        // The instance is requested by the master mob's interface ID, so the static cast below
        // only restores the type of the pointer.
        QL_AAF_CHECK (masterMobClass->CreateInstance (IID_IAAFMasterMob, &instance));
        masterMob = static_cast<IAAFMasterMob*> (instance);
        void* asMob = nullptr;
        QL_AAF_CHECK (masterMob->QueryInterface (IID_IAAFMob, &asMob));
        mob = static_cast<IAAFMob*> (asMob);
        return AAFRESULT_SUCCESS;
    }

    AAFRESULT nameAndComments (const juce::String& name, const juce::StringPairArray& comments)
    {
        if (mob == nullptr)
        {
            juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAAF:" + juce::String (__LINE__));
            return AAFRESULT_NULL_PARAM;
        }
        QL_AAF_CHECK (mob->SetName (toAAFText (name).c_str()));
        // A failing comment returns from the whole method, so the mob is then not added to the
        // header.
        for (auto& key : comments.getAllKeys())
            QL_AAF_CHECK (mob->AppendComment (toAAFText (key).c_str(), toAAFText (comments[key]).c_str()));
        QL_AAF_CHECK (header->AddMob (mob));
        return AAFRESULT_SUCCESS;
    }

    AAFRESULT addChannel (int slotID, int sampleRate, int bits)
    {
        bitsPerSample = bits;
        if (masterMob == nullptr || slotID == 0)
        {
            juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAAF:" + juce::String (__LINE__));
            return AAFRESULT_NULL_PARAM;
        }
        IAAFEssenceAccess* access = nullptr;
        // The rate is a fraction, 48000/1 for instance, and serves as both edit rate and sample
        // rate, so one edit unit is one sample.
        const aafRational_t rate { sampleRate, 1 };
        QL_AAF_CHECK (masterMob->CreateEssence ((aafSlotID_t) slotID, soundDataDef, kAAFCodecWAVE, rate, rate, 1, nullptr,
                                                ContainerAAF, &access));
        // Stored before the format is set, so that finish() completes and releases this access
        // even when a later step here fails.
        channels.push_back (access);

        IAAFEssenceFormat* format = nullptr;
        QL_AAF_CHECK (access->GetEmptyFileFormat (&format));
        // The specifier is handed over as four raw bytes, so the depth is held in an integer of
        // exactly that size.
        const int32_t depth = bits;
        auto result = format->AddFormatSpecifier (kAAFAudioSampleBits, 4, reinterpret_cast<const aafUInt8*> (&depth));
        if (AAFRESULT_SUCCEEDED (result))
            result = access->PutFileFormat (format);
        // Released before the check, because the macro returns at once on failure and the
        // reference would be lost. The slot and its mob below follow the same pattern.
        format->Release();
        QL_AAF_CHECK (result);

        void* asMob = nullptr;
        QL_AAF_CHECK (masterMob->QueryInterface (IID_IAAFMob, &asMob));
        auto* slotMob = static_cast<IAAFMob*> (asMob);
        IAAFMobSlot* slot = nullptr;
        result = slotMob->LookupSlot ((aafSlotID_t) slotID, &slot);
        // The physical track number equals the slot ID, so slot 2 becomes track 2.
        if (AAFRESULT_SUCCEEDED (result))
            result = slot->SetPhysicalNum ((aafUInt32) slotID);
        if (AAFRESULT_SUCCEEDED (result))
            result = slot->SetName (u"Audio Slot");
        aafRelease (slot);
        slotMob->Release();
        QL_AAF_CHECK (result);
        return AAFRESULT_SUCCESS;
    }

    /** Completes the essence, numbers the file mobs and saves; a failing step is logged and the
        rest still runs, so the file is saved and closed whenever it can be. Returns the first
        failure, or success. */
    AAFRESULT finish()
    {
        AAFRESULT first = AAFRESULT_SUCCESS;
        // Used in place of the checking macro, which would return early. The line is a parameter
        // because __LINE__ written inside the lambda would give the lambda's own line for every
        // step.
        auto note = [&first] (AAFRESULT r, int line)
        {
            if (AAFRESULT_FAILED (r))
            {
                QLAAFInitialize::logFailure (r, line, __FILE__);
                if (AAFRESULT_SUCCEEDED (first))
                    first = r;
            }
        };

        for (auto it = channels.rbegin(); it != channels.rend(); ++it)
        {
            note ((*it)->CompleteWrite(), __LINE__);
            (*it)->Release();
        }
        channels.clear();

        if (header != nullptr)
        {
            aafSearchCrit_t criteria {};
            criteria.searchTag = kAAFByMobKind;
            criteria.tags.mobKind = kAAFFileMob;
            IEnumAAFMobs* fileMobs = nullptr;
            note (header->GetMobs (&criteria, &fileMobs), __LINE__);
            IAAFMob* fileMob = nullptr;
            aafUInt32 number = 0;
            while (fileMobs != nullptr && AAFRESULT_SUCCEEDED (fileMobs->NextOne (&fileMob)))
            {
                // Numbers follow the enumeration, starting at 1, and are counted before the
                // interface test.
                ++number;
                void* source = nullptr;
                if (AAFRESULT_SUCCEEDED (fileMob->QueryInterface (IID_IAAFSourceMob, &source)))
                {
                    IAAFMobSlot* slot = nullptr;
                    auto s = fileMob->LookupSlot (1, &slot);
                    if (AAFRESULT_SUCCEEDED (s))
                        s = slot->SetPhysicalNum (number);
                    note (s, __LINE__);
                    aafRelease (slot);
                    static_cast<IAAFSourceMob*> (source)->Release();
                }
                aafRelease (fileMob);
            }
            aafRelease (fileMobs);
        }

        // The objects taken from the file are released before it is saved and closed; the file's
        // own reference goes last because both calls still need it.
        aafRelease (mob);
        aafRelease (masterMob);
        aafRelease (soundDataDef);
        aafRelease (masterMobClass);
        aafRelease (dictionary);
        aafRelease (header);
        if (file != nullptr)
        {
            note (file->Save(), __LINE__);
            note (file->Close(), __LINE__);
        }
        aafRelease (file);
        return first;
    }
};

// A constructor cannot return a result, so a failure is kept in error and reported by the next
// set-up call or by complete().
QLAAF::QLAAF (const juce::String& path) : state (std::make_unique<State>()), target (path)
{
    if (QLAAFInitialize::getInstance (&error) == nullptr)
        return;

    const juce::ScopedLock sl (aafWritingLock());
    if (target.exists())
        juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAAF:" + juce::String (__LINE__));
    error = state->open (path);   // refuses a path that holds a file: that file stays as it is
    // With the target emptied, complete() has no path to delete, and the file that was already
    // there survives.
    if (error == AAFRESULT_FILE_EXISTS)
        target = juce::File();
}

QLAAF::~QLAAF()
{
    // Finishes the file if the caller has not. The result is lost here, so whoever needs to know
    // whether the file was saved must call complete() first.
    complete();
}

juce::Result QLAAF::complete()
{
    // The work is done once; later calls, the destructor's among them, get the stored result.
    if (completed)
        return completion;
    completed = true;

    AAFRESULT saved = AAFRESULT_SUCCESS;
    {
        const juce::ScopedLock sl (aafWritingLock());
        saved = state->finish();
    }
    // An earlier error is kept over one from finishing, which may merely be its consequence.
    if (error == 0 && AAFRESULT_FAILED (saved))
        error = saved;

    // Reached after finish() has closed the file, so the deletion does not hit a file still open
    // here.
    if (error != 0)
    {
        // Whatever a failed writer left at its path is not the file it was asked for.
        if (target != juce::File() && target.existsAsFile())
            target.deleteFile();
        completion = aafFailure (error);
    }
    return completion;
}

juce::Result QLAAF::setMobNameAndComments (const juce::String& name, const juce::StringPairArray& comments)
{
    if (error != 0)
        return aafFailure (error);
    const auto r = state->nameAndComments (name, comments);
    if (AAFRESULT_FAILED (r))
        error = r;
    return r < 0 ? aafFailure (r) : juce::Result::ok();
}

juce::Result QLAAF::addAudioChannel (int slotID, int sampleRate, int bitsPerSample)
{
    if (error != 0)
        return aafFailure (error);
    const juce::ScopedLock sl (aafWritingLock());
    const auto r = state->addChannel (slotID, sampleRate, bitsPerSample);
    if (AAFRESULT_FAILED (r))
        error = r;
    return r < 0 ? aafFailure (r) : juce::Result::ok();
}

int QLAAF::write (const juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    // Zero means everything from startSample on: 512 samples with a start of 100 give 412. A
    // larger request is cut to the same limit, and a start at or past the end returns 0.
    if (numSamples == 0)
        numSamples = buffer.getNumSamples() - startSample;
    numSamples = juce::jmin (numSamples, buffer.getNumSamples() - startSample);
    if (numSamples <= 0)
        return 0;

    const int bytesPerSample = state->bitsPerSample == 24 ? 3 : 2;
    std::vector<int> converted ((size_t) numSamples);

    for (size_t ch = 0; ch < state->channels.size(); ++ch)
    {
        if ((int) ch >= buffer.getNumChannels())
            break;
        std::vector<aafUInt8> block ((size_t) bytesPerSample * (size_t) buffer.getNumSamples());
        // The program's one float-to-integer rule, as every other writer of it converts.
        QLSampleConversion::floatsToIntegers (buffer.getReadPointer ((int) ch, startSample), converted.data(), numSamples, 8 * bytesPerSample);
        for (int i = 0; i < numSamples; ++i)
        {
            // The sample is taken from the top bits of the 32-bit integer. At 16 bits the shift is
            // 16, so 0x12340000 becomes 0x1234 and is stored low byte first, as 34 then 12.
            const auto value = converted[(size_t) i] >> (32 - 8 * bytesPerSample);
            for (int b = 0; b < bytesPerSample; ++b)
                block[(size_t) (i * bytesPerSample + b)] = (aafUInt8) ((juce::uint32) value >> (8 * b));
        }
        aafUInt32 written = 0, bytes = 0;
        const auto r = state->channels[ch]->WriteSamples ((aafUInt32) numSamples, (aafUInt32) block.size(), block.data(), &written, &bytes);
        if (AAFRESULT_FAILED (r))
        {
            // Channels before this one have already taken their samples, so the lengths no longer
            // agree; the stored error makes complete() discard the file.
            QLAAFInitialize::logFailure (r, __LINE__, __FILE__);
            if (error == 0)
                error = r;   // the file would lack these samples: completing it fails
            juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAAF:" + juce::String (__LINE__));
            return 0;
        }
    }
    return numSamples;
}

// Merges the comments of the file's master mobs into one array whose keys ignore case; when a key
// occurs twice, the later value stays. The result pointer may be null, in which case failures are
// just logged.
juce::StringPairArray QLAAF::readMobComments (const juce::String& path, juce::Result* result)
{
    juce::StringPairArray comments (true);
    auto fail = [&] (AAFRESULT r, int line)
    {
        QLAAFInitialize::logFailure (r, line, __FILE__);
        if (result != nullptr)
            *result = aafFailure (r);
    };
    if (result != nullptr)
        *result = juce::Result::ok();

    int initError = 0;
    if (QLAAFInitialize::getInstance (&initError) == nullptr)
    {
        if (result != nullptr)
            *result = aafFailure (initError);
        return comments;
    }

    IAAFFile* file = nullptr;
    auto r = AAFFileOpenExistingRead (toAAFText (path).c_str(), 0, &file);
    if (AAFRESULT_FAILED (r))
    {
        fail (r, __LINE__);
        return comments;
    }

    IAAFHeader* header = nullptr;
    IEnumAAFMobs* mobs = nullptr;
    aafUInt32 count = 0;
    aafSearchCrit_t criteria {};
    criteria.searchTag = kAAFByMobKind;
    criteria.tags.mobKind = kAAFMasterMob;
    // The chain stops at the first failing call, with its code in r. There is no return here: mobs
    // is still null if an earlier call failed, the loop is skipped, and the releases at the end
    // still run.
    if (AAFRESULT_FAILED (r = file->GetHeader (&header)) || AAFRESULT_FAILED (r = header->CountMobs (kAAFMasterMob, &count))
         || AAFRESULT_FAILED (r = header->GetMobs (&criteria, &mobs)))
        fail (r, __LINE__);

    IAAFMob* mob = nullptr;
    while (mobs != nullptr && AAFRESULT_SUCCEEDED (mobs->NextOne (&mob)))
    {
        aafUInt32 n = 0;
        IEnumAAFTaggedValues* values = nullptr;
        // A mob without comments is passed over before a list is requested, which leaves values
        // null for the release below.
        if (AAFRESULT_SUCCEEDED (mob->CountComments (&n)) && n > 0 && AAFRESULT_SUCCEEDED (mob->GetComments (&values)))
        {
            IAAFTaggedValue* value = nullptr;
            while (AAFRESULT_SUCCEEDED (values->NextOne (&value)))
            {
                aafUInt32 nameBytes = 0, valueBytes = 0, read = 0;
                if (AAFRESULT_SUCCEEDED (value->GetNameBufLen (&nameBytes)) && AAFRESULT_SUCCEEDED (value->GetValueBufLen (&valueBytes)))
                {
                    // Lengths are in bytes and a UTF-16 unit takes two. The extra zero unit
                    // guarantees a terminator: a 10-byte name gets 6 units.
                    std::vector<aafCharacter> name (nameBytes / 2 + 1, 0);
                    std::vector<aafUInt8> bytes (valueBytes + 2, 0);
                    if (AAFRESULT_SUCCEEDED (value->GetName (name.data(), nameBytes))
                         && AAFRESULT_SUCCEEDED (value->GetValue (valueBytes, bytes.data(), &read)))
                    {
                        const juce::String key (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name.data())));
                        // At most read / 2 characters are taken, fewer if a terminator comes
                        // first: 12 bytes give up to 6.
                        const juce::String text (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (bytes.data())),
                                                 (size_t) (read / 2));
                        comments.set (key, text);
                    }
                }
                // Released on each pass, because the next NextOne() call overwrites the pointer.
                aafRelease (value);
            }
        }
        aafRelease (values);
        aafRelease (mob);
    }
    aafRelease (mobs);
    aafRelease (header);
    file->Close();
    file->Release();
    return comments;
}
