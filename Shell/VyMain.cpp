// Process entry of the client; the program itself is VyRunClient.
#include "Shell/VyClient.h"

int main(int argc, char** argv) { return VyRunClient(argc, argv); }
