#include "run.h"

int main(int argc, char** argv)
{
    return fcw_main(argc, argv);
}
