/*
 * Hands the command line to batch mode or the interactive program.
 */
#include "shell/batch.h"
#include "shell/interactive.h"

int main(int argc, char** argv) {
  if (shell::IsBatchCommand(argc, argv)) return shell::RunBatch(argc, argv);
  return shell::RunInteractive(argc, argv);
}
