// tbledit's command line: which words start the program with what, which
// print help or the version, and which are refused with a reason.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/CaseName.h"

namespace tbl::app {
namespace {

using Action = CommandLine::Action;

// One accepted command line: the words and the action and settings the parse must give, filled in
// by position.
struct Case {
  const char* name;
  std::vector<std::string> args;
  Action action;
  std::string file;
  std::string table;
  bool readOnly;
  // Layout and rules default to empty, so most cases end at readOnly; the rules case passes "" for
  // layout to reach rules.
  std::string layout = {};
  std::string rules = {};
};

// gtest prints a parameter with this overload, so a failure shows the case's name rather than its
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandLineParse : public testing::TestWithParam<Case> {};

// Every setting is compared, so a case also proves that the words it does not use leave their
// settings empty.
TEST_P(CommandLineParse, GivesActionAndSettings) {
  const Case& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, c.action) << line.error;
  EXPECT_EQ(line.file, c.file);
  EXPECT_EQ(line.table, c.table);
  EXPECT_EQ(line.readOnly, c.readOnly);
  EXPECT_EQ(line.layout, c.layout);
  EXPECT_EQ(line.rules, c.rules);
  // An accepted line must carry no error text, even when the action matches.
  EXPECT_TRUE(line.error.empty());
}

// "--" ends the options, so words after it are files even when they look like options, and a lone
// "-" is a file. Help and version win over any error on the same line, such as the unknown
// "--bogus" and the extra "b".
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineParse,
    testing::Values(
        Case{"nothing", {}, Action::Run, "", "", false},
        Case{"file", {"npc.tbl"}, Action::Run, "npc.tbl", "", false},
        Case{"all",
             {"a.tbl", "--table", "NpcBase", "--read-only"},
             Action::Run,
             "a.tbl",
             "NpcBase",
             true},
        Case{"options_first",
             {"--read-only", "--table=PetBase", "宠物.tbl"},
             Action::Run,
             "宠物.tbl",
             "PetBase",
             true},
        Case{"layout", {"a.tbl", "--layout", "a.json"}, Action::Run, "a.tbl", "", false, "a.json"},
        Case{"layout_joined",
             {"--layout=我的.layout.json", "--read-only", "a.tbl"},
             Action::Run,
             "a.tbl",
             "",
             true,
             "我的.layout.json"},
        Case{"rules", {"a.tbl", "--rules", "r.json"}, Action::Run, "a.tbl", "", false, "", "r.json"},
        Case{"rules_joined",
             {"--rules=规则.json", "a.tbl", "--layout=a.json"},
             Action::Run,
             "a.tbl",
             "",
             false,
             "a.json",
             "规则.json"},
        Case{"dash_file_after_end", {"--", "--read-only"}, Action::Run, "--read-only", "", false},
        Case{"lone_dash_is_a_file", {"-"}, Action::Run, "-", "", false},
        Case{"help", {"--help"}, Action::Help, "", "", false},
        Case{"short_help", {"-h"}, Action::Help, "", "", false},
        Case{"version", {"--version"}, Action::Version, "", "", false},
        // Help and version never fail, whatever else is on the line.
        Case{"help_beside_error", {"--bogus", "a", "b", "--help"}, Action::Help, "", "", false},
        Case{"version_after_table", {"--table", "--version"}, Action::Version, "", "", false},
        Case{"help_after_end_is_a_file", {"--", "--help"}, Action::Run, "--help", "", false}),
    test::ByName());

// One refused command line and a word that its error text must contain.
struct Refused {
  const char* name;
  std::vector<std::string> args;
  std::string mentions;  // the reason names the offending word
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class CommandLineRefuse : public testing::TestWithParam<Refused> {};

TEST_P(CommandLineRefuse, IsAnErrorWithOneLineReason) {
  const Refused& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, Action::Error);
  // The reason must name the offending word: for two files that is the second one, "b.tbl", and
  // for a diff beside a file it is the file.
  EXPECT_NE(line.error.find(c.mentions), std::string::npos) << line.error;
  // The reason fits on one line, with no newline inside it.
  EXPECT_EQ(line.error.find('\n'), std::string::npos);
  // A refused line keeps no file, so a caller cannot go on to open one.
  EXPECT_TRUE(line.file.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineRefuse,
    testing::Values(Refused{"unknown_option", {"a.tbl", "--bogus"}, "--bogus"},
                    Refused{"single_dash_option", {"-x"}, "-x"},
                    Refused{"table_without_name", {"a.tbl", "--table"}, "--table"},
                    Refused{"table_with_empty_name", {"--table=", "a.tbl"}, "--table"},
                    Refused{"two_files", {"a.tbl", "b.tbl"}, "b.tbl"},
                    Refused{"layout_without_path", {"a.tbl", "--layout"}, "--layout"},
                    Refused{"layout_without_file", {"--layout", "a.json"}, "--layout"},
                    Refused{"rules_without_path", {"a.tbl", "--rules"}, "--rules"},
                    Refused{"rules_without_file", {"--rules", "r.json"}, "--rules"},
                    Refused{"diff_with_one_file", {"--diff", "a.tbl"}, "--diff"},
                    Refused{"diff_with_an_empty_file", {"--diff", "a.tbl", ""}, "--diff"},
                    Refused{"diff_beside_a_file", {"x.tbl", "--diff", "a", "b"}, "x.tbl"},
                    Refused{"merge_with_two_files", {"--merge", "a", "b"}, "--merge"},
                    Refused{"merge_beside_a_file", {"x.tbl", "--merge", "a", "b", "c"}, "--merge"},
                    Refused{"output_without_merge", {"x.tbl", "-o", "y.tbl"}, "-o"}),
    test::ByName());

// --diff takes the next two words as the old and the new file, whatever
// they look like, and goes with --table.
TEST(CommandLineDiff, TakesTheTwoFiles) {
  // Words given to --diff and the old file, new file and table it must yield.
  struct DiffCase {
    std::vector<std::string> args;
    std::string oldFile, newFile, table;
  };
  // The third case passes "--old.tbl" and "-" as the two files, proving --diff does not read them
  // as options, while a --table after them is still parsed.
  for (const DiffCase& c : std::vector<DiffCase>{
           {{"--diff", "a.tbl", "b.tbl"}, "a.tbl", "b.tbl", ""},
           {{"--table", "PetBase", "--diff", "旧.tbl", "新.tbl"}, "旧.tbl", "新.tbl", "PetBase"},
           {{"--diff", "--old.tbl", "-", "--table=NpcBase"}, "--old.tbl", "-", "NpcBase"},
       }) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.diffOld, c.oldFile);
    EXPECT_EQ(line.diffNew, c.newFile);
    EXPECT_EQ(line.table, c.table);
    // The diff files go only into diffOld and diffNew, never into the single file.
    EXPECT_TRUE(line.file.empty());
  }
}

// --merge takes the next three words as BASE, OURS and THEIRS; -o the
// file the merge is saved to.
TEST(CommandLineMerge, TakesTheThreeFilesAndTheOutput) {
  // "-o.tbl" as OURS is taken as a file, not as -o, because --merge takes its three words whatever
  // they look like.
  CommandLine line = ParseCommandLine({"--merge", "b.tbl", "-o.tbl", "t.tbl", "-o", "out.tbl"});
  EXPECT_EQ(line.action, Action::Run) << line.error;
  EXPECT_EQ(line.merge, (std::vector<std::string>{"b.tbl", "-o.tbl", "t.tbl"}));
  EXPECT_EQ(line.mergeOut, "out.tbl");
  // The same variable is reused; without -o the output stays empty, and --table before --merge
  // still applies.
  line = ParseCommandLine({"--table", "NpcBase", "--merge", "b", "o", "t"});
  EXPECT_EQ(line.action, Action::Run) << line.error;
  EXPECT_EQ(line.mergeOut, "");
  EXPECT_EQ(line.table, "NpcBase");
}

// The help text must name each option with the placeholder of its argument, so adding an option
// without documenting it fails here.
TEST(CommandLineTexts, HelpListsEveryOption) {
  const std::string help = HelpText();
  for (const char* option :
       {"FILE", "--table NAME", "--layout LAYOUT", "--rules RULES", "--read-only", "--diff OLD NEW",
        "--merge BASE OURS THEIRS", "-o,--output OUT", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tbl::app
