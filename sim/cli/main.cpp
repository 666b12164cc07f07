// main.cpp - the vtalarm-sim program: the command line dispatcher of cli.cpp.
#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) { return sim::cliMain(argc, argv, std::cout, std::cerr); }
