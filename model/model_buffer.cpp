#include "model_buffer.h"

unsigned char model_buffer[MODEL_BUFFER_SIZE];
