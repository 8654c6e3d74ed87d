#pragma once

// The offscreen platform (tests, a look without a screen) warns on every
// window that it cannot raise it or pass its size hints on. Those notices
// say nothing about the client and would be its only output on a clean
// start; this drops them there and leaves every other message alone.
void dropOffscreenPlatformNotices();
