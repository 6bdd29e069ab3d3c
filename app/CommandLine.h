// tbledit's command line, read before any window exists so that --help and
// --version work without a display:
//
//   tbledit [FILE] [--table NAME] [--layout LAYOUT] [--rules RULES] [--read-only] [--help]
//           [--version]
//   tbledit --diff OLD NEW [--table NAME]
//   tbledit --merge BASE OURS THEIRS [-o OUT] [--table NAME]
//
// Qt-free: the parser only turns the words into a CommandLine; what the
// program does with a file, a table or read-only is decided by main().
#pragma once

#include <string>
#include <vector>

namespace tbl::app {

struct CommandLine {
  enum class Action {
    Run,      // start the program (with `file` when one was given)
    Help,     // print HelpText() and end
    Version,  // print VersionText() and end
    Error,    // print `error` and end with a usage failure
  };
  Action action = Action::Run;
  std::string file;    // empty: none given
  std::string table;   // --table NAME; empty: none given
  std::string layout;  // --layout LAYOUT (a layout file); empty: none given
  std::string rules;   // --rules RULES (a rules file); empty: the one beside FILE, if any
  bool readOnly = false;
  std::string diffOld;  // --diff OLD NEW: compare the two; empty: not asked
  std::string diffNew;
  std::vector<std::string> merge;  // --merge BASE OURS THEIRS; empty: not asked
  std::string mergeOut;            // -o OUT with --merge; empty: OURS
  std::string error;               // one line, for Action::Error
};

// Reads the words after the program name. --help and --version win over
// everything else, wherever they stand, so that they never fail; "--"
// ends the options (a FILE that starts with a dash follows it).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The texts printed for --help and --version, in UTF-8, each ending with a
// line break.
std::string HelpText();
std::string VersionText();

}  // namespace tbl::app
