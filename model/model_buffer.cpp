#include "model_buffer.h"

unsigned char model_buffer[model_buffer_size];
