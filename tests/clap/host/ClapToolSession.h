#pragma once

#include "ClapHost.h"
#include "ClapHostedPlugin.h"
#include "ClapLibrary.h"

#include <memory>
#include <string>

// What each command-line tool does around its own work: loads the file,
// creates its one plug-in, and at the end destroys it and tells of every
// CLAP rule the plug-in broke meanwhile.
class ClapToolSession
{
public:
    // Prints why to standard error, and gives nothing, when the file does
    // not load or the plug-in is not created.
    static std::unique_ptr<ClapToolSession> open (const std::string& path);

    ClapHostedPlugin& plugin() { return *instance; }

    // Destroys the plug-in and prints the rules it broke; true when none.
    bool closeWithoutMisuses();

private:
    // Destroyed in reverse: the plug-in before the host it calls and the
    // library its code lives in.
    std::unique_ptr<ClapLibrary> library;
    ClapHost host;
    std::unique_ptr<ClapHostedPlugin> instance;
};
