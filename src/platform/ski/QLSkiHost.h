#pragma once

/**
    The Steinberg host interfaces that the SKI service component uses, in declarations of our
    own: each is an FUnknown (from the VST3 SDK that JUCE bundles) under the identifier the
    component asks for it by, with one method per role the component relies on. The real SKI
    host SDK (its interface names, method order and signatures) is not public, so a host must
    implement this header to run the component (the stand-in host of the tests does); Nuendo
    and Cubase themselves do not.

    Every interface pointer that a method hands out carries one reference for the caller, who
    releases it. Host text is UTF-16 (char16_t), zero-terminated.

    {7A6F999F-...} is one interface for two roles: a project's tree nodes (the project asked
    for it yields its root) and an event editor's event access (the editor asked for it yields
    the setters).
*/

#include "pluginterfaces/base/funknown.h"

namespace qlski
{
using Steinberg::FUnknown;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;
using Text16 = char16_t;

class IAudioClip;

/** A file path of the host's. */
class IHostPath : public FUnknown
{
public:
    virtual tresult PLUGIN_API setText (const Text16* text) = 0;
    /** Writes at most capacity units; the text is not terminated when it fills them all. */
    virtual tresult PLUGIN_API getText (Text16* buffer, int32 capacity) = 0;
    virtual tresult PLUGIN_API appendComponent (const Text16* component) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IHostPath, 0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1)

class IMedium : public FUnknown
{
public:
    virtual tresult PLUGIN_API setFile (IHostPath* path) = 0;
    /** The medium's audio clip, or null. */
    virtual IAudioClip* PLUGIN_API getAudioClip() = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IMedium, 0xE34A31B4, 0xADCB40BC, 0xBCE64393, 0xCFBF48BF)

/** The object an audio stream yields, answering whether the stream can be used. */
class IStreamState : public FUnknown
{
public:
    virtual bool PLUGIN_API isUsable() = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IStreamState, 0x51C6A9E0, 0x3D1F4C52, 0x9A7E0B64, 0x21F3D8A5)

class IAudioStream : public FUnknown
{
public:
    virtual int64 PLUGIN_API getLengthInFrames() = 0;
    /** The stream's state object, or null. */
    virtual IStreamState* PLUGIN_API getState() = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IAudioStream, 0x6B2E41D7, 0x8C0A4E19, 0xB35F7A20, 0x9D4C6E13)

class IAudioClip : public FUnknown
{
public:
    /** The clip's medium ({E34A31B4-...}), or null. */
    virtual IMedium* PLUGIN_API getMedium() = 0;
    /** The clip's audio stream, or null. */
    virtual IAudioStream* PLUGIN_API getAudioStream() = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IAudioClip, 0xCB1EE990, 0xBC4F40C7, 0xA0E01D1E, 0xE7551F55)

class IMediaPool : public FUnknown
{
public:
    virtual IMedium* PLUGIN_API findMedium (IHostPath* path) = 0;
    /** 0 when the medium was added. */
    virtual tresult PLUGIN_API addMedium (IMedium* medium) = 0;
    /** Fills the path with the pool's folder. */
    virtual tresult PLUGIN_API getFolder (IHostPath* path) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IMediaPool, 0x2F9D03C4, 0x71B84AE6, 0x8E12C5F0, 0x36A7B94D)

/** A node of the project tree, and (asked of an event editor) the event setters. */
class INode : public FUnknown
{
public:
    virtual int32 PLUGIN_API countChildren() = 0;
    virtual INode* PLUGIN_API getChild (int32 index) = 0;
    /** Whether the node is of a kind: "audio", "track", "folder". */
    virtual bool PLUGIN_API isKind (const char* kind) = 0;
    virtual bool PLUGIN_API isSelected() = 0;

    virtual tresult PLUGIN_API setEventStart (INode* event, double seconds, int32 flags) = 0;
    virtual tresult PLUGIN_API setEventLength (INode* event, double seconds, int32 flags) = 0;
    virtual tresult PLUGIN_API setEventOffset (INode* event, double seconds, int32 flags) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (INode, 0x7A6F999F, 0xBDBC4BCC, 0xAC403DAB, 0xACE8A171)

class IFolderQuery : public FUnknown
{
public:
    virtual IHostPath* PLUGIN_API getPath() = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IFolderQuery, 0x4A0C7E95, 0x12D34F68, 0xB9A1E7C2, 0x5F8D3B06)

class IProject : public FUnknown
{
public:
    virtual IMediaPool* PLUGIN_API getMediaPool() = 0;
    virtual float PLUGIN_API getSampleRate() = 0;
    virtual int32 PLUGIN_API getBitDepth() = 0;
    virtual IFolderQuery* PLUGIN_API getFolderQuery() = 0;
    /** The node operation: takes a parent node (or none) and yields a node (or none). */
    virtual INode* PLUGIN_API makeNode (INode* parent) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IProject, 0x93E4B1F2, 0x06A74D8C, 0xA25B9C31, 0x7E0F64D9)

/** What the host tells its listeners about projects; the component listens and ignores it. */
class IProjectNotification : public FUnknown
{
public:
    virtual void PLUGIN_API projectOpened (IProject* project) = 0;
    virtual void PLUGIN_API projectClosed (IProject* project) = 0;
    virtual void PLUGIN_API projectActivated (IProject* project) = 0;
    virtual void PLUGIN_API projectDeactivated (IProject* project) = 0;
    virtual tresult PLUGIN_API projectWillClose (IProject* project) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IProjectNotification, 0xC7F0A2D8, 0x5B3E4196, 0x8D2A6F47, 0x0E9B13C5)

class IProjectAccess : public FUnknown
{
public:
    /** The active project, or null. */
    virtual IProject* PLUGIN_API getActiveProject() = 0;
    virtual tresult PLUGIN_API addListener (IProjectNotification* listener) = 0;
    virtual tresult PLUGIN_API removeListener (IProjectNotification* listener) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IProjectAccess, 0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36)

/** Yields host objects by interface identifier. */
class IHostFactory : public FUnknown
{
public:
    virtual tresult PLUGIN_API createInstance (const Steinberg::TUID iid, void** object) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IHostFactory, 0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B)

/** The host context's second interface: required, not used further. */
class IHostContext2 : public FUnknown
{
public:
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IHostContext2, 0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4)

class IPositionSource : public FUnknown
{
public:
    virtual double PLUGIN_API getPosition() = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IPositionSource, 0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99)

class IEventEditor : public FUnknown
{
public:
    virtual tresult PLUGIN_API setClip (INode* event, IAudioClip* clip) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IEventEditor, 0x21FFE452, 0xD83240D6, 0xAE8B6DB6, 0xAE400165)

class IEditCommand : public FUnknown
{
public:
    virtual tresult PLUGIN_API setIntSetting (int32 value) = 0;
    virtual tresult PLUGIN_API insertEvent (IEventEditor* editor, INode* event) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID (IEditCommand, 0x3F322518, 0x90F4462A, 0xB9E9535C, 0x454C265E)
}
