// The virtual X server of the smoke test and what the test reads from it: the
// whole screen as an image, and where a text stands on it, found by drawing the
// text with the toolkit's font and searching the screen for its pixels.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <string>
#include <vector>

namespace smoke {

// Starts Xvfb on a free display and points DISPLAY at it; false with *error.
bool StartXServer(std::string* error);
void StopXServer();

QImage GrabScreen();
bool SaveScreen(const QImage& screen, const std::string& name);

// The centre of the first place (top to bottom, left to right) where the text
// is drawn in dark on a light background, in the application font or in the
// dialog face at one of the pixel sizes the dialogs use.
bool FindText(const QImage& screen, const QString& text, QPoint* centre = nullptr);

// Every place where the text is drawn light on a dark ground (a selected row,
// an active title bar), top to bottom.
std::vector<QPoint> FindLightText(const QImage& screen, const QString& text);

// Runs xdotool with these arguments; true on exit status 0.
bool Xdo(const std::vector<std::string>& args);

}  // namespace smoke
