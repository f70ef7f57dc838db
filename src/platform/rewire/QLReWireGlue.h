#pragma once

#include <memory>
#include <string>

/**
    The device side of the ReWire library glue: what a device calls to open and close its link
    to the ReWire library that host and device share. The SDK's own glue is proprietary and not
    here; this layer loads the library the same way it is found on Windows, in the folder
    "Propellerhead Software/ReWire" under the program-files folder (QL_PROGRAM_FILES, else
    /usr/local/lib), trying "ReWireDebug.so", "ReWireBeta.so", then "ReWire.so", and resolves
    the library's eleven RWD*Imp functions.

    open answers 1 on success, else the library's error code (or one of ours below, when the
    library cannot be loaded), which the device hands to the host unchanged.
*/
class QLReWireGlue
{
public:
    /** Ours: no library in the folder, or one lacking a function. */
    static constexpr int errorLibraryNotFound = 2;
    static constexpr int errorFunctionMissing = 3;

    virtual ~QLReWireGlue() = default;

    virtual int open (int deviceVersion) = 0;
    /** Closes the link and unloads the library when the library agrees (answers 1). */
    virtual int close() = 0;

    /** The glue of the process: the dlopen one unless tests put another in. */
    static QLReWireGlue& current();
    static void install (QLReWireGlue* glue);

    /** The folder the library is looked for in. */
    static std::string libraryFolder();
};

/** The glue over dlopen. */
class QLDynamicReWireGlue final : public QLReWireGlue
{
public:
    ~QLDynamicReWireGlue() override;
    int open (int deviceVersion) override;
    int close() override;

private:
    struct Functions;
    void unload();

    void* library = nullptr;
    bool isOpen = false;
    std::unique_ptr<Functions> functions;
};
