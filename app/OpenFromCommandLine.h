// tbledit FILE: the table file named on the command line opened straight in
// its editor window, without the main window; the program ends when that
// window closes. When it cannot be opened, the program says why and what
// to do, and shows the main window instead.
#pragma once

#include "app/CommandLine.h"
#include "app/FileChooser.h"
#include "editor/window/MessageSink.h"
#include "schemas/TableSchema.h"
#include "tablefile/Env.h"

namespace tbl::gui {

// Finds the layout for line.file (line.layout, else the table of line.table
// or of the file's name, else the user's layout for that name), opens the
// file (read-only with line.readOnly) and runs its editor window modally.
// What stops it (no layout, a refused layout file, a file that cannot be
// opened) is shown by `messages`; a file that cannot be written is offered
// read-only. Returns 0 after the window closed, 1 when no window was
// opened (the program then goes on to the main window).
// The editor's "与其他文件比较…" asks `chooser` (a file dialog when null)
// for the other version.
int RunEditorForFile(Env* env, const app::CommandLine& line, MessageSink* messages,
                     FileChooser* chooser = nullptr);

// tbledit --diff OLD NEW: whether the two can be compared, and as which
// table (*schema). When they cannot, says why through `messages` (a
// message box when there is a display) and returns false.
bool MayCompare(Env* env, const app::CommandLine& line, MessageSink* messages,
                const TableSchema** schema);

}  // namespace tbl::gui
