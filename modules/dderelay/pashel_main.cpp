/*
 * Defines the application object, constructed before main enters the framework.
 */
#include "pashel_app.h"

namespace {
CPashelApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
