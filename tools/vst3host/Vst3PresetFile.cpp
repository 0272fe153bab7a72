/*
 * Packs an instance's state into preset bytes, puts such bytes back into an instance, and moves
 * them to and from disk. Loading first walks the raw bytes against the plug-in's class ID and the
 * file's own offsets, and hands them to the SDK's preset reader only if the whole layout holds.
 * Each check makes the next read possible, so their order matters. Refusals pass a reason back
 * through the error string.
 */
#include "Vst3PresetFile.h"

#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

using namespace Steinberg;

namespace
{
// The file starts with "VST3", a 32-bit version, the class ID as 32
// hexadecimal characters and the 64-bit offset of the chunk list. The list is
// "List", a 32-bit count, then per chunk a 4-character ID and 64-bit offset
// and size. All numbers are little-endian.
constexpr size_t idSize = 4;
// The offsets add up to 8 for the class ID, 40 for the list offset and 48 for the whole header; a
// list entry takes 20 bytes.
constexpr size_t classIdOffset = idSize + sizeof (std::int32_t);
constexpr size_t classIdTextSize = 32;
constexpr size_t listOffsetOffset = classIdOffset + classIdTextSize;
constexpr size_t headerSize = listOffsetOffset + sizeof (std::int64_t);
constexpr size_t listEntrySize = idSize + 2 * sizeof (std::int64_t);
constexpr std::int64_t mostChunks = 128;

// The caller must have checked that the bytes lie within the file. Reading goes from the last byte
// to the first, so bytes 30 00 00 00 (hexadecimal) give 48, and four FF bytes give -1 as a 32-bit
// integer.
template <typename Integer>
Integer readLittleEndian (const std::vector<char>& file, size_t offset)
{
    std::uint64_t value = 0;

    for (size_t i = sizeof (Integer); i-- > 0;)
        value = (value << 8) | (unsigned char) file[offset + i];

    return (Integer) value;
}

bool hasIdAt (const std::vector<char>& file, size_t offset, const char* id)
{
    return offset + idSize <= file.size() && std::memcmp (file.data() + offset, id, idSize) == 0;
}

std::string classIdText (const TUID id)
{
    // One character more than the 32 digits, for the terminating null that toString writes.
    char text[classIdTextSize + 1] {};
    FUID::fromTUID (id).toString (text);
    return text;
}

// Always returns false, so a check can set its reason and leave in one statement.
bool refuse (std::string& error, std::string reason)
{
    error = std::move (reason);
    return false;
}

// The stream borrows the vector's memory, so bytes must outlive it and stay unchanged in size.
IPtr<MemoryStream> streamOver (const std::vector<char>& bytes)
{
    return owned (new MemoryStream (const_cast<char*> (bytes.data()), (TSize) bytes.size()));
}
} // namespace

std::vector<char> Vst3PresetFile::save (const Vst3Plugin& plugin, const std::string& metaInfoXml)
{
    auto stream = owned (new MemoryStream());
    // A null pointer makes savePreset leave out the meta information chunk.
    const auto* metaInfo = metaInfoXml.empty() ? nullptr : metaInfoXml.data();

    if (! Vst::PresetFile::savePreset (stream, FUID::fromTUID (plugin.classId()), &plugin.component(), &plugin.controller(),
                                       metaInfo, (int32) metaInfoXml.size()))
        return {};

    const auto* data = stream->getData();
    return { data, data + stream->getSize() };
}

// Example of a file that passes: a "Comp" chunk of 100 bytes at 48, the list at 148, its count of
// 1 at 152 and the single entry at 156, 176 bytes in all.
bool Vst3PresetFile::checkLayout (const Vst3Plugin& plugin, const std::vector<char>& file, std::string& error)
{
    if (file.size() < headerSize)
        return refuse (error, "too short to be a VST3 preset (" + std::to_string (file.size()) + " bytes)");

    if (! hasIdAt (file, 0, "VST3"))
        return refuse (error, "not a VST3 preset (it does not start with \"VST3\")");

    const std::string fileClass (file.data() + classIdOffset, classIdTextSize);
    const auto ownClass = classIdText (plugin.classId());

    if (fileClass != ownClass)
        return refuse (error, "a preset for another plug-in (class " + fileClass + ", not " + ownClass + ")");

    const auto listOffset = readLittleEndian<std::int64_t> (file, listOffsetOffset);

    // Negative offsets are turned away before the conversion to size_t, which would make them
    // huge.
    if (listOffset < (std::int64_t) headerSize || ! hasIdAt (file, (size_t) listOffset, "List"))
        return refuse (error, "damaged: its chunk list is missing or cut off");

    const auto countOffset = (size_t) listOffset + idSize;
    const auto entriesOffset = countOffset + sizeof (std::int32_t);
    // A list cut off before its count is read as having 0 chunks, which the next check refuses.
    const auto count = entriesOffset <= file.size() ? readLittleEndian<std::int32_t> (file, countOffset) : 0;

    // With the count held between 1 and 128, the multiplication can't overflow: the entries take
    // at most 2560 bytes.
    if (count <= 0 || count > mostChunks || entriesOffset + (size_t) count * listEntrySize > file.size())
        return refuse (error, "damaged: its chunk list is cut off or holds no chunks");

    bool hasComponentState = false;

    for (size_t i = 0; i < (size_t) count; ++i)
    {
        const auto entry = entriesOffset + i * listEntrySize;
        const auto offset = readLittleEndian<std::int64_t> (file, entry + idSize);
        const auto size = readLittleEndian<std::int64_t> (file, entry + idSize + sizeof (std::int64_t));

        // Chunks must lie between header and list. Subtracting avoids the overflow that offset +
        // size could cause. With the list at 148, a chunk at 48 may have 100 bytes but not 101;
        // one starting beyond the list gives a negative difference, which no size passes.
        if (offset < (std::int64_t) headerSize || size < 0 || size > listOffset - offset)
            return refuse (error, "damaged: the chunk \"" + std::string (file.data() + entry, idSize) + "\" lies outside the file's data");

        // The loop goes on after finding the state, because the remaining entries still need their
        // bounds checked.
        hasComponentState |= hasIdAt (file, entry, "Comp");
    }

    if (! hasComponentState)
        return refuse (error, "it holds no plug-in state");

    return true;
}

bool Vst3PresetFile::load (Vst3Plugin& plugin, const std::vector<char>& file, std::string& error)
{
    if (! checkLayout (plugin, file, error))
        return false;

    // The first point at which the instance is touched. The temporary stream lives until
    // loadPreset has returned.
    if (! Vst::PresetFile::loadPreset (streamOver (file), FUID::fromTUID (plugin.classId()), &plugin.component(), &plugin.controller()))
        return refuse (error, "the plug-in refused the state it holds");

    return true;
}

std::string Vst3PresetFile::metaInfoOf (const std::vector<char>& file)
{
    Vst::PresetFile preset (streamOver (file));
    int32 size = 0;

    // Called without a buffer, readMetaInfo only reports the size, which the second call then
    // needs.
    if (! preset.readChunkList() || ! preset.readMetaInfo (nullptr, size))
        return {};

    std::string xml ((size_t) size, '\0');
    // The second call may update size, so the text is cut to what was really read.
    return preset.readMetaInfo (xml.data(), size) ? xml.substr (0, (size_t) size) : std::string();
}

bool Vst3PresetFile::readFile (const std::string& path, std::vector<char>& contents)
{
    // Binary mode keeps the bytes exactly as stored, without newline translation. If the file
    // can't be opened, contents ends up empty and the result is false.
    std::ifstream in (path, std::ios::binary);
    contents.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

bool Vst3PresetFile::writeFile (const std::string& path, const std::vector<char>& contents)
{
    // An existing file is emptied on opening, so nothing of a longer old preset remains behind the
    // new one.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (contents.data(), (std::streamsize) contents.size());
    return (bool) out;
}
