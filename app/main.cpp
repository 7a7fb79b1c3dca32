// cylmass: the mass of the sheet metal of N cylindrical reservoirs.

#include "app/Frame.h"

int main(int argc, char** argv)
{
    return RunFrame(argc, argv);
}
