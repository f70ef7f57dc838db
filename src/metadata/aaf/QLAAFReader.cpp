#include "metadata/aaf/QLAAFReader.h"
#include "metadata/aaf/QLAAFText.h"

#include "foundation/values/QLCFDictionary.h"
#include "metadata/aaf/QLAAFInitialize.h"
#include "platform/aaf/AAFSDK.h"

#include <boost/make_shared.hpp>

#include <vector>

namespace
{
juce::CriticalSection& aafReadingLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::String aafReaderString (const void* units, size_t maxChars)
{
    return juce::String (juce::CharPointer_UTF16 (static_cast<const juce::CharPointer_UTF16::CharType*> (units)), maxChars);
}

template <class T>
void aafReaderRelease (T*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

void aafReaderAssertion (int line)
{
    juce::Logger::writeToLog ("JUCE Assertion failure in core/QLAAFReader:" + juce::String (line));
}
}

struct QLAAFReader::State
{
    boost::shared_ptr<QLCFDictionary> record = boost::make_shared<QLCFDictionary>();
    std::vector<IAAFEssenceAccess*> essenceAccesses;
    IAAFFile* file = nullptr;
    IAAFHeader* header = nullptr;
    IAAFDictionary* dictionary = nullptr;
    IAAFMasterMob* masterMob = nullptr;

    ~State()
    {
        for (auto* access : essenceAccesses)
            access->Release();
        aafReaderRelease (header);
        aafReaderRelease (dictionary);
        aafReaderRelease (masterMob);
        if (file != nullptr)
            file->Close();
        aafReaderRelease (file);
    }

    void readComments (IAAFMob* mob)
    {
        aafUInt32 count = 0;
        IEnumAAFTaggedValues* values = nullptr;
        if (AAFRESULT_FAILED (mob->CountComments (&count)) || count == 0 || AAFRESULT_FAILED (mob->GetComments (&values)))
            return;
        IAAFTaggedValue* value = nullptr;
        while (AAFRESULT_SUCCEEDED (values->NextOne (&value)))
        {
            aafUInt32 nameBytes = 0, valueBytes = 0, read = 0;
            if (AAFRESULT_SUCCEEDED (value->GetNameBufLen (&nameBytes)) && AAFRESULT_SUCCEEDED (value->GetValueBufLen (&valueBytes)))
            {
                std::vector<aafCharacter> name (nameBytes / 2 + 1, 0);
                std::vector<aafUInt8> bytes (valueBytes + 2, 0);
                if (AAFRESULT_SUCCEEDED (value->GetName (name.data(), nameBytes))
                     && AAFRESULT_SUCCEEDED (value->GetValue (valueBytes, bytes.data(), &read)))
                {
                    auto key = aafReaderString (name.data(), name.size()).replaceCharacter (' ', '_');
                    if (key == "Filepath")
                        key = "EditFilePath";
                    record->setString (aafReaderString (bytes.data(), read / 2), key);
                }
                else
                {
                    aafReaderAssertion (__LINE__);
                }
            }
            aafReaderRelease (value);
        }
        aafReaderRelease (values);
    }

    void readSoundSlots (IAAFMob* mob)
    {
        IEnumAAFMobSlots* slots = nullptr;
        if (AAFRESULT_FAILED (mob->GetSlots (&slots)))
            return aafReaderAssertion (__LINE__);

        IAAFMobSlot* slot = nullptr;
        while (AAFRESULT_SUCCEEDED (slots->NextOne (&slot)))
        {
            IAAFDataDef* dataDef = nullptr;
            aafBoolean_t sound = false;
            aafSlotID_t slotID = 0;
            if (AAFRESULT_SUCCEEDED (slot->GetDataDef (&dataDef)) && AAFRESULT_SUCCEEDED (dataDef->IsSoundKind (&sound)) && sound
                 && AAFRESULT_SUCCEEDED (slot->GetSlotID (&slotID)))
                readEssence (slotID, dataDef);
            aafReaderRelease (dataDef);
            aafReaderRelease (slot);
        }
        aafReaderRelease (slots);
    }

    void readEssence (aafSlotID_t slotID, IAAFDataDef* dataDef)
    {
        IAAFEssenceAccess* access = nullptr;
        {
            const juce::ScopedLock sl (aafReadingLock());
            if (AAFRESULT_FAILED (masterMob->OpenEssence (slotID, nullptr, 0, 1, &access)) || access == nullptr)
                return;
        }

        aafInt64 samples = 0;
        if (AAFRESULT_FAILED (access->CountSamples (dataDef, &samples)))
            aafReaderAssertion (__LINE__);

        IAAFEssenceFormat* request = nullptr;
        IAAFEssenceFormat* format = nullptr;
        if (AAFRESULT_SUCCEEDED (access->GetEmptyFileFormat (&request)))
        {
            for (auto* id : { &kAAFAudioSampleBits, &kAAFSampleRate, &kAAFNumChannels, &kAAFMaxSampleBytes })
                request->AddFormatSpecifier (*id, 0, nullptr);
            if (AAFRESULT_FAILED (access->GetFileFormat (request, &format)))
                format = nullptr;
            aafReaderRelease (request);
        }

        if (format != nullptr)
        {
            aafInt32 bits = 0, channels = 0, read = 0;
            aafRational_t rate { 0, 0 };
            if (AAFRESULT_SUCCEEDED (format->GetFormatSpecifier (kAAFAudioSampleBits, 4, reinterpret_cast<aafUInt8*> (&bits), &read)))
                record->setInt (bits, "BitDepth");
            if (AAFRESULT_SUCCEEDED (format->GetFormatSpecifier (kAAFSampleRate, 8, reinterpret_cast<aafUInt8*> (&rate), &read))
                 && rate.numerator > 0 && rate.denominator > 0)
                record->setInt (rate.numerator / rate.denominator, "SampleRate");
            if (AAFRESULT_SUCCEEDED (format->GetFormatSpecifier (kAAFNumChannels, 4, reinterpret_cast<aafUInt8*> (&channels), &read)))
                record->setInt (channels, "Channels");
            aafReaderRelease (format);
        }

        record->setInt64 (samples, "TotalFrames");
        if (samples >= 1)
            essenceAccesses.push_back (access);
        else
            access->Release();
    }

    void read (const juce::File& source)
    {
        if (! source.existsAsFile())
            aafReaderAssertion (__LINE__);
        const auto opened = AAFFileOpenExistingRead (toAAFText (source.getFullPathName()).c_str(), 0, &file);
        if (AAFRESULT_FAILED (opened))
        {
            file = nullptr;
            juce::Logger::writeToLog ("No AAF data read from " + source.getFullPathName() + ": AAF error "
                                      + juce::String::toHexString ((juce::int64) (juce::uint32) opened));
            return;
        }
        if (AAFRESULT_FAILED (file->GetHeader (&header)))
            return aafReaderAssertion (__LINE__);
        if (AAFRESULT_FAILED (header->GetDictionary (&dictionary)))
            aafReaderAssertion (__LINE__);

        aafUInt32 essences = 0, masters = 0;
        if (AAFRESULT_FAILED (header->CountEssenceData (&essences)) || essences == 0)
            return;
        if (AAFRESULT_FAILED (header->CountMobs (kAAFMasterMob, &masters)) || masters == 0)
            return;

        aafSearchCrit_t criteria {};
        criteria.searchTag = kAAFByMobKind;
        criteria.tags.mobKind = kAAFMasterMob;
        IEnumAAFMobs* mobs = nullptr;
        if (AAFRESULT_FAILED (header->GetMobs (&criteria, &mobs)))
            return aafReaderAssertion (__LINE__);

        IAAFMob* mob = nullptr;
        while (masterMob == nullptr && AAFRESULT_SUCCEEDED (mobs->NextOne (&mob)))
        {
            aafUInt32 nameBytes = 0;
            if (AAFRESULT_SUCCEEDED (mob->GetNameBufLen (&nameBytes)))
            {
                std::vector<aafCharacter> name (nameBytes / 2 + 1, 0);
                if (AAFRESULT_SUCCEEDED (mob->GetName (name.data(), nameBytes)))
                    record->setString (aafReaderString (name.data(), name.size()), "ClipName");
                else
                    aafReaderAssertion (__LINE__);
            }

            void* asMaster = nullptr;
            if (AAFRESULT_SUCCEEDED (mob->QueryInterface (IID_IAAFMasterMob, &asMaster)))
            {
                masterMob = static_cast<IAAFMasterMob*> (asMaster);
                readComments (mob);
                readSoundSlots (mob);
            }
            aafReaderRelease (mob);
        }
        aafReaderRelease (mobs);
    }
};

QLAAFReader::QLAAFReader (const juce::File& f, const juce::String& type)
    : MetadataIO (f, type), state (std::make_unique<State>())
{
    if (QLAAFInitialize::getInstance() == nullptr)
        return;
    state->read (file);
    readAudioProperties();
}

QLAAFReader::~QLAAFReader() = default;

boost::shared_ptr<QLCFDictionary> QLAAFReader::getFileRecord() const
{
    return state->record;
}

void QLAAFReader::readNativeMetadata()
{
    if (state->record != nullptr)
        metadata->addEntriesFrom (*state->record);
}

bool QLAAFReader::readAudioProperties()
{
    if (state == nullptr || state->record == nullptr)
        return true;
    auto& r = *state->record;
    if (r.hasKey ("TotalFrames"))
        metadataValues.setProperty ("TotalFrames", r.getInt64 ("TotalFrames"), nullptr);
    for (auto* key : { "BitDepth", "SampleRate", "Channels" })
        if (r.hasKey (key))
            metadataValues.setProperty (key, r.getInt (key), nullptr);
    return true;
}

void QLAAFReader::writeMetadata (bool, bool)
{
    juce::Logger::writeToLog ("Unable to write the record into " + file.getFullPathName() + ": AAF files take no embedded record");
    lastWriteFailed = true;
}
