/*
 * Ties a library, a host and a plug-in into one session and reports to standard error.
 */
#include "ClapToolSession.h"

#include <iostream>

std::unique_ptr<ClapToolSession> ClapToolSession::open (const std::string& path)
{
    auto session = std::make_unique<ClapToolSession>();
    std::string error;
    session->library = ClapLibrary::load (path, error);

    // Skipped when loading failed, so the single null check below covers both failures and error
    // keeps its reason.
    if (session->library != nullptr)
        session->instance = ClapHostedPlugin::create (*session->library, session->host, error);

    if (session->instance == nullptr)
    {
        std::cerr << "cannot create the plug-in: " << error << '\n';
        return nullptr;
    }

    return session;
}

bool ClapToolSession::closeWithoutMisuses()
{
    // Destroyed first so that rules broken during destruction are counted too; plugin() must not
    // be used afterwards.
    instance.reset();

    for (const auto& misuse : host.misuses())
        std::cerr << "the plug-in broke a CLAP rule: " << misuse << '\n';

    return host.misuses().empty();
}
