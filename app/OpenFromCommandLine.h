// tbledit FILE: the table file named on the command line opened straight in
// its editor window, without the main window; the program ends when that
// window closes.
#pragma once

#include "app/CommandLine.h"
#include "editor/window/MessageSink.h"
#include "tablefile/Env.h"

namespace tbl::gui {

// Finds the layout for line.file (line.layout, else the table of line.table
// or of the file's name, else the user's layout for that name), opens the
// file (read-only with line.readOnly) and runs its editor window modally.
// What stops it (no layout, a refused layout file, a file that cannot be
// opened) is shown by `messages`. Returns the program's exit status: 0
// after the window closed, 1 when it could not be opened.
int RunEditorForFile(Env* env, const app::CommandLine& line, MessageSink* messages);

}  // namespace tbl::gui
