#pragma once

#include <stdexcept>
#include <string>

// A step of the administration tool that cannot be done, with a one-line message for the
// person running it. Nothing is left half-done when it is thrown: operations that change
// several things either run in a transaction or undo what they did.
class CAdminError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
