/*
 * Stores parameter changes in the same objects that the plug-in reads through the VST3 interfaces.
 * There is one queue for each parameter, created by queueFor when its first point or request
 * arrives. Queues sit in a vector, so a pointer to one holds only until another parameter is
 * added.
 */
#include "Vst3ParameterChanges.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Answers for the one interface and for FUnknown. No reference is added, since these objects are
// not counted.
template <typename Interface>
tresult answerFor (Interface* self, const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = self;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}
} // namespace

// Points are appended, not sorted, so callers must add them in rising offset order.
void Vst3ParameterChanges::add (ParamID id, int32 offset, ParamValue value)
{
    queueFor (id).points.push_back ({ offset, value });
}

// With start 64 and length 32, offsets 64 and 95 become 0 and 31, while 60 and 96 are left out. A
// parameter with no point in the piece gets no queue.
Vst3ParameterChanges Vst3ParameterChanges::piece (int32 start, int32 length) const
{
    Vst3ParameterChanges inPiece;

    for (const auto& queue : queues)
        for (const auto& point : queue.points)
            if (point.offset >= start && point.offset - start < length)
                inPiece.add (queue.parameterId(), point.offset - start, point.value);

    return inPiece;
}

Vst3ParameterChanges::Queue& Vst3ParameterChanges::queueFor (ParamID id)
{
    const auto found = std::find_if (queues.begin(), queues.end(), [id] (const Queue& queue) { return queue.parameterId() == id; });
    return found != queues.end() ? *found : queues.emplace_back (id);
}

int32 PLUGIN_API Vst3ParameterChanges::getParameterCount()
{
    return (int32) queues.size();
}

IParamValueQueue* PLUGIN_API Vst3ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
}

IParamValueQueue* PLUGIN_API Vst3ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
    auto& queue = queueFor (id);
    // The vector is contiguous, so the distance from its first element is the index: the third
    // queue gives 2.
    index = (int32) (&queue - queues.data());
    return &queue;
}

tresult PLUGIN_API Vst3ParameterChanges::queryInterface (const TUID iid, void** object)
{
    return answerFor<IParameterChanges> (this, iid, object);
}

tresult PLUGIN_API Vst3ParameterChanges::Queue::getPoint (int32 index, int32& sampleOffset, ParamValue& value)
{
    // Out of range, both outputs are left untouched.
    if (index < 0 || index >= (int32) points.size())
        return kResultFalse;

    sampleOffset = points[(size_t) index].offset;
    value = points[(size_t) index].value;
    return kResultOk;
}

tresult PLUGIN_API Vst3ParameterChanges::Queue::addPoint (int32 sampleOffset, ParamValue value, int32& index)
{
    // The size before the append is the new point's index.
    index = (int32) points.size();
    points.push_back ({ sampleOffset, value });
    return kResultOk;
}

tresult PLUGIN_API Vst3ParameterChanges::Queue::queryInterface (const TUID iid, void** object)
{
    return answerFor<IParamValueQueue> (this, iid, object);
}
