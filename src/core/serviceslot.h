#pragma once

// The one instance of a global model or service for the whole run. The
// service locator creates each instance and stores it here; the Service
// getters of the layer that defines the type read it, so no layer needs the
// locator (which sits at the top) to reach a model of its own level.
// Written in the GUI thread before the worker threads start: reads need no
// lock.
template <typename T> struct ServiceSlot
{
    static inline T *instance = nullptr;
};
