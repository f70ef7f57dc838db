// Pyramix's messages on the answer pipe, read as the hello's answer: the whole message, its
// size field checked, the folder taken up to the first NUL within it.
#include "FuzzSupport.h"

#include "spotting/connectors/QLPyramixPipes.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    PyramixHelloAnswer answer;
    if (PyramixHelloAnswer::parse (data, size, answer))
        answer.folder.toStdString();
    return 0;
}
