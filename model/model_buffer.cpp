#include "model_buffer.h"

alignas(64) unsigned char model_buffer[model_buffer_size];
