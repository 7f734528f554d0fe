// The campus command: see app/lib/cli.h.
#include "app/lib/cli.h"

int main(int argc, char** argv) { return campus::app::Main(argc, argv); }
