#pragma once

#include <filesystem>

// What the user chose for the pedal's window: theirs, not a project's, so it
// holds for every copy of the pedal they run (each plug-in format, each
// host, the application) and lives in no saved state. A line of text,
// "size=150", in a small file of the user's configuration folder. A missing,
// unreadable or damaged file gives the defaults; the file is only ever
// replaced whole, so a reader, or another copy writing at the same moment,
// never meets half of one.
class PedalPreferences
{
public:
    static constexpr const char* folderName = "Vortelline";
    static constexpr const char* fileName = "Pedal.settings";

    // Nothing is read or kept with an empty path.
    explicit PedalPreferences (std::filesystem::path file);

    // The file in the user's configuration folder; none for a user without
    // a home folder, whose choices last as long as the window.
    static PedalPreferences forThisUser();

    // One of PedalZoom's percentages: the default unless the file names one.
    int sizePercent() const;

    // False when the file could not be written; the old one then stands.
    bool keepSizePercent (int percent) const;

    const std::filesystem::path& path() const noexcept { return file; }

private:
    std::filesystem::path file;
};
