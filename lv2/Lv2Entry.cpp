// The module's entry points: LV2 hosts find `lv2_descriptor` and
// `lv2ui_descriptor` by name, and take the plug-in and its UI from them.

#include "Lv2EditorUi.h"
#include "Lv2PluginInstance.h"

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &Lv2PluginInstance::descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &Lv2EditorUi::descriptor : nullptr;
}
