#pragma once

enum {
    exit_done = 0,  // the image was read, found sound and written back whole
    exit_failed = 1 // anything else
};
