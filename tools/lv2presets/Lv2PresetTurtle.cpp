/*
 * Builds the text of both preset files from the same list of presets, without touching the disk.
 * Each file opens a preset through presetSubject, so the URI announced in the manifest is the one
 * described in the presets file. The manifest gets only a pointer per preset, while labels,
 * comments and port values go into the presets file.
 */
#include "Lv2PresetTurtle.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace
{
// Written and searched for alike: with a changed text, a manifest that holds the old line would
// keep its old announcement and gain a second one.
const std::string announcementMarker { "# The factory presets, written from the preset table." };

// The manifest may declare these prefixes already; Turtle allows a prefix to be declared again.
const std::string prefixes { "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n" };

// Escapes quotes and backslashes, so say "hi" becomes "say \"hi\"". The text has to be a single
// line, since this form of Turtle string cannot span several.
std::string quoted (const std::string& text)
{
    std::string escaped { "\"" };

    for (const auto c : text)
    {
        if (c == '"' || c == '\\')
            escaped += '\\';

        escaped += c;
    }

    return escaped + "\"";
}

// The shortest decimal that reads back as the same float, so the port gets
// exactly the table's value. Whole numbers keep a decimal point: Turtle
// reads "300" as an integer, and hosts expect a control port's value to be
// a float.
std::string number (float value)
{
    // to_chars writes no terminating null, so result.ptr marks the end. 300 becomes "300" and then
    // "300.0", while 0.036 and forms with an exponent stay as they are.
    char text[32] {};
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    std::string shortest (text, result.ptr);
    return shortest.find_first_of (".e") == std::string::npos ? shortest + ".0" : shortest;
}

// A run of other characters becomes one hyphen, and none is put at the start: "Slow & Deep" gives
// "slow-deep", but "Wide!" gives "wide-". Names that differ only in case or punctuation share a
// slug and so a URI.
std::string slugOf (const std::string& name)
{
    std::string slug;

    for (const auto c : name)
    {
        if (std::isalnum ((unsigned char) c))
            slug += (char) std::tolower ((unsigned char) c);
        else if (! slug.empty() && slug.back() != '-')
            slug += '-';
    }

    return slug;
}
} // namespace

Lv2PresetTurtle::Lv2PresetTurtle (std::string pluginUriIn, PortSymbols symbolsIn)
    : pluginUri (std::move (pluginUriIn)), symbols (std::move (symbolsIn))
{
}

std::string Lv2PresetTurtle::presetUriOf (const FactoryPreset& preset) const
{
    return pluginUri + ":preset:" + slugOf (preset.name);
}

// Both files open a preset's description the same way.
std::string Lv2PresetTurtle::presetSubject (const FactoryPreset& preset) const
{
    return "\n<" + presetUriOf (preset) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri + "> ;\n";
}

std::string Lv2PresetTurtle::portValues (const FactoryPreset& preset) const
{
    const std::pair<const std::string&, float> values[] { { symbols.rate, preset.rateHz },
                                                          { symbols.phaserDepth, preset.phaserDepthHz },
                                                          { symbols.chorusDepth, preset.chorusDepthSeconds },
                                                          { symbols.color, preset.color ? 1.0f : 0.0f } };
    std::string text;

    // The first port opens the lv2:port list and later ones join it with a comma; the full stop
    // after the loop ends the whole preset.
    for (const auto& [symbol, value] : values)
        text += std::string (text.empty() ? "\tlv2:port [\n" : " , [\n")
              + "\t\tlv2:symbol " + quoted (symbol) + " ;\n"
              + "\t\tpset:value " + number (value) + "\n\t]";

    return text + " .\n";
}

std::string Lv2PresetTurtle::presetsFile (const std::vector<FactoryPreset>& presets) const
{
    auto text = prefixes;

    for (const auto& preset : presets)
        text += presetSubject (preset)
              + "\trdfs:label " + quoted (preset.name) + " ;\n"
              + "\trdfs:comment " + quoted (preset.description) + " ;\n"
              + portValues (preset);

    return text;
}

std::string Lv2PresetTurtle::manifestWithPresets (const std::string& manifest, const std::vector<FactoryPreset>& presets) const
{
    // Without a marker, find gives npos and the whole manifest is kept. With one, everything from
    // it onwards is dropped, so the announcement has to stay last and a repeated run replaces it.
    auto text = manifest.substr (0, manifest.find (announcementMarker));

    // Keeps the marker at the start of a line when the manifest lacks a final line break.
    if (! text.empty() && text.back() != '\n')
        text += '\n';

    text += announcementMarker + "\n" + prefixes;

    for (const auto& preset : presets)
        text += presetSubject (preset)
              + "\trdfs:seeAlso <" + presetsFileName + "> .\n";

    return text;
}
