// A stand-in Nuendo: loads the SKI module given as its argument through InitDll and
// GetPluginFactory, creates the service component, and hands it a host context that implements
// our SKI host interfaces (src/platform/ski) over an in-memory project: a tree of folders and
// audio tracks, a media pool, clips with media and streams, a position, an edit command and an
// event editor. Every host call the component makes is printed.

#include "FakeHostLoop.h"

#include "platform/ski/QLSkiHostIids.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace fakehost;
using namespace Steinberg;
using namespace qlski;

namespace
{
// Null gives an empty string, and a unit outside ASCII becomes a question mark, which keeps the
// printed lines plain.
std::string narrow (const char16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += *text < 128 ? (char) *text : '?';
    return out;
}

// Turns each byte into one unit, which is exact for ASCII text; it does not decode UTF-8.
std::u16string widen (const std::string& text)  { return std::u16string (text.begin(), text.end()); }

void call (const std::string& line)  { say ("call " + line); }

/** Reference counting for the stand-in objects; each counts its references and goes at zero. */
template <class... Interfaces>
class Counted : public Interfaces...
{
public:
    // Virtual because release deletes through this base, and the derived destructors give back the
    // references their objects hold.
    virtual ~Counted() = default;
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        *object = nullptr;
        // An object with two interfaces contains two FUnknown bases, so a direct cast would be
        // ambiguous. Going through the first interface settles that, and gives the same FUnknown
        // address each time, which is what callers compare to see whether two pointers mean one
        // object.
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<FUnknown*> (static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*> (this));
        (void) std::initializer_list<int> { (answer<Interfaces> (iid, object), 0)... };
        if (*object == nullptr)
            return kNoInterface;
        // The caller gets a reference of its own and has to release it. A refused query returns
        // above without changing the count.
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override  { return (uint32) ++references; }
    uint32 PLUGIN_API release() override
    {
        // The count after the decrement is kept in a local, since the member is gone once the
        // object has deleted itself.
        const int remaining = --references;
        if (remaining == 0)
            delete this;
        return (uint32) remaining;
    }

private:
    template <class Interface>
    void answer (const TUID iid, void** object)
    {
        // The pack in queryInterface calls this for each interface in order. Testing for null
        // keeps a later one from overwriting an answer already found.
        if (*object == nullptr && FUnknownPrivate::iidEqual (iid, Interface::iid))
            *object = static_cast<Interface*> (this);
    }
    // A new object starts with its maker's reference. That is why functions here that make an
    // object just return it: the first reference passes to the caller.
    std::atomic<int> references { 1 };
};

// For objects the host keeps and also hands out: the caller's release then takes away the added
// reference and leaves the host's own. Null passes through, so a getter can use it on a pointer
// that may be empty.
template <class T>
T* withRef (T* object)
{
    if (object != nullptr)
        object->addRef();
    return object;
}

//==============================================================================
struct Settings
{
    bool hasProject = false, hasPool = false, hasAccess = true, hasFactory = true, hasContext2 = true;
    bool refuseAdd = false, clipWithoutStream = false, unusableStream = false, noEditor = false;
    float rate = 48000;
    int depth = 24;
    long long frames = 240000;
    double position = 0;
    std::string poolFolder = "/pool/Audio", projectFolder = "/projects/Session";
    int poolFolderLength = -1;   // fill the whole buffer with this many units, unterminated
} settings;

class HostPath final : public Counted<IHostPath>
{
public:
    std::u16string text;
    tresult PLUGIN_API setText (const Text16* t) override  { text = t; return kResultOk; }
    tresult PLUGIN_API getText (Text16* buffer, int32 capacity) override
    {
        // The capacity counts 16-bit units, hence the multiplication for memcpy. Text as long as
        // the buffer or longer is cut and gets no zero: four units in a buffer of four come back
        // unterminated, three get their zero at index 3.
        const auto n = std::min ((size_t) capacity, text.size());
        std::memcpy (buffer, text.data(), n * sizeof (Text16));
        if (n < (size_t) capacity)
            buffer[n] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API appendComponent (const Text16* component) override
    {
        // The separator is added without looking at what is there: /pool/Audio and a.wav give
        // /pool/Audio/a.wav, and a component appended to an empty path starts with a slash.
        text += u"/";
        text += component;
        return kResultOk;
    }
};

class StreamState final : public Counted<IStreamState>
{
public:
    bool PLUGIN_API isUsable() override  { return ! settings.unusableStream; }
};

class AudioStream final : public Counted<IAudioStream>
{
public:
    int64 PLUGIN_API getLengthInFrames() override  { call ("getLengthInFrames"); return settings.frames; }
    IStreamState* PLUGIN_API getState() override   { return new StreamState(); }
};

class AudioClip;

class Medium final : public Counted<IMedium>
{
public:
    std::string file;
    AudioClip* clip = nullptr;   // not owned: the clip owns its medium
    tresult PLUGIN_API setFile (IHostPath* path) override
    {
        // The cast relies on the component passing paths it got from this host. The text is
        // copied, so changing the path object later doesn't rename the medium.
        file = narrow (static_cast<HostPath*> (path)->text.c_str());
        call ("setFile " + file);
        return kResultOk;
    }
    IAudioClip* PLUGIN_API getAudioClip() override;
};

class AudioClip final : public Counted<IAudioClip>
{
public:
    // The clip owns its medium through the medium's first reference, while the medium points back
    // without one. Counting both directions would make a ring that keeps the two alive for good.
    AudioClip() : medium (new Medium())  { medium->clip = this; }
    // Someone else may still hold the medium when the clip goes. Its back pointer is cleared
    // before the release, so getAudioClip on such a medium answers null and not a dead clip.
    ~AudioClip() override  { medium->clip = nullptr; medium->release(); }
    IMedium* PLUGIN_API getMedium() override  { return withRef<IMedium> (medium); }
    IAudioStream* PLUGIN_API getAudioStream() override  { return settings.clipWithoutStream ? nullptr : new AudioStream(); }
    Medium* medium;
};

// Defined down here because the conversion to IAudioClip needs the full AudioClip class, which is
// only declared ahead of Medium.
IAudioClip* PLUGIN_API Medium::getAudioClip()  { return withRef<IAudioClip> (clip); }

class MediaPool final : public Counted<IMediaPool>
{
public:
    ~MediaPool() override  { for (auto* m : media) m->release(); }
    IMedium* PLUGIN_API findMedium (IHostPath* path) override
    {
        const auto wanted = narrow (static_cast<HostPath*> (path)->text.c_str());
        // Compares the whole path text. The match is returned with a reference of its own, and
        // unlike addMedium the search prints nothing.
        for (auto* m : media)
            if (m->file == wanted)
                return withRef<IMedium> (m);
        return nullptr;
    }
    tresult PLUGIN_API addMedium (IMedium* medium) override
    {
        call ("addMedium " + static_cast<Medium*> (medium)->file);
        // The attempt is printed before the refusal, and a refused medium gains no reference, so
        // the component remains its only holder besides the clip.
        if (settings.refuseAdd)
            return kResultFalse;
        auto* m = static_cast<Medium*> (medium);
        m->addRef();
        if (m->clip != nullptr)
            m->clip->addRef();   // the pool keeps the clip alive with its medium
        media.push_back (m);
        return kResultOk;
    }
    tresult PLUGIN_API getFolder (IHostPath* path) override
    {
        auto* p = static_cast<HostPath*> (path);
        // A length of 0 or more replaces the folder by that many x units. Reading it with getText
        // into a buffer of that capacity or less then gives text without a terminating zero, the
        // case a caller must cope with.
        if (settings.poolFolderLength >= 0)
            p->text = std::u16string ((size_t) settings.poolFolderLength, u'x');
        else
            p->setText (widen (settings.poolFolder).c_str());
        return kResultOk;
    }
    std::vector<Medium*> media;
};

class Node final : public Counted<INode>
{
public:
    std::string name, kind;
    bool selected = false;
    std::vector<Node*> children;
    // A node holds one reference to each child, so releasing the root takes down the tree, except
    // for nodes someone else still holds.
    ~Node() override  { for (auto* c : children) c->release(); }
    int32 PLUGIN_API countChildren() override  { return (int32) children.size(); }
    INode* PLUGIN_API getChild (int32 i) override  { return i < (int32) children.size() ? withRef<INode> (children[(size_t) i]) : nullptr; }
    bool PLUGIN_API isKind (const char* k) override
    {
        const std::string wanted (k);
        // A track answers to both "audio" and "track", a folder to "folder". Nodes from makeNode
        // have no kind set and answer to neither.
        return kind == "track" ? (wanted == "audio" || wanted == "track") : wanted == kind;
    }
    bool PLUGIN_API isSelected() override  { return selected; }
    // The three setters print the name of the event passed in, not of the node they are called on,
    // and store nothing. A test reads the values from the output.
    tresult PLUGIN_API setEventStart (INode* e, double v, int32 f) override   { return event ("setEventStart", e, v, f); }
    tresult PLUGIN_API setEventLength (INode* e, double v, int32 f) override  { return event ("setEventLength", e, v, f); }
    tresult PLUGIN_API setEventOffset (INode* e, double v, int32 f) override  { return event ("setEventOffset", e, v, f); }

private:
    tresult event (const char* what, INode* e, double v, int32 f)
    {
        call (std::string (what) + " " + static_cast<Node*> (e)->name + " " + number (v) + " " + std::to_string (f));
        return kResultOk;
    }
};

class FolderQuery final : public Counted<IFolderQuery>
{
public:
    IHostPath* PLUGIN_API getPath() override
    {
        auto* path = new HostPath();
        path->text = widen (settings.projectFolder);
        return path;
    }
};

// Both interfaces bring in FUnknown; Counted answers for it through IProject, the first in the
// list, so that order is part of the object's identity.
class Project final : public Counted<IProject, INode>
{
public:
    // Both members start with one reference, held by the project and given back in its destructor.
    Node* root = new Node();
    MediaPool* pool = new MediaPool();
    int events = 0;
    ~Project() override  { root->release(); pool->release(); }
    IMediaPool* PLUGIN_API getMediaPool() override  { return settings.hasPool ? withRef<IMediaPool> (pool) : nullptr; }
    float PLUGIN_API getSampleRate() override       { return settings.rate; }
    int32 PLUGIN_API getBitDepth() override         { return settings.depth; }
    IFolderQuery* PLUGIN_API getFolderQuery() override  { return new FolderQuery(); }
    INode* PLUGIN_API makeNode (INode* parent) override
    {
        // The parent is printed but not given the new node, so the tree's child counts stay as
        // they were. Events are named event1, event2 and so on over the life of the project, and
        // the caller owns the node it gets.
        call ("makeNode " + (parent != nullptr ? static_cast<Node*> (parent)->name : std::string ("none")));
        auto* node = new Node();
        node->name = "event" + std::to_string (++events);
        return node;
    }
    // As the root node: the tree.
    int32 PLUGIN_API countChildren() override  { return root->countChildren(); }
    INode* PLUGIN_API getChild (int32 i) override  { return root->getChild (i); }
    bool PLUGIN_API isKind (const char*) override  { return false; }
    bool PLUGIN_API isSelected() override  { return false; }
    tresult PLUGIN_API setEventStart (INode*, double, int32) override  { return kNotImplemented; }
    tresult PLUGIN_API setEventLength (INode*, double, int32) override { return kNotImplemented; }
    tresult PLUGIN_API setEventOffset (INode*, double, int32) override { return kNotImplemented; }
} * project = nullptr;

class ProjectAccess final : public Counted<IProjectAccess>
{
public:
    IProject* PLUGIN_API getActiveProject() override
    {
        // Asked afresh on each call, so after noproject the next call gives null even though the
        // object still exists.
        return settings.hasProject && project != nullptr ? withRef<IProject> (project) : nullptr;
    }
    tresult PLUGIN_API addListener (IProjectNotification* l) override
    {
        void* base = nullptr;
        // The listener is asked at once for its own notification interface, as a host would do,
        // and the result code is printed in hex: 0 when the component admits to it.
        const auto asked = l->queryInterface (IProjectNotification::iid, &base);
        char code[16];
        std::snprintf (code, sizeof (code), "%x", (unsigned) asked);
        call (std::string ("addListener query ") + code);
        return kResultOk;
    }
    tresult PLUGIN_API removeListener (IProjectNotification*) override  { call ("removeListener"); return kResultOk; }
};

class PositionSource final : public Counted<IPositionSource>
{
public:
    double PLUGIN_API getPosition() override  { return settings.position; }
};

class EventEditor final : public Counted<IEventEditor, INode>
{
public:
    tresult PLUGIN_API setClip (INode* e, IAudioClip* c) override
    {
        // The file name is read through the clip's medium at this moment, so it shows what setFile
        // stored before this call; on a fresh medium it is empty. The event must be a Node of this
        // host and the clip an AudioClip, as the casts don't check.
        call ("setClip " + static_cast<Node*> (e)->name + " " + static_cast<AudioClip*> (c)->medium->file);
        return kResultOk;
    }
    int32 PLUGIN_API countChildren() override  { return 0; }
    INode* PLUGIN_API getChild (int32) override  { return nullptr; }
    bool PLUGIN_API isKind (const char*) override  { return false; }
    bool PLUGIN_API isSelected() override  { return false; }
    // Prints the same form as the setters of Node, so the output doesn't tell whether the
    // component placed the event through the editor or through a tree node.
    tresult PLUGIN_API setEventStart (INode* e, double v, int32 f) override   { return event ("setEventStart", e, v, f); }
    tresult PLUGIN_API setEventLength (INode* e, double v, int32 f) override  { return event ("setEventLength", e, v, f); }
    tresult PLUGIN_API setEventOffset (INode* e, double v, int32 f) override  { return event ("setEventOffset", e, v, f); }

private:
    tresult event (const char* what, INode* e, double v, int32 f)
    {
        call (std::string (what) + " " + static_cast<Node*> (e)->name + " " + number (v) + " " + std::to_string (f));
        return kResultOk;
    }
};

class EditCommand final : public Counted<IEditCommand>
{
public:
    tresult PLUGIN_API setIntSetting (int32 v) override  { call ("setIntSetting " + std::to_string (v)); return kResultOk; }
    tresult PLUGIN_API insertEvent (IEventEditor*, INode* e) override
    {
        // Reports the event and leaves the tree unchanged; the editor argument isn't looked at.
        call ("insertEvent " + static_cast<Node*> (e)->name);
        return kResultOk;
    }
};

class HostFactory final : public Counted<IHostFactory>
{
public:
    tresult PLUGIN_API createInstance (const TUID iid, void** object) override
    {
        *object = nullptr;
        // With hasAccess off this test fails, the ones below don't match either, and the component
        // gets null with kNoInterface. noEditor works the same way at the end. What is made
        // carries its first reference over to the caller.
        if (FUnknownPrivate::iidEqual (iid, IProjectAccess::iid) && settings.hasAccess) *object = static_cast<IProjectAccess*> (new ProjectAccess());
        else if (FUnknownPrivate::iidEqual (iid, IHostPath::iid))       *object = static_cast<IHostPath*> (new HostPath());
        else if (FUnknownPrivate::iidEqual (iid, IAudioClip::iid))      *object = static_cast<IAudioClip*> (new AudioClip());
        else if (FUnknownPrivate::iidEqual (iid, IPositionSource::iid)) *object = static_cast<IPositionSource*> (new PositionSource());
        else if (FUnknownPrivate::iidEqual (iid, IEditCommand::iid))    *object = static_cast<IEditCommand*> (new EditCommand());
        else if (FUnknownPrivate::iidEqual (iid, IEventEditor::iid) && ! settings.noEditor) *object = static_cast<IEventEditor*> (new EventEditor());
        return *object != nullptr ? kResultOk : kNoInterface;
    }
};

class HostContext final : public Counted<FUnknown>
{
public:
    HostFactory* factory = new HostFactory();
    ~HostContext() override  { factory->release(); }
    // Replaces the general answer of Counted, so the two interfaces can be withheld by settings.
    // Any other interface is refused, FUnknown included. A query for IHostContext2 gets the
    // context itself back, as its FUnknown and with a new reference.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        *object = nullptr;
        if (FUnknownPrivate::iidEqual (iid, IHostFactory::iid) && settings.hasFactory)
            *object = withRef<IHostFactory> (factory);
        else if (FUnknownPrivate::iidEqual (iid, IHostContext2::iid) && settings.hasContext2)
            *object = withRef<FUnknown> (this);
        return *object != nullptr ? kResultOk : kNoInterface;
    }
};

/** "tree t0 f( t1 ) t1": audio tracks (1 selected, 0 not), folders with their children. */
void buildTree (std::istringstream& words, Node* parent, int& count)
{
    std::string token;
    // The nested calls read from one stream, so a closing bracket ends just the level that meets
    // it, and the end of the line ends the rest. For "t0 f( t1 ) t1" the first level gets a track,
    // a folder and a selected track, and the folder gets one selected track.
    while (words >> token && token != ")")
    {
        auto* node = new Node();
        // count is shared by the levels, so nodes are numbered in the order they are read: in the
        // example above the folder is node2, its child node3 and the last track node4.
        node->name = "node" + std::to_string (++count);
        if (token == "f(")
        {
            node->kind = "folder";
            buildTree (words, node, count);
        }
        else
        {
            node->kind = "track";
            // Exactly t1 selects; any other word that isn't a bracket makes an unselected track.
            node->selected = token == "t1";
        }
        parent->children.push_back (node);
    }
}

std::string hexOf (const char* bytes, int n)
{
    std::string out;
    char two[3];
    for (int i = 0; i < n; ++i)
    {
        // Without the cast a byte of 0x80 or more would be a negative char where char is signed,
        // widen to eight digits and be cut to FF. The three bytes hold two digits and the
        // terminator.
        std::snprintf (two, sizeof (two), "%02X", (unsigned char) bytes[i]);
        out += two;
    }
    return out;
}
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        say (std::string ("dlopen failed ") + dlerror());
        return 3;
    }
    auto initDll = reinterpret_cast<bool (*)()> (dlsym (library, "InitDll"));
    auto exitDll = reinterpret_cast<bool (*)()> (dlsym (library, "ExitDll"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));
    auto dispatch = reinterpret_cast<void (*) (int)> (dlsym (library, "ql_companion_dispatch"));
    say (std::string ("exports ") + (initDll && exitDll && getFactory && dispatch ? "complete" : "incomplete") + " "
         + (dlsym (library, "_ZN4juce6String9fromUTF8EPKci") ? "juce-visible" : "juce-hidden"));
    // The commands and the idle step call these four without testing them, so the program stops
    // here with code 4 if one is absent.
    if (! (initDll && exitDll && getFactory && dispatch))
        return 4;

    project = new Project();
    auto* context = new HostContext();
    IPluginFactory* factory = nullptr;
    IPluginBase* component = nullptr;
    bool juceRunning = false;

    runCommandLoop ([&] (const std::string& line)
    {
        std::istringstream words (line);
        std::string command;
        words >> command;
        if (command == "init")
        {
            juceRunning = initDll();
            say ("init " + std::to_string (juceRunning));
        }
        else if (command == "exit")
        {
            const bool result = exitDll();
            say ("exit " + std::to_string (result));
        }
        else if (command == "factory")
        {
            factory = getFactory();
            auto* again = getFactory();
            // addRef reports the new count, and taking off 1 leaves the references from the two
            // getFactory calls. A shared factory goes from 2 to 3 and prints 2. The two releases
            // undo this addRef and the second getFactory, so one reference remains in factory for
            // the end of main.
            const auto references = again->addRef() - 1;   // with the second call's reference
            again->release();
            again->release();
            PFactoryInfo info;
            factory->getFactoryInfo (&info);
            PClassInfo2 classInfo;
            IPluginFactory2* factory2 = nullptr;
            factory->queryInterface (IPluginFactory2::iid, (void**) &factory2);
            factory2->getClassInfo2 (0, &classInfo);
            factory2->release();
            say ("factory same " + std::to_string (again == factory) + " refs " + std::to_string (references)
                 + " vendor " + info.vendor + " flags " + std::to_string (info.flags) + " classes " + std::to_string (factory->countClasses()));
            say ("class " + std::string (classInfo.category) + " " + classInfo.name + " " + classInfo.version
                 + " cardinality " + std::to_string (classInfo.cardinality) + " flags " + std::to_string (classInfo.classFlags)
                 + " subcategories '" + classInfo.subCategories + "' vendor '" + classInfo.vendor + "' sdk '" + classInfo.sdkVersion
                 + "' cid " + hexOf (classInfo.cid, 16) + " email " + std::string (info.email).substr (0, 7));
        }
        else if (command == "create")
        {
            PClassInfo info;
            factory->getClassInfo (0, &info);
            void* object = nullptr;
            // Makes the first class the factory lists, taking its id from the factory itself. The
            // reference that comes with the object is the one held in component.
            const auto result = factory->createInstance (info.cid, IPluginBase::iid, &object);
            component = static_cast<IPluginBase*> (object);
            say ("create " + std::to_string (result));
        }
        else if (command == "query")
        {
            std::string which; words >> which;
            // Any word other than the two names tested here asks for IProjectNotification.
            const FUID& iid = which == "FUnknown" ? FUnknown::iid : which == "IPluginBase" ? IPluginBase::iid : IProjectNotification::iid;
            TUID id;
            iid.toTUID (id);
            // Starts as a value that isn't null, so a refused query prints null only if the
            // component cleared the pointer itself, as the interface rules demand.
            void* object = reinterpret_cast<void*> (1);
            const auto result = component->queryInterface (id, &object);
            std::string references = "-";
            if (object != nullptr)
            {
                // Gives back the reference the query added and prints what remains, which should
                // equal the count before the query.
                references = std::to_string (static_cast<FUnknown*> (object)->release());
            }
            char code[16];
            std::snprintf (code, sizeof (code), "%x", (unsigned) result);
            say ("query " + std::string (code) + (object == nullptr ? " null" : " object") + " refs " + references);
        }
        else if (command == "initialize")
        {
            std::string option;
            while (words >> option)
            {
                // These switches stay off for the rest of the run. nocontext is different in kind:
                // the component is given a null context, where the others give it one that refuses
                // certain requests.
                if (option == "nofactory") settings.hasFactory = false;
                else if (option == "nocontext2") settings.hasContext2 = false;
                else if (option == "noaccess") settings.hasAccess = false;
                else if (option == "nocontext") context = nullptr;
            }
            say ("initialize " + std::to_string (component->initialize (context)));
        }
        else if (command == "terminate")  say ("terminate " + std::to_string (component->terminate()));
        else if (command == "addref")     say ("addref " + std::to_string (component->addRef()));
        else if (command == "release")
        {
            const auto remaining = component->release();
            say ("release " + std::to_string (remaining));
            // Forgotten once the count reaches 0, so the clean-up at the end of main doesn't
            // release a deleted component. The commands that use the component need a new create
            // first.
            if (remaining == 0)
                component = nullptr;
        }
        else if (command == "project")
        {
            settings.hasProject = true;
            words >> settings.rate >> settings.depth;
        }
        else if (command == "noproject")  settings.hasProject = false;
        else if (command == "pool")       settings.hasPool = true;
        else if (command == "poolfolder") settings.poolFolder = restAfter (line, 1);
        else if (command == "poolfolderlength") words >> settings.poolFolderLength;
        else if (command == "projectfolder") settings.projectFolder = restAfter (line, 1);
        else if (command == "frames")     words >> settings.frames;
        else if (command == "position")   words >> settings.position;
        else if (command == "refuse")
        {
            std::string what; words >> what;
            if (what == "add") settings.refuseAdd = true;
            else if (what == "stream") settings.clipWithoutStream = true;
            else if (what == "usable") settings.unusableStream = true;
            else if (what == "editor") settings.noEditor = true;
        }
        else if (command == "tree")
        {
            int count = 0;
            // Nodes are added to what the root already has, so a second tree command extends the
            // first, and its names start again at node1.
            buildTree (words, project->root, count);
        }
        else if (command == "mark")
            say (line);
    },
    [&] { dispatch (2); });

    // The order matters: the component goes first, then the factory that made it, and the module
    // is shut down last, since their code may still rely on what InitDll set up. exitDll is called
    // here only if the latest init succeeded.
    if (component != nullptr)
        component->release();
    if (factory != nullptr)
        factory->release();
    if (juceRunning)
        exitDll();
    say ("exiting");
    return 0;
}
