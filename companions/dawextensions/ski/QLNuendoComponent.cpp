/*
 * Serves import and session requests that arrive over a pipe by calling into the host's own
 * objects. Each block is decoded and branched on by type: a spot request first puts the file into
 * the media pool and then, unless it is pool-only, looks the medium up there again by path to
 * place it as an event. A session request reads rate, depth and audio folder from the active
 * project. Both depend on the host pointers that initialize obtains and terminate gives back, so
 * outside that span they end early. References returned by the host are owned here, and scope
 * holders release them on early returns.
 */
#include "ski/QLNuendoComponent.h"

#include "platform/files/QLTrimmedFileLogger.h"
#include "platform/text/QLUTF8Text.h"
#include "protocol/codec/QLProtoCodec.h"
#include "reaper.pb.h"
#include "reaper.ql.h"

#include <memory>
#include <vector>

using namespace Steinberg;

namespace
{
const char* const versionText = "steinberg ext 1.1";
// Serves both as the buffer size given to getText and as the read limit given to fromHostText, so
// a text that fills the buffer without a terminator is still read within bounds.
constexpr int folderTextUnits = 1024;
// The answer the component gives to identifiers it does not offer, as the host expects it.
constexpr tresult noInterface = static_cast<tresult> (0x80004002L);

/** Releases a host object when the scope ends. */
template <class Interface>
struct Held
{
    // Takes over the reference that p carries and adds none, so p must be a pointer whose
    // reference the caller owns.
    explicit Held (Interface* p = nullptr) : object (p) {}
    ~Held()  { if (object != nullptr) object->release(); }
    // A copy would release the same single reference a second time.
    Held (const Held&) = delete;
    Held& operator= (const Held&) = delete;
    Interface* operator->() const  { return object; }
    explicit operator bool() const { return object != nullptr; }
    Interface* get() const         { return object; }
    // getSessionInfo fills this after construction. Assign only while it is null, because an
    // assignment releases nothing.
    Interface* object;
};

// Loggers of earlier initialisations are kept, not deleted: another component may still log
// through one while the host creates the next.
struct ComponentLoggers
{
    ~ComponentLoggers()  { release(); }

    /** Puts no logger in place of ours before they go, so that nothing logs into a deleted one. */
    void release()
    {
        for (auto& logger : loggers)
            if (juce::Logger::getCurrentLogger() == logger.get())
                juce::Logger::setCurrentLogger (nullptr);
        loggers.clear();
    }

    std::vector<std::unique_ptr<juce::FileLogger>> loggers;
};

ComponentLoggers& componentLoggerHolder()
{
    // Built on first use. Its destructor at exit runs release again, which finds an empty list if
    // releaseLoggers has already run.
    static ComponentLoggers holder;
    return holder;
}

std::vector<std::unique_ptr<juce::FileLogger>>& componentLoggers()
{
    return componentLoggerHolder().loggers;
}

void log (const juce::String& text)  { juce::Logger::writeToLog (text); }
}

void QLNuendoComponent::releaseLoggers()
{
    componentLoggerHolder().release();
}

// The first two callbacks do nothing. The third captures this, so the pipe may deliver blocks only
// while the component lives, which is why the destructor closes it first.
QLNuendoComponent::QLNuendoComponent()
    : pipe ([] {}, [] {}, [this] (const juce::MemoryBlock& block) { messageReceived (block); })
{
}

QLNuendoComponent::~QLNuendoComponent()
{
    pipe.close();
}

// Answers for FUnknown and IPluginBase only. The notification interface is not offered here; the
// host gets it directly through addListener.
tresult PLUGIN_API QLNuendoComponent::queryInterface (const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPluginBase::iid))
    {
        // The caller receives a reference of its own and has to release it. Both identifiers yield
        // the same IPluginBase pointer, so the object keeps one identity.
        addRef();
        *object = static_cast<IPluginBase*> (this);
        return kResultOk;
    }
    *object = nullptr;
    return noInterface;
}

uint32 PLUGIN_API QLNuendoComponent::addRef()
{
    return (uint32) (referenceCount.fetch_add (1) + 1);
}

uint32 PLUGIN_API QLNuendoComponent::release()
{
    // fetch_sub returns the count before the subtraction: from 1, remaining is 0 and the object
    // deletes itself. The result is kept in a local because no member may be touched after that.
    const auto remaining = referenceCount.fetch_sub (1) - 1;
    if (remaining == 0)
    {
        delete this;
        return 0;
    }
    return (uint32) remaining;
}

tresult PLUGIN_API QLNuendoComponent::initialize (FUnknown* context)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Quillon").getChildFile ("SKIComponent.txt");
    // The list must own the logger before it becomes current, as JUCE keeps only a raw pointer to
    // it.
    componentLoggers().push_back (qlMakeTrimmedFileLogger (file, juce::Time::getCurrentTime().toString (true, true)));
    juce::Logger::setCurrentLogger (componentLoggers().back().get());
    log ("QLNuendoComponent::initialize");

    if (context == nullptr)
        return kResultFalse;
    void* found = nullptr;
    if (context->queryInterface (qlski::IHostFactory::iid, &found) != kResultOk || found == nullptr)
        return kResultFalse;
    hostFactory = static_cast<qlski::IHostFactory*> (found);

    found = nullptr;
    if (context->queryInterface (qlski::IHostContext2::iid, &found) != kResultOk || found == nullptr)
        return kResultFalse;
    secondContext = static_cast<FUnknown*> (found);

    // Has to follow the assignment of hostFactory, without which createHostObject returns null. A
    // null result does not fail the initialisation; later requests then find no project access and
    // stop.
    projectAccess = createHostObject<qlski::IProjectAccess>();
    if (projectAccess != nullptr)
        projectAccess->addListener (this);

    // A pipe that cannot be created is only logged, and the host still sees a successful
    // initialisation.
    if (! pipe.createPipe ("qlnuendo_spot"))
        log ("Failed to create pipe");
    return kResultOk;
}

// Each pointer is tested, so this also works after an initialize that stopped half way, and a
// second call does nothing. The listener is removed while projectAccess is still held, since the
// release may be the last.
tresult PLUGIN_API QLNuendoComponent::terminate()
{
    if (projectAccess != nullptr)
    {
        projectAccess->removeListener (this);
        projectAccess->release();
        projectAccess = nullptr;
    }
    if (hostFactory != nullptr)
        hostFactory->release();
    hostFactory = nullptr;
    if (secondContext != nullptr)
        secondContext->release();
    secondContext = nullptr;
    return kResultOk;
}

// Asks the host's factory for an object by the interface's own identifier and passes its reference
// to the caller. The result is null without a factory, on refusal, or when the host reports
// success but leaves the pointer untouched.
template <class Interface>
Interface* QLNuendoComponent::createHostObject()
{
    if (hostFactory == nullptr)
        return nullptr;
    TUID iid;
    Interface::iid.toTUID (iid);
    void* object = nullptr;
    if (hostFactory->createInstance (iid, &object) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (object);
}

qlski::IHostPath* QLNuendoComponent::createHostPath()
{
    return createHostObject<qlski::IHostPath>();
}

// The converted text lives in the storage of the juce::String, so it is copied out. Callers pass
// c_str() of the temporary result, which lasts until the end of that call and no longer.
std::u16string QLNuendoComponent::toHostText (const juce::String& text)
{
    const auto utf16 = text.toUTF16();
    return std::u16string (reinterpret_cast<const char16_t*> (utf16.getAddress()));
}

juce::String QLNuendoComponent::fromHostText (const char16_t* text, int maxUnits)
{
    int length = 0;
    // The limit is tested first, so text[maxUnits] is never read.
    while (length < maxUnits && text[length] != 0)
        ++length;
    // A unit buffer holds UTF-16; a lone surrogate at the cut is dropped by the conversion.
    std::vector<juce::juce_wchar> points;
    for (int i = 0; i < length; ++i)
    {
        juce::juce_wchar unit = text[i];
        // Joins a high and a low surrogate and steps over the second unit: 0xD83C 0xDFB5 gives
        // 0x10000 + 0xF000 + 0x3B5 = 0x1F3B5. A half without its partner falls to the next branch
        // and is skipped.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (unit >= 0xD800 && unit < 0xE000)
            continue;
        points.push_back (unit);
    }
    // CharPointer_UTF32 carries no length, so the zero ends the string. It also makes an empty
    // input a valid empty string.
    points.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (points.data()));
}

void QLNuendoComponent::sendAnswer (const QLReaper::ServerMessage& message)
{
    if (message.ByteSizeLong() == 0)
        return;
    auto block = QLProtoCodec::serialize (message);
    if (block == nullptr)
    {
        log ("unable to serialize message");
        return;
    }
    pipe.sendMessage (*block);
}

void QLNuendoComponent::messageReceived (const juce::MemoryBlock& block)
{
    QLReaper::ClientMessage request;
    // A block that does not parse is logged and gets no answer.
    if (! QLProtoCodec::parse (request, block.getData(), block.getSize()))
    {
        log ("Unable to parse message");
        return;
    }

    QLReaper::ServerMessage answer;
    switch (request.type())
    {
        case QLReaper::ClientMessage::SPOT:
        {
            const auto& command = request.spot_command();
            const auto path = QLUTF8Text::toString (command.file_path().c_str(), (int) command.file_path().size());
            log ("Spotting:" + path);
            // addToPool runs in either case; pool_only suppresses just the placing. The order
            // matters, because spot finds the medium by its path in the pool.
            if (addToPool (path) && ! command.pool_only())
                spot (path, command.start_seconds(), command.end_seconds());
            // DONE says that the command was handled, not that it succeeded: the results of
            // addToPool and spot go no further than the log.
            answer.set_type (QLReaper::ServerMessage::DONE);
            sendAnswer (answer);
            return;
        }

        case QLReaper::ClientMessage::INFO:
            log ("Info request");
            return;

        case QLReaper::ClientMessage::VERSION:
            answer.set_type (QLReaper::ServerMessage::VERSION);
            answer.mutable_version()->set_version (versionText);
            sendAnswer (answer);
            return;

        case QLReaper::ClientMessage::SESSION_PATH:
            // Sends its own answer where there is one, so the local answer stays unused.
            getProjectPath();
            return;

        default:
            return;   // 5, 6: the REAPER extension's requests; no answer
    }
}

bool QLNuendoComponent::addToPool (const juce::String& path)
{
    log ("QLNuendoComponent::addToPool");
    log (path);
    // Logs the reason and yields false, so that each failed step can leave in one statement.
    auto fail = [] (const char* text) { log (text); return false; };

    if (projectAccess == nullptr)
        return fail ("no projectinfo");
    Held<qlski::IProject> project (projectAccess->getActiveProject());
    if (! project)
        return fail ("No Project");
    log ("Got Path");

    Held<qlski::IHostPath> hostPath (createHostPath());
    if (! hostPath)
        return fail ("No path");
    hostPath->setText (toHostText (path).c_str());

    Held<qlski::IAudioClip> clip (createHostObject<qlski::IAudioClip>());
    if (! clip)
        return fail ("No clip");
    Held<qlski::IMedium> medium (clip->getMedium());
    if (! medium)
        return fail ("No medium");
    // The file is set before the stream is asked for, as the checks below are meant for this file.
    medium->setFile (hostPath.get());

    Held<qlski::IAudioStream> stream (clip->getAudioStream());
    // A clip without a stream is accepted and goes on to the pool. The file is refused only when a
    // stream exists whose state is missing or not usable.
    if (stream)
    {
        Held<qlski::IStreamState> state (stream->getState());
        if (! state || ! state->isUsable())
            return fail ("No audiostream");
    }

    Held<qlski::IMediaPool> pool (project->getMediaPool());
    if (! pool)
        return fail ("No Pool");
    if (pool->addMedium (medium.get()) != kResultOk)
        return fail ("Failed to addMedium");
    return true;
}

// Returns the selected audio track with a reference that the caller must release, or null. Index 0
// asks for the selected track itself.
qlski::INode* QLNuendoComponent::findTrack()
{
    if (projectAccess == nullptr)
        return nullptr;
    Held<qlski::IProject> project (projectAccess->getActiveProject());
    if (! project)
        return nullptr;
    void* root = nullptr;
    if (project->queryInterface (qlski::INode::iid, &root) != kResultOk || root == nullptr)
        return nullptr;
    Held<qlski::INode> rootNode (static_cast<qlski::INode*> (root));
    bool found = false;
    return classifyNode (rootNode.get(), 0, found);
}

// Walks depth first to the audio track that lies index places after the first selected one under
// the same parent. With index 2 and tracks A, B (selected), C, D, the counter goes -1, 0, 1, 2 and
// D is returned. The index must not be negative: -1 would match the counter's starting value and
// return an unselected track. found reports that a selection was met even when the result is null.
qlski::INode* QLNuendoComponent::classifyNode (qlski::INode* parent, int index, bool& found)
{
    found = false;
    int counter = -1;
    const int children = parent->countChildren();
    for (int i = 0; i < children; ++i)
    {
        qlski::INode* child = parent->getChild (i);
        if (child == nullptr)
            continue;
        if (child->isKind ("audio") && child->isKind ("track"))
        {
            if (counter == -1 && child->isSelected())
            {
                counter = 0;
                found = true;
            }
            else if (counter != -1)
            {
                ++counter;
            }
            if (counter == index)
                return child;   // handed on with its reference
        }
        else if (child->isKind ("folder"))
        {
            // Counting does not run past a folder: after the selection it ends the search with
            // null and found still true. Index 0 never gets here, as the selected track has
            // already been returned.
            if (counter != -1)
            {
                child->release();
                return nullptr;
            }
            bool foundInside = false;
            qlski::INode* inside = classifyNode (child, index, foundInside);
            child->release();
            // A selection met inside ends the outer walk too, even if the folder held too few
            // tracks after it.
            if (inside != nullptr || foundInside)
            {
                found = foundInside;
                return inside;
            }
            continue;
        }
        // Reached by audio tracks that did not match and by children of other kinds; the reference
        // from getChild is given back here.
        child->release();
    }
    return nullptr;
}

bool QLNuendoComponent::spot (const juce::String& path, float in, float out)
{
    log ("QLNuendoComponent::spot");
    auto fail = [] (const char* text) { log (text); return false; };

    Held<qlski::INode> track (findTrack());
    if (! track)
        return fail ("No Track");
    Held<qlski::IProject> project (projectAccess != nullptr ? projectAccess->getActiveProject() : nullptr);
    if (! project)
        return fail ("No ActiveProject");
    Held<qlski::IMediaPool> pool (project->getMediaPool());
    if (! pool)
        return fail ("No MediaPool");

    Held<qlski::IHostPath> hostPath (createHostPath());
    if (! hostPath)
        return fail ("No Path");
    hostPath->setText (toHostText (path).c_str());
    // Finds what addToPool put there; a path that was never pooled ends here.
    Held<qlski::IMedium> medium (pool->findMedium (hostPath.get()));
    if (! medium)
        return fail ("No Medium");

    Held<qlski::IPositionSource> position (createHostObject<qlski::IPositionSource>());
    Held<qlski::IEditCommand> command (createHostObject<qlski::IEditCommand>());
    if (! command)
        return fail ("No IProjectEdit command");
    if (! position)
        return false;

    Held<qlski::IAudioClip> clip (medium->getAudioClip());
    if (! clip)
        return fail ("No IAudioClip");
    Held<qlski::IAudioStream> stream (clip->getAudioStream());
    if (! stream)
        return fail ("No IAudioStream");

    Held<qlski::INode> unparented (project->makeNode (nullptr));
    if (! unparented)
        return false;
    command->setIntSetting (2);
    Held<qlski::INode> event (project->makeNode (track.get()));
    if (! event)
        return false;

    const double start = position->getPosition();
    const double sampleRate = project->getSampleRate();

    Held<qlski::IEventEditor> editor (createHostObject<qlski::IEventEditor>());
    if (! editor)
        return true;
    void* access = nullptr;
    if (editor->queryInterface (qlski::INode::iid, &access) != kResultOk || access == nullptr)
        return true;
    Held<qlski::INode> eventAccess (static_cast<qlski::INode*> (access));

    eventAccess->setEventStart (event.get(), start, 0);
    // Widened to double to match the other operand, since juce::jmin takes two values of one type.
    const double inPoint = in, outPoint = out;
    const double frames = (double) stream->getLengthInFrames();
    // Limits the range to what the stream holds after the in point: in 2, out 10 and 240000 frames
    // at 48000 give min (8, 5 - 2) = 3 seconds. An out point before the in point gives 0.
    const double length = outPoint - inPoint < 0.0 ? 0.0 : juce::jmin (outPoint - inPoint, frames / sampleRate - inPoint);
    eventAccess->setEventStart (event.get(), start, 0);
    eventAccess->setEventLength (event.get(), length, 0);
    eventAccess->setEventOffset (event.get(), inPoint, 0);
    editor->setClip (event.get(), clip.get());
    command->insertEvent (editor.get(), event.get());
    return true;
}

void QLNuendoComponent::getProjectPath()
{
    if (projectAccess == nullptr)
        return;
    Held<qlski::IProject> project (projectAccess->getActiveProject());
    if (! project)
    {
        log ("No project open!");
        // The main program reads error texts from answers of types 3, 4 and 5 and a session only
        // from type 5: an error has to come as type 4.
        QLReaper::ServerMessage answer;
        answer.set_type (QLReaper::ServerMessage::DONE);
        answer.mutable_error_message()->set_error_text ("Nuendo has no project selected");
        sendAnswer (answer);
        return;
    }
    getSessionInfo (*project.get());
}

void QLNuendoComponent::getSessionInfo (qlski::IProject& project)
{
    // Without a peer the answer would reach nobody, so the host is not queried.
    if (! pipe.isConnected())
        return;

    Held<qlski::IHostPath> folder (nullptr);
    Held<qlski::IMediaPool> pool (project.getMediaPool());
    // The pool writes its folder into a path object made here, whereas the folder query hands back
    // a path of its own, to which "Audio" must still be added.
    if (pool)
    {
        folder.object = createHostPath();
        if (folder)
            pool->getFolder (folder.get());
    }
    else if (Held<qlski::IFolderQuery> query (project.getFolderQuery()); query)
    {
        folder.object = query->getPath();
        if (folder)
            folder->appendComponent (u"Audio");
    }

    // Zeroed, so that without a folder the text is empty; the session is then still sent, with its
    // rate and depth and an empty audio folder.
    char16_t text[folderTextUnits] {};
    if (folder)
        folder->getText (text, folderTextUnits);

    QLReaper::ServerMessage answer;
    answer.set_type (QLReaper::ServerMessage::SESSION);
    auto* session = answer.mutable_session_response();
    session->set_sample_rate (project.getSampleRate());
    session->set_bit_depth (project.getBitDepth());
    session->set_audio_folder (fromHostText (text, folderTextUnits).toStdString());
    sendAnswer (answer);
}
