/*
 * Starts Parcelpeek: main passes the command line to RunParcelpeek and exits with the status it
 * returns.
 */
#include "viewer/program_body.h"

int main(int argc, char** argv) { return Peekwindow::RunParcelpeek(argc, argv); }
