#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

// The parameter changes a host hands a plug-in with one block: for each
// parameter, points of a sample offset and a normalised value, in the order
// of their offsets. The host owns it for the length of the call, so it counts
// no references.
class Vst3ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    // Adds a point after the parameter's earlier ones.
    void add (Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);

    // The points whose offsets fall in [start, start + length), moved so that
    // start becomes offset 0: what a host playing that piece as a block sends.
    Vst3ParameterChanges piece (Steinberg::int32 start, Steinberg::int32 length) const;

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                    Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        explicit Queue (Steinberg::Vst::ParamID parameterId) : id (parameterId) {}

        Steinberg::Vst::ParamID parameterId() const noexcept { return id; }

        struct Point
        {
            Steinberg::int32 offset;
            Steinberg::Vst::ParamValue value;
        };

        std::vector<Point> points;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        Steinberg::Vst::ParamID id;
    };

    Queue& queueFor (Steinberg::Vst::ParamID id);

    std::vector<Queue> queues;
};
