/*
 * Starts the program by handing argc and argv to orvane::run.
 */
#include "shell/run.h"

int main(int argc, char** argv) { orvane::run(argc, argv); }
