#pragma once

// The whole run of the tool over its command line; returns the exit status.
int fcw_main(int argc, char** argv);
