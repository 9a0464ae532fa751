#pragma once

#include "exchange/TextFields.h"
#include "model/UID.h"
#include "storage/WriteResult.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CRecord;
class CTessarinDesktopApp;
class QWidget;

// Imports the records of one file into a group on a worker thread, behind the
// "Import Records" progress window, whose bar counts the records read of those
// in the file and whose Cancel button stops the import between two records.
// Records are written one by one as they are read; they join the in-memory
// lists, and the audit trail, a batch at a time, so the window stays lively.
// Records written before a cancellation or a failure stay in the safe.
class CImportRecordsJob
{
public:
    struct Source
    {
        std::string text; // the whole file
        ExchangeFormat format = ExchangeFormat::PlainText;
        std::string password; // accepted for a protected vID; empty otherwise
        QString attachmentFolder; // the folder that holds a vID 4.0 file and its "Files"
    };

    struct Result
    {
        std::size_t inFile = 0; // record entries the file holds
        std::size_t read = 0; // record entries read
        std::size_t failed = 0; // read but not written (refused or failed)
        std::size_t attachmentsFailed = 0;
        bool cancelled = false;
        bool connectionLost = false; // the import stopped because the server went away
        WriteResult lastFailure;
        std::vector<CRecord*> records; // added, in file order
    };

    // Records join the lists this many at a time, or sooner when a batch has
    // waited kBatchMs.
    static constexpr std::size_t kBatchRecords = 250;
    static constexpr int kBatchMs = 200;

    CImportRecordsJob(CTessarinDesktopApp& app, const CUID& group, Source source);

    // Runs the import and returns when the progress window has closed.
    // whenDone runs on the worker before the window closes, with the records
    // added (the view's hand-over, which the worker waits for).
    Result Run(QWidget* parent, const std::function<void(const std::vector<CRecord*>&)>& whenDone);

private:
    void Import(Result& result);

    CTessarinDesktopApp& m_app;
    CUID m_group;
    Source m_source;
};
