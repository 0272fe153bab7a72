/*
 * Writes the processor's state as one text property and reads it back. Both directions use the key
 * and type mapped once in the constructor, so the map must be that of the host calling them.
 */
#include "Lv2StateChunk.h"

#include <lv2/atom/atom.h>

#include <cstring>

Lv2StateChunk::Lv2StateChunk (const LV2_URID_Map& map)
    : key (map.map (map.handle, keyUri)), stringType (map.map (map.handle, LV2_ATOM__String))
{
}

LV2_State_Status Lv2StateChunk::save (VortellineAudioProcessor& processor, LV2_State_Store_Function store,
                                      LV2_State_Handle handle) const
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    // This is JUCE's own format, a byte count, a dot and the data, not standard base-64.
    const auto text = chunk.toBase64Encoding();

    // An atom string holds its terminating zero.
    return store (handle, key, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, stringType,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

bool Lv2StateChunk::restore (VortellineAudioProcessor& processor, LV2_State_Retrieve_Function retrieve,
                             LV2_State_Handle handle) const
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* data = static_cast<const char*> (retrieve (handle, key, &size, &type, &flags));

    // These checks come before the first read of data; the limit, 1048576 bytes, also keeps the
    // cast to int below in range.
    if (data == nullptr || type != stringType || size == 0 || size > largestTextBytes)
        return false;

    // The host's copy may lack the terminating zero: nothing past its size is read.
    const auto text = juce::String::fromUTF8 (data, (int) strnlen (data, size));
    juce::MemoryBlock chunk;

    if (! chunk.fromBase64Encoding (text))
        return false;

    return processor.restoreState (chunk.getData(), (int) chunk.getSize());
}
