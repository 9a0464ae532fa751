#pragma once

class QApplication;
class QWidget;

// The client's look on every desktop: the Fusion style, standard buttons
// without icons, and the platform's fonts and colours.
void ApplyApplicationStyle(QApplication& application);

// Secondary text (subtitles, summaries): the text colour, softened towards the
// background, so that it stays readable in light and dark palettes.
void MuteText(QWidget& widget);
