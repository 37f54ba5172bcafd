// Velmora: how large a digital photo comes out on paper.
#include "photo_loading.h"
#include "program.h"

int main(int argc, char **argv) { return velmora::RunVelmora(argc, argv, velmora::LoadPhoto); }
