#include "RenderToolFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>

namespace
{
constexpr juce::int64 pageBytes = 4096;

// Whole blocks of the default size, so that the last flush of the WAV holds
// at least one block's worth of bytes.
constexpr int renderedFrames = 512 * 100;

const char* const oldContent = "a file from an earlier run";

juce::int64 pagesFor (juce::int64 bytes)
{
    return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

bool runsAsRoot()
{
    return geteuid() == 0;
}

juce::int64 freeBytesIn (const juce::File& folder)
{
    struct statvfs info {};
    statvfs (folder.getFullPathName().toRawUTF8(), &info);
    return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
}

// A small file system of its own, taken down with the test.
class Tmpfs
{
public:
    Tmpfs (const juce::File& mountPoint, juce::int64 sizeBytes, bool readOnly = false) : folder (mountPoint)
    {
        folder.createDirectory();
        const auto options = juce::String ("size=") + juce::String (sizeBytes) + (readOnly ? ",ro" : "");
        mounted = std::system (("mount -t tmpfs -o " + options + " vortelline-test " + folder.getFullPathName().quoted()).toRawUTF8()) == 0;
    }

    ~Tmpfs()
    {
        if (mounted)
            std::system (("umount " + folder.getFullPathName().quoted()).toRawUTF8());
    }

    const juce::File folder;
    bool mounted = false;
};

template <typename Condition>
bool eventually (Condition condition)
{
    constexpr int attempts = 200;
    constexpr auto pause = std::chrono::milliseconds (50);

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (pause);
    }

    return false;
}

// Opens the FIFO's writing end once a reader holds the other, or gives -1
// when none comes: a plain open would wait for ever.
int openForWritingOnceRead (const juce::String& fifo)
{
    int descriptor = -1;
    eventually ([&] { return (descriptor = open (fifo.toRawUTF8(), O_WRONLY | O_NONBLOCK)) >= 0; });

    if (descriptor >= 0)
        fcntl (descriptor, F_SETFL, fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

    return descriptor;
}

class StagedOutput : public RenderTool
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (testSignal (2, renderedFrames).write (path ("in.wav").toStdString()));
    }

    // Files in the folder other than those named: partial outputs left behind.
    static juce::StringArray strayFilesIn (const juce::File& folder, const juce::StringArray& expected)
    {
        juce::StringArray stray;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (! expected.contains (file.getFileName()))
                stray.add (file.getFileName());

        return stray;
    }

    static void expectUntouched (const juce::StringArray& paths)
    {
        for (const auto& file : paths)
            EXPECT_EQ (juce::File (file).loadFileAsString(), oldContent) << file;
    }
};
} // namespace

// The disk fills at different moments of a run: in the middle of the audio,
// at the last flush of the WAV file, and while the state file or the
// spectrogram is written after the audio went through. Every output of the
// run must then stay as the earlier run left it, with nothing beside it.
TEST_F (StagedOutput, FullDiskLeavesEveryOutputAsItWas)
{
    if (! runsAsRoot())
        GTEST_SKIP() << "mounting a small file system needs root";

    // The sizes each output takes on a disk with room.
    const auto out = juce::File (path ("sizes/out.wav")), state = juce::File (path ("sizes/state.vstpreset")),
               picture = juce::File (path ("sizes/out.png"));
    ASSERT_TRUE (out.getParentDirectory().createDirectory());
    const auto sized = run ({ "--save-state", state.getFullPathName(), "--spectrogram", picture.getFullPathName(), path ("in.wav"),
                              out.getFullPathName() });
    ASSERT_EQ (sized.exitCode, 0) << sized.err;
    const auto wavPages = pagesFor (out.getSize());

    struct Case { const char* name; juce::StringArray outputs; juce::int64 freeBytes; const char* failingFile; };
    const Case cases[] {
        { "midway through the audio", { "out.wav" }, wavPages / 2 / pageBytes * pageBytes, "out.wav" },
        { "at the last flush of the audio", { "out.wav" }, wavPages - pageBytes, "out.wav" },
        { "at the state file, after the audio", { "out.wav", "state.vstpreset" },
          wavPages + pagesFor (state.getSize()) - pageBytes, "state.vstpreset" },
        { "at the spectrogram, after the audio", { "out.wav", "out.png" },
          wavPages + pagesFor (picture.getSize()) - pageBytes, "out.png" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Tmpfs disk (juce::File (path ("disk")), wavPages * 4);
        ASSERT_TRUE (disk.mounted);

        juce::StringArray outputPaths, keep { "filler" }, arguments;

        for (const auto& name : c.outputs)
        {
            const auto file = disk.folder.getChildFile (name);
            ASSERT_TRUE (file.replaceWithText (oldContent));
            outputPaths.add (file.getFullPathName());
            keep.add (name);

            if (name.endsWith (".vstpreset"))
                arguments.addArray ({ "--save-state", file.getFullPathName() });
            else if (name.endsWith (".png"))
                arguments.addArray ({ "--spectrogram", file.getFullPathName() });
        }

        const auto filler = freeBytesIn (disk.folder) - c.freeBytes;
        ASSERT_GE (filler, 0);
        ASSERT_TRUE (disk.folder.getChildFile ("filler").replaceWithData (std::string ((size_t) filler, '\0').data(), (size_t) filler));
        ASSERT_EQ (freeBytesIn (disk.folder), c.freeBytes);

        arguments.addArray ({ path ("in.wav"), outputPaths[0] });
        const auto outcome = run (arguments);

        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find ("cannot write " + disk.folder.getChildFile (c.failingFile).getFullPathName().toStdString()
                                     + ": disk full"),
                   std::string::npos)
            << outcome.err;
        EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;
        expectUntouched (outputPaths);
        EXPECT_EQ (strayFilesIn (disk.folder, keep).joinIntoString (" "), "");
    }
}

// The same at the very last byte without a mount: a limit on the size of any
// file the tool writes, one byte short of the WAV file.
TEST_F (StagedOutput, FileSizeLimitAtTheLastByteLeavesTheOutputAsItWas)
{
    ASSERT_EQ (run ({ path ("in.wav"), path ("sized.wav") }).exitCode, 0);
    const auto limit = juce::File (path ("sized.wav")).getSize() - 1;
    ASSERT_TRUE (juce::File (path ("out.wav")).replaceWithText (oldContent));

    juce::StringArray arguments { "--plugin", VORTELLINE_BUNDLE_PATH, path ("in.wav"), path ("out.wav") };
    const auto outcome = runShell ("trap '' XFSZ; exec prlimit --fsize=" + juce::String (limit) + " "
                                   + commandLine (VORTELLINE_RENDER_PATH, arguments));

    EXPECT_NE (outcome.exitCode, 0);
    EXPECT_NE (outcome.err.find ("cannot write " + path ("out.wav").toStdString() + ": "), std::string::npos) << outcome.err;
    EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;
    expectUntouched ({ path ("out.wav") });
    EXPECT_EQ (strayFilesIn (folder, { "in.wav", "sized.wav", "out.wav", "stdout.txt", "stderr.txt" }).joinIntoString (" "), "");
}

// A folder that cannot be written to stops the run before it renders, and
// the outputs it could have written are not left behind either.
TEST_F (StagedOutput, UnwritableFolderStopsTheRunWithNothingWritten)
{
    const auto locked = juce::File (path ("locked"));
    std::unique_ptr<Tmpfs> readOnlyDisk;

    if (runsAsRoot())
    {
        readOnlyDisk = std::make_unique<Tmpfs> (locked, pageBytes * 16, true);
        ASSERT_TRUE (readOnlyDisk->mounted);
    }
    else
    {
        ASSERT_TRUE (locked.createDirectory());
        ASSERT_TRUE (locked.setReadOnly (true));
    }

    struct Case { const char* name; juce::StringArray arguments; const char* says; };
    const Case cases[] {
        { "missing folder", { path ("in.wav"), path ("missing/out.wav") }, "cannot write" },
        { "read-only folder", { path ("in.wav"), locked.getChildFile ("out.wav").getFullPathName() }, "cannot write" },
        { "state into a read-only folder", { "--save-state", locked.getChildFile ("state.vstpreset").getFullPathName(),
                                             path ("in.wav"), path ("out.wav") }, "state.vstpreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = run (c.arguments);
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find (c.says), std::string::npos) << outcome.err;
        EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;
        expectNothingWrittenFor (path ("out.wav"));
        EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFiles), 0);
    }

    if (! runsAsRoot())
        locked.setReadOnly (false);
}

// Two runs that write the same output at once each write their own partial
// file: whichever finishes last leaves a whole file, never a mix.
TEST_F (StagedOutput, TwoRunsWritingOneOutputEachLeaveAWholeFile)
{
    constexpr int seconds = 60;
    ASSERT_TRUE (testSignal (2, (int) sampleRate).writeRepeated (path ("long.wav").toStdString(), seconds));
    ASSERT_EQ (run ({ path ("long.wav"), path ("expected.wav") }).exitCode, 0);

    const auto render = commandLine (VORTELLINE_RENDER_PATH, { "--plugin", VORTELLINE_BUNDLE_PATH, path ("long.wav"), path ("out.wav") });
    const auto outcome = runShell ("{ " + render + " & " + render + "; second=$?; wait $! && exit $second; }");

    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE (slurp (juce::File (path ("out.wav"))) == slurp (juce::File (path ("expected.wav"))));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.partial").size(), 0);
}

// Stopped while it waits for more of its input, the tool removes every
// partial output and ends as the signal ends a program.
TEST_F (StagedOutput, StoppedRunRemovesItsPartialFiles)
{
    const auto fifo = path ("input.fifo");
    ASSERT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);
    auto header = slurp (juce::File (path ("in.wav")));
    header.resize (header.size() / 2);

    for (const auto signalNumber : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signalNumber);
        ASSERT_TRUE (juce::File (path ("out.wav")).replaceWithText (oldContent));

        const auto command = "exec " + commandLine (VORTELLINE_RENDER_PATH, { "--plugin", VORTELLINE_BUNDLE_PATH, "--save-state",
                                                                              path ("state.vstpreset"), "--save-input",
                                                                              path ("copy.wav"), fifo, path ("out.wav") });
        const auto pid = fork();

        if (pid == 0)
        {
            execl ("/bin/sh", "sh", "-c", command.toRawUTF8(), nullptr);
            _exit (127);
        }

        ASSERT_GT (pid, 0);

        // Half the audio arrives; the rest never does while the run lives.
        const auto writer = openForWritingOnceRead (fifo);
        EXPECT_GE (writer, 0) << "the run never opened its input";
        EXPECT_EQ (write (writer, header.data(), header.size()), (ssize_t) header.size());
        EXPECT_TRUE (eventually ([&] { return folder.findChildFiles (juce::File::findFiles, false, "*.partial").size() >= 3; }));

        kill (pid, signalNumber);
        int status = 0;
        waitpid (pid, &status, 0);
        close (writer);

        EXPECT_TRUE (WIFSIGNALED (status) ? WTERMSIG (status) == signalNumber : WEXITSTATUS (status) != 0) << status;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.partial").size(), 0);
        expectUntouched ({ path ("out.wav") });
        EXPECT_FALSE (juce::File (path ("state.vstpreset")).exists());
        EXPECT_FALSE (juce::File (path ("copy.wav")).exists());
    }
}
