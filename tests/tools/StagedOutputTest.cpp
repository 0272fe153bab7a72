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

    // A run reading its input from input.fifo, which the test writes: the run
    // stays open for as long as the test holds the rest of the input back.
    // Its output goes to held-stdout.txt and held-stderr.txt.
    class HeldRun
    {
    public:
        HeldRun (const StagedOutput& test, const juce::StringArray& arguments) : fifo (test.path ("input.fifo"))
        {
            juce::File (fifo).deleteFile();
            EXPECT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);
            juce::StringArray all { "--plugin", VORTELLINE_BUNDLE_PATH };
            all.addArray (arguments);
            const auto command = "exec " + commandLine (VORTELLINE_RENDER_PATH, all) + " > " + test.path ("held-stdout.txt").quoted()
                               + " 2> " + test.path ("held-stderr.txt").quoted();
            pid = fork();

            if (pid == 0)
            {
                // Crash signals end it too; they leave no core file behind.
                const rlimit noCoreFile {};
                setrlimit (RLIMIT_CORE, &noCoreFile);
                execl ("/bin/sh", "sh", "-c", command.toRawUTF8(), nullptr);
                _exit (127);
            }
        }

        ~HeldRun()
        {
            closeInput();
            if (pid > 0 && ! ended)
            {
                kill (pid, SIGKILL);
                wait();
            }
        }

        bool sendHalfTheInput (const std::string& input)
        {
            writer = openForWritingOnceRead (fifo);
            rest = input.substr (input.size() / 2);
            return pid > 0 && writer >= 0 && sendAll (input.substr (0, input.size() / 2));
        }

        bool sendTheRestAndClose()
        {
            const auto sent = sendAll (rest);
            closeInput();
            return sent;
        }

        void stop (int signalNumber) const { kill (pid, signalNumber); }

        int wait()
        {
            int status = 0;
            waitpid (pid, &status, 0);
            ended = true;
            closeInput();
            return status;
        }

    private:
        bool sendAll (const std::string& bytes) const
        {
            return write (writer, bytes.data(), bytes.size()) == (ssize_t) bytes.size();
        }

        void closeInput()
        {
            if (writer >= 0)
                close (writer);
            writer = -1;
        }

        juce::String fifo;
        std::string rest;
        pid_t pid = -1;
        int writer = -1;
        bool ended = false;
    };

    const juce::StringArray heldRunFiles { "input.fifo", "held-stdout.txt", "held-stderr.txt" };

    // A launcher that runs the tool with the file system shim preloaded, set
    // as the variables say (see FileSystemShim.cpp).
    static juce::String withShim (const juce::StringArray& settings)
    {
        auto launcher = "env " + ("LD_PRELOAD=" + juce::String (VORTELLINE_FILE_SYSTEM_SHIM_PATH)).quoted();

        for (const auto& setting : settings)
            launcher << " " << setting.quoted();

        return launcher;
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

// Two runs with different settings write one output, the second while the
// first is held open by its input: the output is then exactly the second
// run's, and once the first finishes exactly the first's, never a mix.
TEST_F (StagedOutput, TwoRunsWritingOneOutputLeaveExactlyOneRunsFile)
{
    const juce::StringArray first { "--rate", "0.5" };
    const juce::StringArray second { "--rate", "6", "--phaser-depth", "1800", "--color", "on" };
    auto firstReference = first, secondReference = second;
    firstReference.addArray ({ path ("in.wav"), path ("first.wav") });
    secondReference.addArray ({ path ("in.wav"), path ("second.wav") });
    ASSERT_EQ (run (firstReference).exitCode, 0);
    ASSERT_EQ (run (secondReference).exitCode, 0);
    ASSERT_FALSE (slurp (juce::File (path ("first.wav"))) == slurp (juce::File (path ("second.wav"))));

    auto held = first;
    held.addArray ({ path ("input.fifo"), path ("out.wav") });
    HeldRun firstRun (*this, held);
    ASSERT_TRUE (firstRun.sendHalfTheInput (slurp (juce::File (path ("in.wav")))));

    auto meanwhile = second;
    meanwhile.addArray ({ path ("in.wav"), path ("out.wav") });
    ASSERT_EQ (run (meanwhile).exitCode, 0);
    EXPECT_TRUE (slurp (juce::File (path ("out.wav"))) == slurp (juce::File (path ("second.wav"))));

    ASSERT_TRUE (firstRun.sendTheRestAndClose());
    const auto status = firstRun.wait();
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_TRUE (slurp (juce::File (path ("out.wav"))) == slurp (juce::File (path ("first.wav"))));
    auto expected = heldRunFiles;
    expected.addArray ({ "in.wav", "first.wav", "second.wav", "out.wav", "stdout.txt", "stderr.txt" });
    EXPECT_EQ (strayFilesIn (folder, expected).joinIntoString (" "), "");
}

// Stopped while it waits for more of its input, or crashing then, the tool
// removes every partial output and ends as the signal ends a program.
TEST_F (StagedOutput, StoppedOrCrashedRunRemovesItsPartialFiles)
{
    const auto input = slurp (juce::File (path ("in.wav")));

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
    {
        SCOPED_TRACE (signalNumber);
        ASSERT_TRUE (juce::File (path ("out.wav")).replaceWithText (oldContent));

        HeldRun held (*this, { "--save-state", path ("state.vstpreset"), "--save-input", path ("copy.wav"),
                               path ("input.fifo"), path ("out.wav") });
        ASSERT_TRUE (held.sendHalfTheInput (input));
        EXPECT_TRUE (eventually ([&] { return folder.findChildFiles (juce::File::findFiles, false, "*.partial").size() >= 3; }));

        held.stop (signalNumber);
        const auto status = held.wait();

        EXPECT_TRUE (WIFSIGNALED (status) ? WTERMSIG (status) == signalNumber : WEXITSTATUS (status) != 0) << status;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.partial").size(), 0);
        expectUntouched ({ path ("out.wav") });
        EXPECT_FALSE (juce::File (path ("state.vstpreset")).exists());
        EXPECT_FALSE (juce::File (path ("copy.wav")).exists());
    }
}

// A folder where an output should go is refused in one line before the run
// renders, and no other output is replaced.
TEST_F (StagedOutput, AFolderNamedAsAnOutputIsRefusedBeforeAnythingIsReplaced)
{
    const auto outputs = juce::StringArray { path ("out.wav"), path ("copy.wav"), path ("state.vstpreset"), path ("picture.png") };

    for (int asFolder = 0; asFolder < outputs.size(); ++asFolder)
    {
        SCOPED_TRACE (outputs[asFolder].toStdString());
        for (int i = 0; i < outputs.size(); ++i)
        {
            juce::File (outputs[i]).deleteRecursively();
            ASSERT_TRUE (i == asFolder ? juce::File (outputs[i]).createDirectory() : juce::File (outputs[i]).replaceWithText (oldContent));
        }

        const auto outcome = run ({ "--save-input", outputs[1], "--save-state", outputs[2], "--spectrogram", outputs[3],
                                    path ("in.wav"), outputs[0] });
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find ("cannot write " + outputs[asFolder].toStdString() + ": it is a folder"), std::string::npos)
            << outcome.err;
        EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;

        auto others = outputs;
        others.remove (asFolder);
        expectUntouched (others);
        EXPECT_TRUE (juce::File (outputs[asFolder]).isDirectory());
        juce::File (outputs[asFolder]).deleteRecursively();
    }
}

// The last output cannot be put in place (its folder turned read-only during
// the run): the outputs put in place before it get their earlier files back.
TEST_F (StagedOutput, AFailedRenameGivesBackTheFilesReplacedBeforeIt)
{
    const auto elsewhere = juce::File (path ("elsewhere"));
    ASSERT_TRUE (elsewhere.createDirectory());

    const auto output = elsewhere.getChildFile ("out.wav").getFullPathName();
    ASSERT_TRUE (juce::File (output).replaceWithText (oldContent));
    ASSERT_TRUE (juce::File (path ("copy.wav")).replaceWithText (oldContent));
    ASSERT_TRUE (juce::File (path ("state.vstpreset")).replaceWithText (oldContent));

    HeldRun held (*this, { "--save-input", path ("copy.wav"), "--save-state", path ("state.vstpreset"), path ("input.fifo"), output });
    const auto input = slurp (juce::File (path ("in.wav")));
    ASSERT_TRUE (held.sendHalfTheInput (input));
    ASSERT_TRUE (eventually ([&] { return elsewhere.findChildFiles (juce::File::findFiles, false, "*.partial").size() == 1; }));

    // Root writes anywhere a permission allows nothing: a read-only mount of
    // the folder over itself stops it.
    const auto quoted = elsewhere.getFullPathName().quoted();
    const auto lock = runsAsRoot() ? "mount --bind " + quoted + " " + quoted + " && mount -o remount,ro,bind " + quoted
                                   : "chmod a-w " + quoted;
    const auto unlock = runsAsRoot() ? "umount " + quoted : "chmod u+w " + quoted;
    ASSERT_EQ (std::system (lock.toRawUTF8()), 0);
    ASSERT_TRUE (held.sendTheRestAndClose());
    const auto status = held.wait();
    EXPECT_EQ (std::system (unlock.toRawUTF8()), 0);

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 1) << status;
    EXPECT_NE (slurp (juce::File (path ("held-stderr.txt"))).find ("cannot write " + output.toStdString()), std::string::npos);
    expectUntouched ({ path ("copy.wav"), path ("state.vstpreset"), output });
    auto expected = heldRunFiles;
    expected.addArray ({ "in.wav", "copy.wav", "state.vstpreset" });
    EXPECT_EQ (strayFilesIn (folder, expected).joinIntoString (" "), "");
}

// A replaced file keeps its permissions: a state kept private stays so.
TEST_F (StagedOutput, ReplacedFilesKeepTheirPermissions)
{
    struct Case { const char* file; mode_t mode; };
    const Case cases[] { { "out.wav", 0600 }, { "state.vstpreset", 0640 }, { "copy.wav", 0664 } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (juce::File (path (c.file)).replaceWithText (oldContent));
        ASSERT_EQ (chmod (path (c.file).toRawUTF8(), c.mode), 0);
    }

    ASSERT_EQ (run ({ "--save-state", path ("state.vstpreset"), "--save-input", path ("copy.wav"), path ("in.wav"), path ("out.wav") })
                   .exitCode, 0);

    for (const auto& c : cases)
    {
        struct stat info {};
        ASSERT_EQ (stat (path (c.file).toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, c.mode) << c.file;
        EXPECT_NE (juce::File (path (c.file)).loadFileAsString(), oldContent) << c.file;
    }
}

// A link in an output's place is replaced by the new file, which takes
// nothing from the link's target: a file anyone may write stays so, and the
// output is not made so with it.
TEST_F (StagedOutput, ALinkInAnOutputsPlaceLendsTheNewFileNothing)
{
    const auto target = juce::File (path ("shared.wav"));
    ASSERT_TRUE (target.replaceWithText (oldContent));
    ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0666), 0);
    ASSERT_TRUE (target.createSymbolicLink (juce::File (path ("out.wav")), true));

    juce::StringArray arguments { "--plugin", VORTELLINE_BUNDLE_PATH, path ("in.wav"), path ("out.wav") };
    ASSERT_EQ (runShell ("umask 022; exec " + commandLine (VORTELLINE_RENDER_PATH, arguments)).exitCode, 0);

    struct stat info {};
    ASSERT_EQ (lstat (path ("out.wav").toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISREG (info.st_mode));
    EXPECT_EQ (info.st_mode & 07777, 0644u);
    expectUntouched ({ target.getFullPathName() });
    ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0666u);
}

// The longest name a folder takes is a legal output name: the temporary
// file beside it must not need a longer one.
TEST_F (StagedOutput, OutputsWithTheLongestLegalNamesAreWritten)
{
    const auto longestName = [] (const char* extension)
    {
        constexpr size_t nameMax = 255;
        return juce::String::repeatedString ("n", (int) (nameMax - std::strlen (extension))) + extension;
    };
    const auto output = folder.getChildFile (longestName (".wav")).getFullPathName();
    const auto state = folder.getChildFile (longestName (".vstpreset")).getFullPathName();

    const auto outcome = run ({ "--save-state", state, path ("in.wav"), output });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    EXPECT_GT (juce::File (output).getSize(), 0);
    EXPECT_GT (juce::File (state).getSize(), 0);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.partial").size(), 0);
}

// Whoever may rename files in a shared output folder can put a link to
// another file in place of the run's temporary file, as soon as it is made
// or just before it is put in place: the run never writes through the link,
// nor puts it in place of its output, nor says it succeeded.
TEST_F (StagedOutput, ALinkPutInPlaceOfTheTemporaryFileIsNeitherWrittenThroughNorPutInPlace)
{
    const auto privateFile = juce::File (path ("private.txt"));
    const juce::String privateText = "a user's own notes";

    for (const juce::String moment : { "creation", "sync" })
    {
        SCOPED_TRACE (moment);
        ASSERT_TRUE (privateFile.replaceWithText (privateText));
        ASSERT_TRUE (juce::File (path ("out.wav")).replaceWithText (oldContent));

        const auto outcome = run ({ path ("in.wav"), path ("out.wav") },
                                  withShim ({ "VORTELLINE_SHIM_SWAP_AT=" + moment,
                                              "VORTELLINE_SHIM_LINK_TARGET=" + privateFile.getFullPathName() }));

        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find ("cannot write " + path ("out.wav").toStdString() + ": "), std::string::npos) << outcome.err;
        EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;
        EXPECT_EQ (privateFile.loadFileAsString(), privateText);
        EXPECT_FALSE (juce::File (path ("out.wav")).isSymbolicLink());
        expectUntouched ({ path ("out.wav") });
        EXPECT_EQ (strayFilesIn (folder, { "in.wav", "out.wav", "private.txt", "stdout.txt", "stderr.txt" }).joinIntoString (" "), "");
    }
}

// A run puts its outputs in place one after the other: stopped (Ctrl+C) or
// refused a rename at any point of that, it leaves every output as it was,
// the replaced ones put back and a new one removed, whether the file system
// keeps a replaced file by a second name (hard links) or moves it aside
// (FAT, exFAT); stopped once all are in place, it leaves all of them new.
// Nothing of the run stays beside them.
TEST_F (StagedOutput, OutputsPutInPlaceAreAllNewOrAllAsTheyWere)
{
    const auto copy = path ("copy.wav"), state = path ("state.vstpreset"), out = path ("out.wav");
    const juce::StringArray arguments { "--save-input", copy, "--save-state", state, path ("in.wav"), out };

    // They are put in place in this order: copy.wav, state.vstpreset (new),
    // out.wav.
    ASSERT_EQ (run (arguments).exitCode, 0);
    const auto newCopy = slurp (juce::File (copy)), newState = slurp (juce::File (state)), newOut = slurp (juce::File (out));

    struct Case { const char* name; juce::String shim; bool stopped; bool allNew; };
    const Case cases[] {
        { "stopped before the first is put in place", "VORTELLINE_SHIM_STOP_AT_RENAME=1", true, false },
        { "stopped after the first", "VORTELLINE_SHIM_STOP_AT_RENAME=2", true, false },
        { "stopped before the last", "VORTELLINE_SHIM_STOP_AT_RENAME=3", true, false },
        { "stopped while the replaced files are let go", "VORTELLINE_SHIM_STOP_AT_REMOVAL=1", true, true },
        { "the first refused", "VORTELLINE_SHIM_REFUSE_RENAME=1", false, false },
        { "the last refused", "VORTELLINE_SHIM_REFUSE_RENAME=3", false, false },
    };

    for (const auto hardLinks : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << (hardLinks ? ", with hard links" : ", without hard links"));
            for (const auto& leftOver : folder.findChildFiles (juce::File::findFiles, false, ".vortelline-*"))
                leftOver.deleteFile();

            ASSERT_TRUE (juce::File (copy).replaceWithText (oldContent));
            ASSERT_TRUE (juce::File (state).deleteFile());
            ASSERT_TRUE (juce::File (out).replaceWithText (oldContent));

            juce::StringArray shim { c.shim };
            if (! hardLinks)
                shim.add ("VORTELLINE_SHIM_NO_HARD_LINKS=1");

            const auto outcome = run (arguments, withShim (shim));

            // An exit code of -1: ended by a signal.
            EXPECT_EQ (outcome.exitCode, c.stopped ? -1 : 1) << outcome.err;

            if (! c.stopped)
            {
                EXPECT_NE (outcome.err.find ("cannot write "), std::string::npos) << outcome.err;
            }

            if (c.allNew)
            {
                EXPECT_TRUE (slurp (juce::File (copy)) == newCopy);
                EXPECT_TRUE (slurp (juce::File (state)) == newState);
                EXPECT_TRUE (slurp (juce::File (out)) == newOut);
            }
            else
            {
                expectUntouched ({ copy, out });
                EXPECT_FALSE (juce::File (state).exists());
            }

            EXPECT_EQ (strayFilesIn (folder, { "in.wav", "copy.wav", "state.vstpreset", "out.wav", "stdout.txt", "stderr.txt" })
                           .joinIntoString (" "),
                       "");
        }
    }
}
