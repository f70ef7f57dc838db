#pragma once

#include <atomic>

/** Mirror of the preference "flacInterop": the FLAC reader takes its value when the metadata
    gateway creates it. The main content component sets it whenever the preference changes; it is
    false until then. Read from scanner and worker threads, hence atomic. */
extern std::atomic<bool> flacInterop;
