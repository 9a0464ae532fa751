#pragma once

#include <QString>

class QWidget;

// Help → About: the program's version and licence and the versions of the
// libraries it runs on, for a user's report of a fault.
QString ProgramVersion();
QString AboutDetails();
void ShowAbout(QWidget* parent);
