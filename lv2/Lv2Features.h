#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

// The features a host offers; it may offer none at all.
struct Lv2Features
{
    static const LV2_Feature* feature (const LV2_Feature* const* features, const char* uri) noexcept
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
                return *feature;

        return nullptr;
    }

    // The feature's data, or null when the host does not offer it.
    template <typename Data>
    static Data* find (const LV2_Feature* const* features, const char* uri) noexcept
    {
        const auto* found = feature (features, uri);
        return found != nullptr ? static_cast<Data*> (found->data) : nullptr;
    }

    static bool offers (const LV2_Feature* const* features, const char* uri) noexcept
    {
        return feature (features, uri) != nullptr;
    }
};
