// vantrel-obrixa: the windowed application.
#include "ProgramEntry.h"

int main(int argc, char** argv) { return runVantrelObrixa(argc, argv); }
