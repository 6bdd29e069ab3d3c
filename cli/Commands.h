// The subcommands of tbltool. Each Add...Command adds its subcommand to
// `app`; when the command line selects it, *run becomes the function that
// carries it out through the given Env and returns the exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "tablefile/Env.h"

namespace tbl::cli {

using Runner = std::function<int(Env* env)>;

void AddTablesCommand(CLI::App& app, Runner* run);
void AddSchemaCommand(CLI::App& app, Runner* run);
void AddListCommand(CLI::App& app, Runner* run);
void AddShowCommand(CLI::App& app, Runner* run);
void AddEditCommands(CLI::App& app, Runner* run);  // add, set, delete
void AddExportCommand(CLI::App& app, Runner* run);
void AddImportCommand(CLI::App& app, Runner* run);
void AddCheckCommand(CLI::App& app, Runner* run);
void AddDiffCommand(CLI::App& app, Runner* run);
void AddPatchCommand(CLI::App& app, Runner* run);
void AddBulkCommands(CLI::App& app, Runner* run);  // update, replace
void AddRulesCommand(CLI::App& app, Runner* run);
void AddMergeCommand(CLI::App& app, Runner* run);
void AddVcsCommands(CLI::App& app, Runner* run);  // textconv, vcs-setup

// Adds the subcommand `name` in the group every subcommand shares.
CLI::App* NewSubcommand(CLI::App& app, const std::string& name, const std::string& description);

// Sets *run to `action` once the subcommand is chosen.
void OnChosen(CLI::App* sub, Runner* run, Runner action);

}  // namespace tbl::cli
