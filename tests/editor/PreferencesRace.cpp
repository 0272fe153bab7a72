// Two processes choose the pedal's size at the same moment, again and
// again, each its own size, while a third reads the preferences file as
// often as it can: every read must find the file missing (before the first
// choice) or whole, and at the end it must hold one of the two choices, with
// nothing left beside it.
//
// Usage: vortelline-preferences-race                   runs the race in a
//                                                      folder of its own
//        vortelline-preferences-race FOLDER PERCENT    is one of the two writers

#include "editor/PedalPreferences.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>

// posix_spawn takes the environment explicitly, and POSIX leaves it to the program to declare this
// variable.
extern char** environ;
#endif

namespace
{
constexpr int choicesEach = 2000;
// Both must be sizes the pedal offers: keepSizePercent refuses others, and the writer would then
// report failure.
const std::string sizes[] { "150", "200" };

// Nothing while there is no file to open.
std::optional<std::string> read (const std::filesystem::path& file)
{
    // An empty file opens and gives an empty string, which counts as broken, whereas a missing
    // file gives nullopt.
    std::ifstream in (file, std::ios::binary);

    if (! in.is_open())
        return std::nullopt;

    return std::string { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// A nullopt equals no string, so a missing file is not whole. The reader in race lets it pass by
// testing has_value first; the check at the end does not.
bool isWhole (const std::optional<std::string>& contents)
{
    for (const auto& size : sizes)
        if (contents == "size=" + size + "\n")
            return true;

    return false;
}

int write (const std::filesystem::path& file, int percent)
{
    const PedalPreferences preferences (file);
    // Refusals are counted, not stopped at, so the writer keeps up the pressure for all its
    // choices. The result becomes the process's exit code, which race collects.
    int refused = 0;

    for (int i = 0; i < choicesEach; ++i)
        refused += preferences.keepSizePercent (percent) ? 0 : 1;

    if (refused > 0)
        std::cerr << "writer " << percent << ": " << refused << " of " << choicesEach << " choices were not kept\n";

    return refused == 0 ? 0 : 1;
}

#ifdef _WIN32
struct Writer
{
    PROCESS_INFORMATION process {};
};

Writer startWriter (const char*, const std::filesystem::path& folder, const std::string& percent)
{
    wchar_t self[MAX_PATH] {};
    // The program's own path is asked of the system, so the first argument goes unused on Windows.
    GetModuleFileNameW (nullptr, self, MAX_PATH);
    // The quotes keep a path with spaces in one argument. Widening the percentage character by
    // character is enough for digits.
    auto commandLine = L"\"" + std::wstring (self) + L"\" \"" + folder.wstring() + L"\" "
                     + std::wstring (percent.begin(), percent.end());
    STARTUPINFOW startup { sizeof (startup) };
    Writer writer;

    // CreateProcessW may write into the command line, so it gets the string's own buffer. A null
    // handle marks a writer that did not start, and the two functions below test for it.
    if (! CreateProcessW (self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &writer.process))
        writer.process.hProcess = nullptr;

    return writer;
}

bool isRunning (const Writer& writer)
{
    // A wait of zero milliseconds is a poll: WAIT_TIMEOUT means that the process has not ended.
    return writer.process.hProcess != nullptr && WaitForSingleObject (writer.process.hProcess, 0) == WAIT_TIMEOUT;
}

// Waits for the end, then closes both handles, so call it once per writer. The code starts at 1 so
// that a failed query reads as a failure.
int exitCodeOf (Writer& writer)
{
    if (writer.process.hProcess == nullptr)
        return -1;

    DWORD code = 1;
    WaitForSingleObject (writer.process.hProcess, INFINITE);
    GetExitCodeProcess (writer.process.hProcess, &code);
    CloseHandle (writer.process.hProcess);
    CloseHandle (writer.process.hThread);
    return (int) code;
}
#else
struct Writer
{
    pid_t process = -1;
    int status = -1;
    // Remembers that waitpid has already collected the child, which can be done only once; status
    // then holds its result.
    bool exited = false;
};

Writer startWriter (const char* self, const std::filesystem::path& folder, const std::string& percent)
{
    // The argument list needs writable characters, so these copies have to live until posix_spawn
    // returns. The list ends with a null pointer.
    std::string folderArgument = folder.string(), percentArgument = percent, program = self;
    char* arguments[] { program.data(), folderArgument.data(), percentArgument.data(), nullptr };
    Writer writer;

    if (posix_spawn (&writer.process, self, nullptr, nullptr, arguments, environ) != 0)
        writer.process = -1;

    return writer;
}

bool isRunning (Writer& writer)
{
    if (writer.process < 0 || writer.exited)
        return false;

    // With WNOHANG waitpid returns 0 while the child runs and its id once it has ended. That call
    // also reaps it, so the result is recorded in the writer.
    writer.exited = waitpid (writer.process, &writer.status, WNOHANG) == writer.process;
    return ! writer.exited;
}

int exitCodeOf (Writer& writer)
{
    if (writer.process < 0)
        return -1;

    // Waits only if isRunning has not reaped the child yet; a second waitpid for it would fail.
    if (! writer.exited && waitpid (writer.process, &writer.status, 0) != writer.process)
        return -1;

    // A child ended by a signal has no exit status and is reported as -1, which race takes for a
    // failure.
    return WIFEXITED (writer.status) ? WEXITSTATUS (writer.status) : -1;
}
#endif

int race (const char* self)
{
    // The process id in the name keeps races that run at the same time apart.
    const auto folder = std::filesystem::temp_directory_path() / ("vortelline-preferences-race-" + std::to_string (
#ifdef _WIN32
        (unsigned long) GetCurrentProcessId()
#else
        (unsigned long) getpid()
#endif
    ));
    const auto file = folder / PedalPreferences::fileName;
    std::filesystem::remove_all (folder);
    std::filesystem::create_directories (folder);

    std::vector<Writer> writers;

    for (const auto& size : sizes)
        writers.push_back (startWriter (self, folder, size));

    int reads = 0, broken = 0;

    // Runs until both writers are gone. If neither started, the loop is skipped and their exit
    // codes of -1 fail the race.
    while (isRunning (writers[0]) || isRunning (writers[1]))
    {
        const auto contents = read (file);
        ++reads;

        // The increment comes last in the condition, so it counts each broken read but lets only
        // the first be printed.
        if (contents.has_value() && ! isWhole (contents) && broken++ == 0)
            std::cerr << "a read found \"" << *contents << "\"\n";

        std::this_thread::yield();
    }

    auto failed = broken > 0;

    for (auto& writer : writers)
        failed = exitCodeOf (writer) != 0 || failed;

    // Both writers have ended, so a missing file is now a failure too.
    if (! isWhole (read (file)))
    {
        std::cerr << "the file ended as \"" << read (file).value_or ("(no file)") << "\"\n";
        failed = true;
    }

    for (const auto& entry : std::filesystem::directory_iterator (folder))
        if (entry.path() != file)
        {
            std::cerr << "left beside the file: " << entry.path().filename().string() << "\n";
            failed = true;
        }

    std::cout << reads << " reads while two writers each chose " << choicesEach << " times; " << broken << " found a broken file\n";
    std::filesystem::remove_all (folder);
    return failed ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3)
        return write (std::filesystem::path (argv[1]) / PedalPreferences::fileName, std::stoi (argv[2]));

    if (argc == 1)
        return race (argv[0]);

    std::cerr << "usage: vortelline-preferences-race [FOLDER PERCENT]\n";
    // Distinct from 1, which stands for a race or a writer that failed.
    return 2;
}
