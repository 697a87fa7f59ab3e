/*
 * Runs the whole program with CreateExplorerWindow making its main window.
 */
#include "explorer/explorer_link.h"
#include "explorer/program_body.h"

int main(int argc, char** argv) { return RunParcelon(argc, argv, CreateExplorerWindow); }
