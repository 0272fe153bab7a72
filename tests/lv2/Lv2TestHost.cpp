/*
 * Loads one plug-in bundle into a lilv world and answers questions about the plug-in's ports and
 * presets, besides giving instances the URID map and options a host offers. The constructor must
 * find the plug-in or it throws, so the other methods use lv2Plugin unchecked. Plug-in and ports
 * belong to the world and end with it. mapUri, unmapUrid and urid share one table, so host and
 * plug-in agree on each number.
 */
#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>

#include <lv2/units/units.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace
{
const char* const rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
} // namespace

Lv2TestHost::Lv2TestHost (const std::string& bundleFolder, const std::string& pluginUri)
    : lv2World (lilv_world_new())
{
    // The trailing slash is needed: lilv takes a bundle's URI as a folder and expects it to end in
    // one.
    const LilvNodePtr bundle { lilv_new_file_uri (lv2World, nullptr, (bundleFolder + "/").c_str()) };
    lilv_world_load_specifications (lv2World);
    lilv_world_load_plugin_classes (lv2World);
    lilv_world_load_bundle (lv2World, bundle.get());

    lv2Plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lv2World), uriNode (pluginUri).get());

    if (lv2Plugin == nullptr)
    {
        lilv_world_free (lv2World);
        throw std::runtime_error ("no plug-in " + pluginUri + " in " + bundleFolder);
    }
}

Lv2TestHost::~Lv2TestHost()
{
    lilv_world_free (lv2World);
}

LV2_URID Lv2TestHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& urids = static_cast<Lv2TestHost*> (handle)->urids;
    // A new URI gets the table's size plus one: the first gets 1, the second 2, and 0, which LV2
    // reserves, is never given. For a known URI emplace inserts nothing and the number it already
    // has is returned.
    return urids.emplace (uri, (LV2_URID) urids.size() + 1).first->second;
}

const char* Lv2TestHost::unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    // Searched entry by entry, as the table is keyed by URI. The pointer returned is to the key in
    // the table, not to a copy.
    for (const auto& [uri, mapped] : static_cast<Lv2TestHost*> (handle)->urids)
        if (mapped == urid)
            return uri.c_str();

    return nullptr;
}

LV2_URID Lv2TestHost::urid (const std::string& uri)
{
    return mapUri (this, uri.c_str());
}

LilvNodePtr Lv2TestHost::uriNode (const std::string& uri) const
{
    return LilvNodePtr { lilv_new_uri (lv2World, uri.c_str()) };
}

// The pointers returned lead into members of this object, which the next call overwrites. An
// instance must be created from them before features() is called for another one.
const LV2_Feature* const* Lv2TestHost::features (int64_t maxBlockLength)
{
    // An Int as most hosts give it, a Long where an Int cannot hold the value.
    const auto fitsAnInt = maxBlockLength <= std::numeric_limits<int32_t>::max();
    // Above the int range this narrowed value is meaningless, but then the option points to the
    // Long instead: 2147483647 goes out as a 4-byte Int, 2147483648 as an 8-byte Long.
    maxBlockLengthInt = (int32_t) maxBlockLength;
    maxBlockLengthLong = maxBlockLength;
    options = { { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength),
                  fitsAnInt ? (uint32_t) sizeof (int32_t) : (uint32_t) sizeof (int64_t),
                  urid (fitsAnInt ? LV2_ATOM__Int : LV2_ATOM__Long),
                  fitsAnInt ? static_cast<const void*> (&maxBlockLengthInt) : static_cast<const void*> (&maxBlockLengthLong) },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

    mapFeature = { LV2_URID__map, &map };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedBlockLengthFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The null pointer ends the list, as the zeroed entry ends the options.
    featureList = { &mapFeature, &optionsFeature, &boundedBlockLengthFeature, nullptr };
    return featureList.data();
}

std::map<std::string, std::string> Lv2TestHost::presetUrisByLabel() const
{
    std::map<std::string, std::string> presets;
    const auto presetClass = uriNode (LV2_PRESETS__Preset);
    const auto label = uriNode (rdfsLabel);
    auto* related = lilv_plugin_get_related (lv2Plugin, presetClass.get());

    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // The bundle's manifest usually only points to a preset's own file; without loading that,
        // the label may not be found and the preset would be left out below.
        lilv_world_load_resource (lv2World, preset);
        const LilvNodePtr name { lilv_world_get (lv2World, preset, label.get(), nullptr) };

        // Presets without a label are skipped, and of two with the same label the first stays.
        if (name != nullptr)
            presets.emplace (lilv_node_as_string (name.get()), lilv_node_as_uri (preset));
    }

    lilv_nodes_free (related);
    return presets;
}

const LilvPort* Lv2TestHost::port (const std::string& symbol) const
{
    const LilvNodePtr name { lilv_new_string (lv2World, symbol.c_str()) };
    return lilv_plugin_get_port_by_symbol (lv2Plugin, name.get());
}

std::string Lv2TestHost::portProperty (const std::string& symbol, const char* propertyUri) const
{
    const auto* found = port (symbol);

    if (found == nullptr)
        return {};

    const auto property = uriNode (propertyUri);
    auto* values = lilv_port_get_value (lv2Plugin, found, property.get());
    // Takes the first value, or an empty string where the port has none, and copies it before the
    // nodes that own the text are freed.
    const std::string value = lilv_nodes_size (values) > 0 ? lilv_node_as_string (lilv_nodes_get_first (values)) : "";
    lilv_nodes_free (values);
    return value;
}

bool Lv2TestHost::portHasProperty (const std::string& symbol, const char* propertyUri) const
{
    const auto* found = port (symbol);
    const auto property = uriNode (propertyUri);
    // An unknown symbol gives false, the same as a port without the property; callers that care
    // check port() first.
    return found != nullptr && lilv_port_has_property (lv2Plugin, found, property.get());
}

namespace
{
// RDF keeps no order among values, so they are sorted to give the same text on each load: "b" and
// "a" become "a,b". No values give an empty string.
std::string joinedSorted (const LilvNodes* nodes)
{
    std::vector<std::string> texts;

    LILV_FOREACH (nodes, i, nodes)
        texts.emplace_back (lilv_node_as_string (lilv_nodes_get (nodes, i)));

    std::sort (texts.begin(), texts.end());
    std::string joined;

    for (const auto& text : texts)
        joined += (joined.empty() ? "" : ",") + text;

    return joined;
}

// Compared as the floats hosts read, not as the text that wrote them.
std::string asFloat (const LilvNode* node)
{
    // A port that declares no such value still fills its column.
    if (node == nullptr)
        return "-";

    char text[32] {};
    // Nine significant digits tell any two floats apart: 0.017 and 0.0170 both become
    // 0.0170000009.
    std::snprintf (text, sizeof (text), "%.9g", lilv_node_as_float (node));
    return text;
}
} // namespace

std::vector<std::string> Lv2TestHost::portList() const
{
    std::vector<std::string> lines;
    const auto designation = uriNode (LV2_CORE__designation);
    const auto unit = uriNode (LV2_UNITS__unit);

    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (lv2Plugin); ++index)
    {
        const auto* found = lilv_plugin_get_port_by_index (lv2Plugin, index);
        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        // Hands over new nodes, freed at the end of each round; a value the port lacks stays null,
        // which lilv_node_free accepts.
        lilv_port_get_range (lv2Plugin, found, &defaultValue, &minimum, &maximum);
        const LilvNodePtr name { lilv_port_get_name (lv2Plugin, found) };
        auto* designations = lilv_port_get_value (lv2Plugin, found, designation.get());
        auto* units = lilv_port_get_value (lv2Plugin, found, unit.get());
        auto* properties = lilv_port_get_properties (lv2Plugin, found);

        // Ten columns, compared as text with a stored list, so a change in their order or
        // separators makes that list mismatch. Symbol and classes are owned by the port and are
        // not freed here.
        lines.push_back (std::to_string (index) + "\t" + lilv_node_as_string (lilv_port_get_symbol (lv2Plugin, found)) + "\t"
                         + lilv_node_as_string (name.get()) + "\t" + joinedSorted (lilv_port_get_classes (lv2Plugin, found)) + "\t"
                         + asFloat (defaultValue) + "\t" + asFloat (minimum) + "\t" + asFloat (maximum) + "\t"
                         + joinedSorted (designations) + "\t" + joinedSorted (units) + "\t" + joinedSorted (properties));

        for (auto* node : { defaultValue, minimum, maximum })
            lilv_node_free (node);

        lilv_nodes_free (designations);
        lilv_nodes_free (units);
        lilv_nodes_free (properties);
    }

    return lines;
}
