#pragma once

#include <memory>

/** Holds the window's decoded artwork while an instance lives, so that every open of the window
    finds it; with `prepareNow` the decoding starts at once on a thread of its own, so a host's first
    open is quick. Defined beside the window, so the engine needs none of its headers. */
std::shared_ptr<void> keepEditorArtwork (bool prepareNow);
