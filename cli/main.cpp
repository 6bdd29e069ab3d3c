// tbltool: the command-line companion of the table editor. It drives the
// same editing session and table file as the editor's window.
#include <string>
#include <vector>

#include "cli/ProcessEdge.h"
#include "cli/Tool.h"

int main(int argc, char** argv) {
  tbl::cli::PrepareStandardStreams();
  std::vector<std::string> words = tbl::cli::CommandLineWords(argc, argv);
  std::vector<char*> utf8Argv;
  for (std::string& word : words) utf8Argv.push_back(word.data());
  utf8Argv.push_back(nullptr);
  return tbl::cli::RunTool(static_cast<int>(words.size()), utf8Argv.data(), tbl::Env::Default());
}
