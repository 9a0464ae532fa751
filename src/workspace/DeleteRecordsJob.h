#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class CRecord;
class CTessarinDesktopApp;
class QWidget;

// Deletes records from the safe one after another on a worker thread, behind
// the "Delete Records" progress window. Each deleted record is marked removed
// in memory and passed to the application's clean-up (event log, smart lists).
// The first failed delete ends the job: what was deleted stays deleted.
class CDeleteRecordsJob
{
public:
    struct Result
    {
        std::size_t deleted = 0;
        bool failed = false;
    };

    CDeleteRecordsJob(CTessarinDesktopApp& app, std::vector<CRecord*> records);

    // Runs the job and returns when the progress window has closed. When every
    // record was deleted, whenDone runs on the worker before the window closes
    // (the view's rebuild, which the worker waits for).
    Result Run(QWidget* parent, const std::function<void()>& whenDone);

private:
    CTessarinDesktopApp& m_app;
    std::vector<CRecord*> m_records;
};
