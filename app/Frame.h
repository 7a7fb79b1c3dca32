#pragma once
// The application frame: start-up, the main sequence and the end of the process.

// Prepares the process, creates the main window, runs the event loop and returns the exit code:
// 0 after the main window has been closed, 1 when start-up failed.
int RunFrame(int argc, char** argv);
