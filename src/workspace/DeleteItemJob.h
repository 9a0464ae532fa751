#pragma once

#include "model/Record.h"
#include "workspace/ExportWriting.h"

#include <optional>
#include <vector>

class CBaseItem;
class CRecord;
class CTessarinDesktopApp;
class QWidget;

// Deletes a type or a group, and with it its records, behind the progress
// window: first the backup when one was asked for ("Export Records"), then the
// deletion ("Delete Records"). The server removes the records with their type
// or group; each record the user had loaded gets its "Delete record" entry.
// Nothing is deleted when the backup could not be written.
class CDeleteItemJob
{
public:
    enum class Outcome
    {
        Deleted,
        BackupFailed, // the user has been told why; nothing was deleted
        DeleteFailed, // the server refused or the item was gone; nothing was deleted
    };

    // records: the item's records the user had loaded (they are also what the
    // backup holds).
    CDeleteItemJob(CTessarinDesktopApp& app, ItemKind kind, CBaseItem* item, std::vector<CRecord*> records,
                   std::optional<ExportPlan> backup);

    // Runs the job and returns when the progress window has closed. On success
    // the records are out of the smart views; marking them and the item removed
    // in memory is the caller's.
    Outcome Run(QWidget* parent);

private:
    CTessarinDesktopApp& m_app;
    ItemKind m_kind;
    CBaseItem* m_item;
    std::vector<CRecord*> m_records;
    std::optional<ExportPlan> m_backup;
};
