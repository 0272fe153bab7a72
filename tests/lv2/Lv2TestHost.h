#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// lilv hands out nodes that the caller frees.
struct LilvNodeDeleter
{
    void operator() (LilvNode* node) const noexcept { lilv_node_free (node); }
};
using LilvNodePtr = std::unique_ptr<LilvNode, LilvNodeDeleter>;

// A small LV2 host for the tests: a world that holds the one bundle under
// test, a URID map, and the features a usual host offers its plug-ins.
class Lv2TestHost
{
public:
    Lv2TestHost (const std::string& bundleFolder, const std::string& pluginUri);
    ~Lv2TestHost();

    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    const LilvPlugin* plugin() const noexcept { return lv2Plugin; }
    LilvWorld* world() const noexcept { return lv2World; }
    LV2_URID_Map* uridMap() noexcept { return &map; }
    LV2_URID_Unmap* uridUnmap() noexcept { return &unmap; }
    LV2_URID urid (const std::string& uri);
    LilvNodePtr uriNode (const std::string& uri) const;

    // Null-terminated: urid:map, the options (maximum block length) and the
    // promise of bounded block lengths.
    const LV2_Feature* const* features (int64_t maxBlockLength);

    // The presets the world describes for the plug-in, by label.
    std::map<std::string, std::string> presetUrisByLabel() const;

    // The port's value of a property (units:unit, lv2:designation), or "".
    std::string portProperty (const std::string& symbol, const char* propertyUri) const;
    bool portHasProperty (const std::string& symbol, const char* propertyUri) const;

    const LilvPort* port (const std::string& symbol) const;

    // One line a port, in index order: index, symbol, name, classes,
    // default, minimum, maximum, designation, unit and properties, as
    // hosts store and map them.
    std::vector<std::string> portList() const;

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* lv2World = nullptr;
    const LilvPlugin* lv2Plugin = nullptr;
    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map map { this, mapUri };
    LV2_URID_Unmap unmap { this, unmapUrid };

    int32_t maxBlockLengthInt = 0;
    int64_t maxBlockLengthLong = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedBlockLengthFeature {};
    std::vector<const LV2_Feature*> featureList;
};
