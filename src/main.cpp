#include "ui/QuarnApplication.h"

int main(int argc, char** argv) { return quarn::RunQuarn(argc, argv); }
