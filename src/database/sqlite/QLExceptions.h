#pragma once

#include <stdexcept>
#include <string>

/** The exceptions of the SQLite layer. Only UnknownError (a step that failed with an error or
    misuse code) ever reaches a caller; SQLError is thrown and caught inside QLSQLite::execute. */
namespace QLExceptions
{
class Except : public std::runtime_error
{
public:
    explicit Except (const std::string& text) : std::runtime_error (text) {}
};

class SQLError : public Except
{
public:
    explicit SQLError (const std::string& message) : Except ("SQLError: " + message) {}
};

class UnknownError : public Except
{
public:
    explicit UnknownError (const std::string& message) : Except ("UnknownError: " + message) {}
};
}
