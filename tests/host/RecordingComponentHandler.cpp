/*
 * Logs, per parameter, the begins, values and ends a plug-in reports, and hands them out as a copy
 * through edits(). One mutex guards both maps: made only accumulates, while open holds begins
 * minus ends so far, which performEdit reads to place a value inside or outside a gesture.
 */
#include "RecordingComponentHandler.h"

using namespace Steinberg;

tresult PLUGIN_API RecordingComponentHandler::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit (Vst::ParamID id)
{
    const std::lock_guard<std::mutex> lock (mutex);
    ++made[id].begins;
    ++open[id];
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue normalised)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto& edits = made[id];
    edits.values.push_back (normalised);

    // An id never begun gets a count of 0 here. Begin, 0.5, end, 0.6 records two values, one of
    // them outside.
    if (open[id] == 0)
        ++edits.valuesOutsideAGesture;

    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit (Vst::ParamID id)
{
    const std::lock_guard<std::mutex> lock (mutex);
    ++made[id].ends;
    --open[id];
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent (int32)
{
    return kResultOk;
}

std::map<Vst::ParamID, RecordingComponentHandler::Edits> RecordingComponentHandler::edits() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return made;
}
