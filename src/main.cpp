/*
 * Passes the command line to qb::runProgram and returns its result.
 */
#include "platform/app/Program.h"

int main(int argc, char** argv) { return qb::runProgram(argc, argv); }
