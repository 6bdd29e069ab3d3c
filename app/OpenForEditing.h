// Opening a table file for its editor window, the one way the launcher's
// buttons, a dropped file and the command line all take. A file that cannot
// be had for writing (another program writes it, no permission, a
// read-only medium) is offered read-only instead of only refused.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "editor/EditSession.h"
#include "editor/window/MessageSink.h"
#include "exchange/TableCheck.h"
#include "tablefile/Env.h"

class QWidget;

namespace tbl::gui {

// The question that offers a read-only window when opening for writing
// failed with `failure`; nullopt when read-only would not help.
std::optional<QString> ReadOnlyOffer(const Status& failure);

// The one sentence that names what opening found wrong with the file at
// `path` for `schema`: damaged, or seemingly of another table.
QString FaultWhenOpening(const TableSchema& schema, const std::string& path,
                         const TableProblem& fault);

// Opens `path` for `schema`, read-write (or read-only when `readOnly`).
// When writing is refused in a way ReadOnlyOffer knows, asks the user and,
// on yes, opens read-only. Any other failure is shown as a warning, with
// `whatToDo` (may be empty) after the reason. Returns null when no session
// was opened (refused, or the offer declined). A file whose check before
// opening (CheckForOpening) finds a fault is named as such and offered
// read-only or not at all: it is never shortened, padded or recounted.
std::unique_ptr<EditSession> OpenForEditing(Env* env, const TableSchema& schema,
                                            const std::string& path, bool readOnly,
                                            MessageSink* messages, QWidget* parent,
                                            const QString& whatToDo = QString());

}  // namespace tbl::gui
