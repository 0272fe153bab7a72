/*
 * Builds three Turtle documents by joining strings: manifest() names the plug-in, its UI and the
 * files describing them, plugin() lists ports and properties, and ui() lists the UI's features and
 * notifications. The small helpers each return a fragment, mostly predicate lines ending in a
 * semicolon, and the public methods supply the subject, the brackets and the final full stop. Port
 * numbers come from Lv2PortLayout, which the running plug-in also uses, so the description and the
 * code agree on them.
 */
#include "Lv2BundleTurtle.h"

#include "lv2/Lv2PortLayout.h"
#include "lv2/Lv2Uris.h"

#include <charconv>
#include <limits>
#include <map>

namespace
{
// Used by plugin() alone; manifest() and ui() declare their own shorter lists. A fragment that
// uses a new prefix needs it declared in the document it ends up in, or the Turtle does not parse.
const std::string prefixes { "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix plug:  <urn:qev:vortelline:> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n" };

// Written out in full because ui(), which uses it, declares no prefix for it.
const std::string instanceAccess { "<http://lv2plug.in/ns/ext/instance-access>" };
const std::string licence { "<http://spdx.org/licenses/AGPL-3.0-only>" };

// LV2 hosts learn a control's unit only from here.
const std::map<juce::String, std::string> unitsOfLabels { { "Hz", "units:hz" }, { "s", "units:s" } };

std::string uri (const char* text)
{
    return "<" + std::string (text) + ">";
}

std::string literal (const juce::String& text)
{
    // Backslashes are escaped first: a"b becomes a\"b. In the other order the backslash added
    // before the quote would itself be doubled, and the quote would end the literal early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").toStdString() + "\"";
}

// The shortest text that reads back as the same float.
std::string number (float value)
{
    char text[32] {};
    // to_chars ignores the locale, so the decimal sign is a point everywhere, as Turtle requires.
    // It writes no terminating zero; result.ptr marks the end. 0.5f gives 0.5 and 1.0f gives 1.
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return std::string (text, result.ptr);
}

std::string index (uint32_t port)
{
    return "\t\tlv2:index " + std::to_string (port) + " ;\n";
}

// Channels count from 1 here, unlike the arrays in Lv2PluginInstance: 1 is left and anything else
// right. Input channel 2 gets the symbol audio_in_2. The group names must match those plugin()
// declares through group(). Since the connection is optional, the host may pass a null buffer,
// which render() handles.
std::string audioPort (uint32_t port, bool isInput, int channel)
{
    const auto side = channel == 1 ? "left" : "right";
    const auto number = std::to_string (channel);
    return std::string ("\t\ta ") + (isInput ? "lv2:InputPort" : "lv2:OutputPort") + " , lv2:AudioPort ;\n" + index (port)
         + "\t\tlv2:symbol \"" + (isInput ? "audio_in_" : "audio_out_") + number + "\" ;\n"
         + "\t\tlv2:name \"" + (isInput ? "Audio In " : "Audio Out ") + number + "\" ;\n"
         + "\t\tpg:group plug:" + (isInput ? "input_group_1" : "output_group_1") + " ;\n"
         + "\t\tlv2:portProperty lv2:connectionOptional ;\n"
         + "\t\tlv2:designation pg:" + side + " ;\n";
}

// The connection is optional here too, so writeNoEvents() has to accept a null sequence.
std::string eventPort (uint32_t port, bool isInput)
{
    return std::string ("\t\ta ") + (isInput ? "lv2:InputPort" : "lv2:OutputPort") + " , atom:AtomPort ;\n"
         + "\t\tatom:bufferType atom:Sequence ;\n"
         + "\t\tlv2:designation lv2:control ;\n" + index (port)
         + "\t\tlv2:symbol \"" + (isInput ? "in" : "out") + "\" ;\n"
         + "\t\tlv2:name \"" + (isInput ? "In" : "Out") + "\" ;\n"
         + "\t\tlv2:portProperty lv2:connectionOptional ;\n";
}

// The designation is a prefixed term and goes in bare, while symbol and name are quoted without
// escaping, so they must hold no quotes or backslashes.
std::string toggledControl (uint32_t port, const char* designation, const char* symbol, const char* name, float defaultValue)
{
    return std::string ("\t\ta lv2:InputPort , lv2:ControlPort ;\n")
         + "\t\tlv2:designation " + designation + " ;\n"
         + "\t\tlv2:symbol \"" + symbol + "\" ;\n"
         + "\t\tlv2:name \"" + name + "\" ;\n"
         + "\t\tlv2:default " + number (defaultValue) + " ;\n"
         + "\t\tlv2:minimum 0 ;\n"
         + "\t\tlv2:maximum 1 ;\n" + index (port)
         + "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n";
}

// The unit is frames, so the value is a count of samples and not a time.
std::string latencyPort()
{
    return std::string ("\t\ta lv2:OutputPort , lv2:ControlPort ;\n")
         + "\t\tlv2:designation lv2:latency ;\n"
         + "\t\tlv2:symbol \"latency\" ;\n"
         + "\t\tlv2:name \"Latency\" ;\n" + index (Lv2PortLayout::latency)
         + "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
         + "\t\tunits:unit units:frame ;\n";
}

// Unlike the port helpers, this returns a whole statement with its own subject and full stop, so
// it has to stand outside the plug-in's statement.
std::string group (const char* name, const char* type, const char* label)
{
    return std::string ("plug:") + name + "\n\ta pg:" + type + " ;\n\tlv2:name \"" + label + "\" ;\n\tlv2:symbol \"" + name + "\" .\n\n";
}

// The version's minor and micro parts, which hosts compare to pick the newest bundle.
std::string versions()
{
    // A version of 1.4.2 splits into 1, 4 and 2, giving minor 4 and micro 2. StringArray returns
    // an empty string past its end, which reads as 0, so 1.4 gives micro 0.
    const auto parts = juce::StringArray::fromTokens (JucePlugin_VersionString, ".", "");
    return "\tlv2:minorVersion " + std::to_string (parts[1].getIntValue()) + " ;\n"
         + "\tlv2:microVersion " + std::to_string (parts[2].getIntValue()) + " ;\n";
}
} // namespace

// The processor is kept by reference and must outlive this object; the two strings are owned.
Lv2BundleTurtle::Lv2BundleTurtle (juce::AudioProcessor& processorToUse, std::string binaryNameToUse, std::string descriptionToUse)
    : processor (processorToUse), binaryName (std::move (binaryNameToUse)), description (std::move (descriptionToUse))
{
}

std::string Lv2BundleTurtle::manifest() const
{
    // The plug-in and the UI name the same binary. The seeAlso names must match the files the
    // bundle writer creates, or hosts find no ports and no UI features.
    return "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         + uri (Lv2Uris::plugin) + "\n\ta lv2:Plugin ;\n\tlv2:binary <" + binaryName + "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
         + uri (Lv2Uris::ui) + "\n\ta ui:X11UI ;\n\tlv2:binary <" + binaryName + "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
}

// Its class is the common parent of the phaser's and the chorus's
// (lv2:ModulatorPlugin): the pedal is both at once, and a host that lists it
// under one of them would hide it from users looking under the other. Every
// feature is optional.
std::string Lv2BundleTurtle::plugin() const
{
    std::string ports;

    const auto addPort = [&ports] (const std::string& port)
    {
        // The first port opens the list; each later one closes the port before it and opens its
        // own. Two ports A and B give "[ A ] , [ B", and the return below adds the last closing
        // bracket.
        ports += (ports.empty() ? "\tlv2:port [\n" : "\t] , [\n") + port;
    };

    addPort (audioPort (Lv2PortLayout::audioIn1, true, 1));
    addPort (audioPort (Lv2PortLayout::audioIn2, true, 2));
    addPort (audioPort (Lv2PortLayout::audioOut1, false, 1));
    addPort (audioPort (Lv2PortLayout::audioOut2, false, 2));
    addPort (eventPort (Lv2PortLayout::eventsIn, true));
    addPort (eventPort (Lv2PortLayout::eventsOut, false));
    addPort (latencyPort());
    addPort (toggledControl (Lv2PortLayout::freeWheeling, "lv2:freeWheeling", "freeWheeling", "Free Wheeling", 0.0f));
    addPort (toggledControl (Lv2PortLayout::enabled, "lv2:enabled", "enabled", "Enabled", 1.0f));

    // A parameter without a range has no minimum or maximum to describe, so it gets no port here.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            addPort (parameterPort (*ranged));

    // All lines after the plug-in's URI form one statement: each property ends in a semicolon and
    // only the last in a full stop, so a new property goes before the last one. The optional
    // urid:map and opts:options are features the instance looks up when created; without them it
    // uses the fallback block length, and without the map it saves no state.
    return prefixes + "\n" + group ("input_group_1", "InputGroup", "Input") + group ("output_group_1", "OutputGroup", "Output")
         + uri (Lv2Uris::plugin) + "\n"
         + "\tui:ui " + uri (Lv2Uris::ui) + " ;\n"
         + "\ta lv2:Plugin , lv2:ModulatorPlugin , doap:Project ;\n"
         + "\tdoap:name " + literal (JucePlugin_Name) + " ;\n"
         + "\tdoap:description " + literal (juce::String (description)) + " ;\n"
         + "\tdoap:license " + licence + " ;\n"
         + versions()
         + "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " + literal (JucePlugin_Manufacturer) + " ;\n\t] ;\n"
         + "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " + literal (JucePlugin_VersionString) + " ;\n\t] ;\n"
         + "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
         + "\tlv2:extensionData state:interface ;\n"
         + "\tpg:mainInput plug:input_group_1 ;\n"
         + "\tpg:mainOutput plug:output_group_1 ;\n"
         + ports + "\t] ;\n"
         + "\topts:supportedOption bufs:maxBlockLength .\n";
}

// A parameter's port takes its symbol from the parameter's ID, which the
// state and every other format store too.
std::string Lv2BundleTurtle::parameterPort (const juce::RangedAudioParameter& parameter) const
{
    const auto& range = parameter.getNormalisableRange();
    // LV2 wants the default in the same units as the range, but getDefaultValue() is normalised
    // from 0 to 1, so it is converted: on a linear range of 0 to 2000, 0.25 becomes 500. The large
    // length given to getName() keeps the name from being shortened.
    auto port = std::string ("\t\ta lv2:InputPort , lv2:ControlPort ;\n")
              + index (Lv2PortLayout::portOfParameter (parameter.getParameterIndex()))
              + "\t\tlv2:symbol " + literal (parameter.getParameterID()) + " ;\n"
              + "\t\tlv2:name " + literal (parameter.getName (std::numeric_limits<int>::max())) + " ;\n"
              + "\t\tlv2:default " + number (parameter.convertFrom0to1 (parameter.getDefaultValue())) + " ;\n"
              + "\t\tlv2:minimum " + number (range.start) + " ;\n"
              + "\t\tlv2:maximum " + number (range.end) + " ;\n";

    // A label missing from the table leaves the port without a unit. The processor has to be
    // created as an LV2 one for its labels to be there.
    if (const auto unit = unitsOfLabels.find (parameter.getLabel()); unit != unitsOfLabels.end())
        port += "\t\tunits:unit " + unit->second + " ;\n";

    if (parameter.isBoolean())
        port += "\t\tlv2:portProperty lv2:toggled ;\n";

    return port;
}

// The host tells the UI of its own changes to the parameters and the
// enabled port; it may drive the UI's events, resize its window and hear of
// gestures.
std::string Lv2BundleTurtle::ui() const
{
    // The notifications come last because their text ends with the full stop that closes this
    // statement.
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix ui:  <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         + uri (Lv2Uris::ui) + "\n"
         + "\tlv2:requiredFeature ui:parent , " + instanceAccess + " ;\n"
         + "\tlv2:optionalFeature ui:idleInterface , ui:resize , ui:noUserResize , ui:touch ;\n"
         + "\tlv2:extensionData ui:idleInterface ;\n"
         + uiNotifications();
}

std::string Lv2BundleTurtle::uiNotifications() const
{
    // The enabled port is not described from a parameter, so its symbol is added by hand and must
    // match the one in plugin(). It also keeps the list from being empty, so the closing bracket
    // below has an opening one.
    std::vector<std::string> symbols { "enabled" };

    // The same filter and IDs as in plugin(), so each symbol here names a port described there.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            symbols.push_back (ranged->getParameterID().toStdString());

    std::string text;

    for (const auto& symbol : symbols)
        text += (text.empty() ? "\tui:portNotification [\n" : "\t] , [\n")
              + ("\t\tui:plugin " + uri (Lv2Uris::plugin) + " ;\n\t\tlv2:symbol \"" + symbol + "\" ;\n\t\tui:protocol ui:floatProtocol ;\n");

    return text + "\t] .\n";
}
