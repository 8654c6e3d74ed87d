#pragma once

// Gives the memory the allocator holds free back to the system: the free
// pages of every arena and the free tops of the arenas no thread uses any
// more (threads that have ended). For after a burst of work that many
// short-lived threads did, such as the players of an alarm storm; it takes
// a few milliseconds. Returns the number of idle arenas whose tops were
// given back.
int giveBackFreeMemory();

// Gives back what the calling thread's own arena holds free: for a thread
// that stays after a burst of work, once the burst's memory is freed.
void giveBackThreadMemory();
