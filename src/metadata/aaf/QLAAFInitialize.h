#pragma once

#include "QLJuce.h"

/** Stands for the AAF library being loaded with its shared plug-ins registered. Made by the first
    getInstance (the AAF export and the AAF reader ask before any other AAF work) and kept until
    shut-down; the library stays loaded. */
class QLAAFInitialize : public juce::DeletedAtShutdown
{
public:
    /** The singleton; null when the library cannot be loaded (the failure is logged and its code
        left in lastError). */
    static QLAAFInitialize* getInstance (int* lastError = nullptr);
    /** Forgets the singleton (tests), so the next getInstance loads again. */
    static void deleteInstance();

    ~QLAAFInitialize() override;

    /** Logs a failed call the program's way: an assertion, then the code in lower-case hex, the
        line and the source path run together. */
    static void logFailure (int code, int line, const char* source);

private:
    QLAAFInitialize() = default;
};
