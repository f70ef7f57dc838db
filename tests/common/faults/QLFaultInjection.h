#pragma once

#include <string>
#include <vector>

/** Chosen system calls of this process made to fail, as a disk that is full or broken would
    make them fail. The library that holds this interposes write, pwrite, writev, fwrite, fsync,
    fdatasync, close, rename, renameat and renameat2 for the whole process: a test executable
    linked with it (or any program started with it in LD_PRELOAD) sees its own calls, those of
    the framework and those of the libraries it uses (libFLAC, SQLite) fail.

    A rule names the call, the error it returns, and the folder it applies to: only calls on a
    file under that folder fail (a descriptor's file is what /proc/self/fd says; a rename fails
    when either name is under it). The first `skip` matching calls go through, then `count` of
    them fail (every later one when count is negative). A failing close still closes the
    descriptor, as the system's does.

    Started with LD_PRELOAD, the rule comes from QL_FAULT=call:error:folder[:skip[:count]],
    the error named EIO or ENOSPC (or given as a number). */
namespace qlfault
{
enum class Call { write, fsync, close, rename };

struct Rule
{
    Call call = Call::write;
    int error = 0;
    std::string folder;
    int skip = 0;
    int count = -1;
};

/** Replaces the rules in force; a rule with an empty folder fails nothing. A call that more
    than one rule names is counted by the first. */
void arm (const Rule& rule);
void arm (const std::vector<Rule>& rules);
void disarm();
/** How many calls the rules in force made fail so far. */
int failures();
/** How many calls matched the rules in force so far, those let through included. */
int matches();

const char* nameOf (Call call);

/** A rule in force for the life of the object. */
struct Armed
{
    explicit Armed (const Rule& rule)  { arm (rule); }
    explicit Armed (const std::vector<Rule>& rules)  { arm (rules); }
    ~Armed()  { disarm(); }
    Armed (const Armed&) = delete;
    Armed& operator= (const Armed&) = delete;
};
} // namespace qlfault
