#pragma once

#include <memory>

// On Linux the framework's messages need a thread that dispatches them, and a
// CLAP host offers none of its own until the editor asks for a timer: the
// framework's own message thread runs while any instance lives, as it does
// for the other Linux formats. Elsewhere the host's message loop serves.
class ClapMessageThread
{
public:
    ClapMessageThread();
    ~ClapMessageThread();
    ClapMessageThread (const ClapMessageThread&) = delete;
    ClapMessageThread& operator= (const ClapMessageThread&) = delete;

private:
    struct Running;
    std::unique_ptr<Running> running;
};
