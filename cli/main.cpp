// tbltool: the command-line companion of the table editor. It drives the
// same editing session and table file as the editor's window.
#include "cli/Tool.h"

int main(int argc, char** argv) { return tbl::cli::RunTool(argc, argv, tbl::Env::Default()); }
