// XML property lists through the runtime layer, read with each mutability option, and written
// back out when they parse.
#include "FuzzSupport.h"

#include "foundation/values/QLCFPropertyList.h"
#include "foundation/values/QLCFXmlForms.h"
#include "platform/cflite/CFLite.h"

// Gives the same bytes to three readers in turn: the XML data call, propertyListFromMemoryBlock
// and the QLCFPropertyList constructor, which takes them as text. Only the first reader's value is
// also written out and deep-copied.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    CFDataRef bytes = CFDataCreate (kCFAllocatorDefault, input.bytes, (CFIndex) input.length);
    CFStringRef error = nullptr;
    // The remainder stays within the three mutability options, 0 to 2: selector 5 gives 2, mutable
    // containers and leaves.
    CFPropertyListRef value = CFPropertyListCreateFromXMLData (kCFAllocatorDefault, bytes, input.selector % 3, &error);
    // The caller owns the error string, and CFRelease must not be given null.
    if (error != nullptr)
        CFRelease (error);

    if (value != nullptr)
    {
        if (CFDataRef written = CFPropertyListCreateXMLData (kCFAllocatorDefault, value))
            CFRelease (written);
        if (CFPropertyListRef copy = CFPropertyListCreateDeepCopy (kCFAllocatorDefault, value, kCFPropertyListMutableContainersAndLeaves))
            CFRelease (copy);
        CFRelease (value);
    }
    CFRelease (bytes);

    const juce::MemoryBlock block (input.bytes, input.length);
    if (CFPropertyListRef fromBlock = propertyListFromMemoryBlock (block))
        CFRelease (fromBlock);

    const QLCFPropertyList fromText (qlfuzz::text (input.bytes, input.length));
    return 0;
}
