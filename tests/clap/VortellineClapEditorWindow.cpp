// Opens a CLAP plug-in's GUI in a real top-level window of its own, as a
// host does: the GUI is embedded into the window (X11 on Linux, Win32 on
// Windows) and the main thread runs the event loop, serving the plug-in's
// timers. The window sits borderless at the screen's top-left corner, so
// that a screenshot of the screen's corner shows the GUI alone.
//
// Prints "shown" once the plug-in's window is on screen and has drawn for a
// moment, then keeps it open until the file CLOSE_REQUEST exists (or a
// minute has passed), and exits 0 only if every GUI call succeeded and the
// plug-in kept to CLAP's rules.
//
// Usage: vortelline-clap-editor-window CLAP CLOSE_REQUEST

#include "ClapHostWindow.h"
#include "ClapToolSession.h"

#include <fstream>
#include <iostream>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto pollInterval = std::chrono::milliseconds (20);
constexpr auto drawingTime = std::chrono::seconds (2);
constexpr auto patience = std::chrono::minutes (1);

bool fileExists (const std::string& path)
{
    return std::ifstream (path).good();
}

// Runs the loop until the close request; true if the GUI came on screen.
bool showUntilClosed (ClapHostedPlugin& plugin, ClapHostWindow& window, const std::string& closeRequest)
{
    const auto started = Clock::now();
    std::optional<Clock::time_point> onScreenSince;
    bool announced = false;

    window.runEventLoop (pollInterval, [&] {
        plugin.runMainThreadTasks();
        const auto child = window.embeddedChild();

        if (! onScreenSince && child && child->shown)
            onScreenSince = Clock::now();

        if (onScreenSince && ! announced && Clock::now() - *onScreenSince >= drawingTime)
        {
            std::cout << "shown" << std::endl;
            announced = true;
        }

        // Hosts close a GUI from their running event loop, which the
        // plug-in's window may still need while it goes.
        return ! ((announced && fileExists (closeRequest)) || Clock::now() - started > patience);
    });

    return announced;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vortelline-clap-editor-window CLAP CLOSE_REQUEST\n";
        return 2;
    }

    const auto session = ClapToolSession::open (argv[1]);

    if (session == nullptr)
        return 1;

    auto& plugin = session->plugin();

    const auto* gui = plugin.gui();
    const auto* api = ClapHostWindow::api();
    uint32_t width = 0, height = 0;

    if (gui == nullptr || ! gui->is_api_supported (&plugin.plugin(), api, false) || ! plugin.createGui (api, false)
        || ! gui->get_size (&plugin.plugin(), &width, &height))
    {
        std::cerr << "the plug-in offers no GUI to embed in a " << api << " window\n";
        return 1;
    }

    std::string error;
    const auto window = ClapHostWindow::open ((int) width, (int) height, error);
    if (window == nullptr)
    {
        std::cerr << error << '\n';
        return 1;
    }

    const auto parent = window->clapWindow();
    if (! gui->set_parent (&plugin.plugin(), &parent) || ! gui->show (&plugin.plugin()))
    {
        std::cerr << "embedding the GUI in a window failed\n";
        return 1;
    }

    const auto shown = showUntilClosed (plugin, *window, argv[2]);
    const auto hidden = gui->hide (&plugin.plugin());
    plugin.destroyGui();
    const auto withoutMisuses = session->closeWithoutMisuses();
    std::cout << "closed" << std::endl;

    if (! shown)
        std::cerr << "the GUI's window did not come on screen\n";

    return shown && hidden && withoutMisuses ? 0 : 1;
}
