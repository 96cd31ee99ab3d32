#include "engine/VantrelAudioProcessor.h"

#include "generation/GrooveGenerator.h"

// The processor as its clip editor sees it: each hands on to the processor's own plain method.

void VantrelAudioProcessor::publishLanes() { publishSnapshot(); }
bool VantrelAudioProcessor::isLoopRenderStale (const LaneState& lane) const { return generator->loopRenderOutOfDate (lane); }
void VantrelAudioProcessor::askForReRender() { requestReRender(); }
