#pragma once

#include <cstdint>
#include <string>

/*  Our own stand-in for the AAF SDK calls the program makes: reference-counted interfaces
    (AddRef, Release, QueryInterface by interface identifier), 32-bit results where a negative value
    is a failure, over an in-process model of a file's header, dictionary, mobs, slots, comments and
    embedded PCM essence with its format specifiers. IAAFFile::Save writes the model into a file of
    our own form (a magic header and a version); opening refuses any other file. These files are
    not AAF structured storage: no other AAF program reads them, and this layer reads no file that
    another AAF program wrote (that would need a structured-storage library such as libgsf).

    Declared as a C++ interface header, in the shape the program was written against; one
    implementation (AAFModel.cpp). Test switches make the library load fail or fail the n-th call. */

using AAFRESULT = int32_t;
using aafCharacter = char16_t;
using aafUInt32 = uint32_t;
using aafInt32 = int32_t;
using aafInt64 = int64_t;
using aafUInt8 = uint8_t;
using aafSlotID_t = uint32_t;
using aafBoolean_t = bool;

constexpr AAFRESULT AAFRESULT_SUCCESS = 0;
constexpr AAFRESULT AAFRESULT_NOT_OPEN = (AAFRESULT) 0x80120070u;
constexpr AAFRESULT AAFRESULT_NULL_PARAM = (AAFRESULT) 0x80120164u;
constexpr AAFRESULT AAFRESULT_NOT_AAF_FILE = (AAFRESULT) 0x80120078u;
constexpr AAFRESULT AAFRESULT_NO_MORE_OBJECTS = (AAFRESULT) 0x80120111u;
constexpr AAFRESULT AAFRESULT_SLOT_NOT_FOUND = (AAFRESULT) 0x80120135u;
constexpr AAFRESULT AAFRESULT_NO_INTERFACE = (AAFRESULT) 0x80004002u;
constexpr AAFRESULT AAFRESULT_FILE_EXISTS = (AAFRESULT) 0x80120076u;
constexpr AAFRESULT AAFRESULT_DLL_LOAD_FAILED = (AAFRESULT) 0x8012016Bu;
constexpr AAFRESULT AAFRESULT_SMALLBUF = (AAFRESULT) 0x80120100u;
constexpr AAFRESULT AAFRESULT_PROP_NOT_PRESENT = (AAFRESULT) 0x80120149u;
constexpr AAFRESULT AAFRESULT_TEST_FAILURE = (AAFRESULT) 0x80120999u;

inline bool AAFRESULT_FAILED (AAFRESULT r)     { return r < 0; }
inline bool AAFRESULT_SUCCEEDED (AAFRESULT r)  { return r >= 0; }

struct aafUID_t
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
bool operator== (const aafUID_t& a, const aafUID_t& b);
inline bool operator!= (const aafUID_t& a, const aafUID_t& b)  { return ! (a == b); }

struct aafRational_t
{
    int32_t numerator;
    int32_t denominator;
};

struct aafProductVersion_t
{
    uint16_t major, minor, tertiary, patchLevel;
    int32_t type;
};

struct aafProductIdentification_t
{
    const aafCharacter* companyName;
    const aafCharacter* productName;
    const aafCharacter* productVersionString;
    aafUID_t productID;
    const aafCharacter* platform;
    aafProductVersion_t* productVersion;
};

enum aafMobKind_t : int32_t { kAAFCompMob = 0, kAAFMasterMob = 1, kAAFFileMob = 2, kAAFAllMob = 6 };
enum aafSearchTag_t : int32_t { kAAFNoSearch = 0, kAAFByMobID = 1, kAAFByMobKind = 2 };

struct aafSearchCrit_t
{
    aafSearchTag_t searchTag;
    union { aafMobKind_t mobKind; } tags;
};

// Identifiers.
extern const aafUID_t kAAFFileKind_Aaf4KBinary;
extern const aafUID_t AUID_AAFMasterMob;
extern const aafUID_t kAAFDataDef_Sound;
extern const aafUID_t kAAFCodecWAVE;
extern const aafUID_t ContainerAAF;
extern const aafUID_t kAAFAudioSampleBits;
extern const aafUID_t kAAFSampleRate;
extern const aafUID_t kAAFNumChannels;
extern const aafUID_t kAAFMaxSampleBytes;
extern const aafUID_t IID_IAAFMasterMob;
extern const aafUID_t IID_IAAFMob;
extern const aafUID_t IID_IAAFSourceMob;
extern const aafUID_t IID_IUnknown;

/** The base of every interface: counted, asked for others by identifier. */
struct IUnknown
{
    virtual AAFRESULT QueryInterface (const aafUID_t& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct IAAFDataDef;
struct IAAFMob;
struct IAAFMobSlot;
struct IAAFEssenceAccess;
struct IAAFEssenceFormat;
struct IAAFTaggedValue;

template <class T>
struct IEnumAAF : IUnknown
{
    virtual AAFRESULT NextOne (T** next) = 0;
};
using IEnumAAFMobs = IEnumAAF<IAAFMob>;
using IEnumAAFMobSlots = IEnumAAF<IAAFMobSlot>;
using IEnumAAFTaggedValues = IEnumAAF<IAAFTaggedValue>;

struct IAAFDataDef : IUnknown
{
    virtual AAFRESULT IsSoundKind (aafBoolean_t* result) = 0;
};

struct IAAFClassDef : IUnknown
{
    virtual AAFRESULT CreateInstance (const aafUID_t& iid, IUnknown** object) = 0;
};

struct IAAFDictionary : IUnknown
{
    virtual AAFRESULT LookupClassDef (const aafUID_t& id, IAAFClassDef** classDef) = 0;
    virtual AAFRESULT LookupDataDef (const aafUID_t& id, IAAFDataDef** dataDef) = 0;
};

struct IAAFTaggedValue : IUnknown
{
    virtual AAFRESULT GetNameBufLen (aafUInt32* bytes) = 0;
    virtual AAFRESULT GetName (aafCharacter* name, aafUInt32 bufferBytes) = 0;
    virtual AAFRESULT GetValueBufLen (aafUInt32* bytes) = 0;
    virtual AAFRESULT GetValue (aafUInt32 bufferBytes, aafUInt8* value, aafUInt32* bytesRead) = 0;
};

struct IAAFMobSlot : IUnknown
{
    virtual AAFRESULT SetName (const aafCharacter* name) = 0;
    virtual AAFRESULT GetNameBufLen (aafUInt32* bytes) = 0;
    virtual AAFRESULT GetName (aafCharacter* name, aafUInt32 bufferBytes) = 0;
    virtual AAFRESULT SetPhysicalNum (aafUInt32 number) = 0;
    virtual AAFRESULT GetPhysicalNum (aafUInt32* number) = 0;
    virtual AAFRESULT GetSlotID (aafSlotID_t* slotID) = 0;
    virtual AAFRESULT GetDataDef (IAAFDataDef** dataDef) = 0;
};

struct IAAFMob : IUnknown
{
    virtual AAFRESULT SetName (const aafCharacter* name) = 0;
    virtual AAFRESULT GetNameBufLen (aafUInt32* bytes) = 0;
    virtual AAFRESULT GetName (aafCharacter* name, aafUInt32 bufferBytes) = 0;
    virtual AAFRESULT AppendComment (const aafCharacter* name, const aafCharacter* value) = 0;
    virtual AAFRESULT CountComments (aafUInt32* count) = 0;
    virtual AAFRESULT GetComments (IEnumAAFTaggedValues** comments) = 0;
    virtual AAFRESULT LookupSlot (aafSlotID_t slotID, IAAFMobSlot** slot) = 0;
    virtual AAFRESULT GetSlots (IEnumAAFMobSlots** slots) = 0;
};

struct IAAFSourceMob : IUnknown {};

struct IAAFEssenceFormat : IUnknown
{
    virtual AAFRESULT AddFormatSpecifier (const aafUID_t& id, aafInt32 size, const aafUInt8* value) = 0;
    virtual AAFRESULT GetFormatSpecifier (const aafUID_t& id, aafInt32 bufferSize, aafUInt8* value, aafInt32* bytesRead) = 0;
};

struct IAAFEssenceAccess : IUnknown
{
    virtual AAFRESULT GetEmptyFileFormat (IAAFEssenceFormat** format) = 0;
    virtual AAFRESULT PutFileFormat (IAAFEssenceFormat* format) = 0;
    virtual AAFRESULT GetFileFormat (IAAFEssenceFormat* request, IAAFEssenceFormat** format) = 0;
    virtual AAFRESULT WriteSamples (aafUInt32 samples, aafUInt32 bufferBytes, const aafUInt8* buffer,
                                    aafUInt32* samplesWritten, aafUInt32* bytesWritten) = 0;
    virtual AAFRESULT ReadSamples (aafUInt32 samples, aafUInt32 bufferBytes, aafUInt8* buffer,
                                   aafUInt32* samplesRead, aafUInt32* bytesRead) = 0;
    virtual AAFRESULT CompleteWrite() = 0;
    virtual AAFRESULT CountSamples (IAAFDataDef* dataDef, aafInt64* count) = 0;
};

struct IAAFMasterMob : IUnknown
{
    virtual AAFRESULT CreateEssence (aafSlotID_t slotID, IAAFDataDef* mediaKind, const aafUID_t& codec,
                                     aafRational_t editRate, aafRational_t sampleRate, int32_t compress,
                                     void* locator, const aafUID_t& container, IAAFEssenceAccess** access) = 0;
    virtual AAFRESULT OpenEssence (aafSlotID_t slotID, void* mediaCriteria, int32_t openMode, int32_t compress,
                                   IAAFEssenceAccess** access) = 0;
};

struct IAAFHeader : IUnknown
{
    virtual AAFRESULT GetDictionary (IAAFDictionary** dictionary) = 0;
    virtual AAFRESULT AddMob (IAAFMob* mob) = 0;
    virtual AAFRESULT CountMobs (aafMobKind_t kind, aafUInt32* count) = 0;
    virtual AAFRESULT GetMobs (const aafSearchCrit_t* criteria, IEnumAAFMobs** mobs) = 0;
    virtual AAFRESULT CountEssenceData (aafUInt32* count) = 0;
};

struct IAAFFile : IUnknown
{
    virtual AAFRESULT GetHeader (IAAFHeader** header) = 0;
    virtual AAFRESULT Save() = 0;
    virtual AAFRESULT Close() = 0;
};

struct IAAFPluginManager : IUnknown
{
    virtual AAFRESULT RegisterSharedPlugins() = 0;
};

/** Loads the library; succeeds in-process (the name is kept only for messages). */
AAFRESULT AAFLoad (const char* libraryName);
AAFRESULT AAFFileOpenNewModifyEx (const aafCharacter* path, const aafUID_t* fileKind, aafUInt32 modeFlags,
                                  aafProductIdentification_t* identification, IAAFFile** file);
AAFRESULT AAFFileOpenExistingRead (const aafCharacter* path, aafUInt32 modeFlags, IAAFFile** file);
AAFRESULT AAFGetPluginManager (IAAFPluginManager** manager);

/** Test switches: AAFLoad fails while set; failCall (n > 0) makes the n-th counted call from now
    on fail with AAFRESULT_TEST_FAILURE (0 turns it off). */
void aafTestSetLoadFails (bool fails);
void aafTestFailCall (int n);
