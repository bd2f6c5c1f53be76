#pragma once
// The program: makes the application's private folders, takes the single-instance lock (a
// second start ends at once with status 0, before any window exists), then runs the application
// on the user's display until it quits.
int runVantrelObrixa(int argc, char** argv);
