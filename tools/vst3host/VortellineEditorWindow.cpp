// Opens a VST3 bundle's editor in a real top-level window, as a Windows host
// does (Vst3EditorWindow).
//
// Prints "shown" once the view has been attached and drawn for a moment, then
// keeps the window open until the file CLOSE_REQUEST exists (or a minute has
// passed), and exits 0 only if attaching and removing the view succeeded.
//
// --scale FACTOR hands the view a content scale factor once it is attached,
// as hosts do on a display scaled to 150 or 200 %.
// --time-repaints COUNT, once the editor has drawn, has the window repainted
// whole COUNT times, each painted at once as Windows asks for it, and prints
// how long those repaints took.
//
// Usage: vortelline-editor-window [--scale FACTOR] [--time-repaints COUNT]
//                                 BUNDLE CLOSE_REQUEST

#include "Vst3EditorWindow.h"
#include "Vst3Plugin.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr std::chrono::seconds drawingTime { 2 };
constexpr std::chrono::minutes patience { 1 };
constexpr double millisecondsPerSecond = 1000.0;
constexpr double percent = 100.0;

struct Options
{
    double scale = 1.0;
    int repaintsToTime = 0;
    std::string bundle, closeRequest;
};

bool fileExists (const std::string& path)
{
    return GetFileAttributesA (path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

double secondsNow()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency (&frequency);
    QueryPerformanceCounter (&now);
    return (double) now.QuadPart / (double) frequency.QuadPart;
}

// Each repaint invalidates the whole window with the plug-in's inside it
// and has them painted before RedrawWindow returns.
void timeFullRepaints (HWND window, int count, double scale)
{
    std::vector<double> milliseconds;

    for (int i = 0; i < count; ++i)
    {
        const auto start = secondsNow();
        RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        milliseconds.push_back ((secondsNow() - start) * millisecondsPerSecond);
    }

    std::sort (milliseconds.begin(), milliseconds.end());
    const auto mean = std::accumulate (milliseconds.begin(), milliseconds.end(), 0.0) / (double) count;
    std::cout << std::fixed << std::setprecision (2) << "full repaint at " << scale * percent << " %: median "
              << milliseconds[milliseconds.size() / 2] << " ms, mean " << mean << " ms, slowest "
              << milliseconds.back() << " ms over " << count << std::endl;
}

bool parseOptions (int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument == "--scale" && i + 1 < argc)
            options.scale = std::atof (argv[++i]);
        else if (argument == "--time-repaints" && i + 1 < argc)
            options.repaintsToTime = std::atoi (argv[++i]);
        else
            positional.push_back (argument);
    }

    if (positional.size() != 2 || options.scale <= 0.0 || options.repaintsToTime < 0)
        return false;

    options.bundle = positional[0];
    options.closeRequest = positional[1];
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (! parseOptions (argc, argv, options))
    {
        std::cerr << "usage: vortelline-editor-window [--scale FACTOR] [--time-repaints COUNT] BUNDLE CLOSE_REQUEST\n";
        return 2;
    }

    std::string error;
    const auto loaded = Vst3Plugin::createFromBundle (options.bundle, error);
    auto& plugin = loaded.plugin;
    if (plugin == nullptr)
    {
        std::cerr << "cannot create the plug-in: " << error << '\n';
        return 1;
    }

    auto window = Vst3EditorWindow::open (plugin->controller(), error);
    if (window == nullptr)
    {
        std::cerr << error << '\n';
        return 1;
    }

    if (options.scale != 1.0 && ! window->setContentScale (options.scale))
    {
        std::cerr << "the editor view takes no content scale factor\n";
        return 1;
    }

    window->runMessagesFor (drawingTime);

    if (options.repaintsToTime > 0)
        timeFullRepaints (window->hostWindow(), options.repaintsToTime, options.scale);

    std::cout << "shown" << std::endl;
    window->runMessagesUntil ([&] { return fileExists (options.closeRequest); }, patience);

    const auto removed = window->close();
    window.reset();
    std::cout << "closed" << std::endl;
    return removed ? 0 : 1;
}
