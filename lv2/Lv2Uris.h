#pragma once

// The URIs hosts store in their sessions for the plug-in and its UI, so they
// never change (the build's LV2 URI setting gives the plug-in's).
namespace Lv2Uris
{
constexpr const char* plugin = VORTELLINE_LV2_URI;
constexpr const char* ui = VORTELLINE_LV2_URI ":UI";
} // namespace Lv2Uris
