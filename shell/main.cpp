#include <iostream>

#include "shell/batch.h"

int main(int argc, char** argv) {
  if (shell::IsBatchCommand(argc, argv)) return shell::RunBatch(argc, argv);
  std::cerr << "folioframe: the interactive program is not available in this build; "
               "try 'folioframe --help' for the batch mode.\n";
  return 2;
}
