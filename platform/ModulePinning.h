#pragma once

/**
    Keeps the module that holds our code loaded until the process ends, so that a detached thread
    can never run code of an unloaded module. Returns true when the module is pinned (or is the
    program itself, which is never unloaded). Calling it again is harmless.
*/
bool pinModuleInMemory();

/** Pins the shared object that contains the given address; the worker of pinModuleInMemory. */
bool pinModuleContaining (const void* address);
