#pragma once

// The client's main routine: start-up, event loop, shutdown.
int runClient(int argc, char **argv);
