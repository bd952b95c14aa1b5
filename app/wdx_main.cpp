/*
 * Runs the wdx tool on the process's arguments, standard output and error.
 */
#include "app/WdxTool.h"

#include <iostream>

int main(int argc, char** argv) {
    return wdx::RunWdxTool(argc, argv, std::cout, std::cerr);
}
