#include "PedalPreferences.h"

#include "PedalZoom.h"
#include "tools/common/UserConfigurationFolder.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace
{
const std::string sizeKey = "size=";

// The file holds a line or two; whatever is longer is not one of ours, and
// only its start is looked at.
constexpr std::streamsize largestFileBytes = 4096;

// Windows refuses to replace a file that a reader has open at that moment;
// readers hold it for a moment only.
constexpr int replaceAttempts = 20;
constexpr auto replaceRetryDelay = std::chrono::milliseconds (5);

std::string readStart (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::string text ((size_t) largestFileBytes, '\0');
    in.read (text.data(), largestFileBytes);
    text.resize ((size_t) in.gcount());
    return text;
}

std::string trimmed (const std::string& line)
{
    const auto first = line.find_first_not_of (" \t\r");
    const auto last = line.find_last_not_of (" \t\r");
    return first == std::string::npos ? std::string() : line.substr (first, last - first + 1);
}

// Only the whole of a line that names an offered size counts.
std::optional<int> sizeOnLine (const std::string& line)
{
    if (line.compare (0, sizeKey.size(), sizeKey) != 0)
        return std::nullopt;

    const auto* first = line.data() + sizeKey.size();
    const auto* last = line.data() + line.size();
    int percent = 0;
    const auto [end, problem] = std::from_chars (first, last, percent);

    if (problem != std::errc() || end != last || ! PedalZoom::isOffered (percent))
        return std::nullopt;

    return percent;
}

unsigned long processId()
{
#ifdef _WIN32
    return (unsigned long) GetCurrentProcessId();
#else
    return (unsigned long) getpid();
#endif
}

// A name no other writer uses at the same time: other processes have other
// IDs, other instances in this module other counts, and another module of
// the pedal in this process (a host may load two formats) another random
// number.
std::filesystem::path temporarySibling (const std::filesystem::path& file)
{
    static std::atomic<unsigned int> count { 0 };
    static const auto moduleNumber = std::random_device()();
    std::ostringstream name;
    name << file.filename().string() << '.' << processId() << '-' << moduleNumber << '-' << count++ << ".tmp";
    return file.parent_path() / name.str();
}

bool replaceOnce (const std::filesystem::path& from, const std::filesystem::path& to)
{
#ifdef _WIN32
    return MoveFileExW (from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    std::error_code error;
    std::filesystem::rename (from, to, error);
    return ! error;
#endif
}

bool replace (const std::filesystem::path& from, const std::filesystem::path& to)
{
    for (int attempt = 1;; ++attempt)
    {
        if (replaceOnce (from, to))
            return true;

        if (attempt == replaceAttempts)
            return false;

        std::this_thread::sleep_for (replaceRetryDelay);
    }
}

bool writeWhole (const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return ! out.fail();
}
} // namespace

PedalPreferences::PedalPreferences (std::filesystem::path fileToUse) : file (std::move (fileToUse))
{
}

PedalPreferences PedalPreferences::forThisUser()
{
    const auto folder = UserConfigurationFolder::find();
    return PedalPreferences (folder.empty() ? std::filesystem::path() : folder / folderName / fileName);
}

int PedalPreferences::sizePercent() const
{
    if (file.empty())
        return PedalZoom::defaultPercent;

    std::istringstream lines (readStart (file));

    for (std::string line; std::getline (lines, line);)
        if (const auto percent = sizeOnLine (trimmed (line)))
            return *percent;

    return PedalZoom::defaultPercent;
}

bool PedalPreferences::keepSizePercent (int percent) const
{
    if (file.empty() || ! PedalZoom::isOffered (percent))
        return false;

    std::error_code error;
    std::filesystem::create_directories (file.parent_path(), error);

    const auto temporary = temporarySibling (file);

    if (writeWhole (temporary, sizeKey + std::to_string (percent) + "\n") && replace (temporary, file))
        return true;

    std::filesystem::remove (temporary, error);
    return false;
}
