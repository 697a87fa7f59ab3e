/*
 * Starts the program by handing RunParcelon the explorer window's factory and returning its exit
 * code.
 */
#include "explorer/host/explorer_link.h"
#include "explorer/host/program_body.h"

int main(int argc, char** argv) { return RunParcelon(argc, argv, CreateExplorerWindow); }
