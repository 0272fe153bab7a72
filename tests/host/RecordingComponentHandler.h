#pragma once

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <map>
#include <mutex>
#include <vector>

// The host's side of an edit controller: what the plug-in tells it of each
// parameter a user changes in its window, gesture by gesture, as a host's
// undo and automation record it.
class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    virtual ~RecordingComponentHandler() = default;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalised) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    struct Edits
    {
        int begins = 0, ends = 0;
        std::vector<double> values;
        // A value reported outside a begin and its end.
        int valuesOutsideAGesture = 0;
    };

    std::map<Steinberg::Vst::ParamID, Edits> edits() const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    // It lives on the test's stack, longer than the controller holds it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    mutable std::mutex mutex;
    std::map<Steinberg::Vst::ParamID, Edits> made;
    std::map<Steinberg::Vst::ParamID, int> open;
};
