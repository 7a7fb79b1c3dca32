#pragma once
// Draws the problem statement: five lines of Russian text with the formula symbols N, H and R, on a
// white 755 x 137 canvas. Needs the Liberation Serif faces of Debian's fonts-liberation2.

#include <QImage>

QImage DrawStatementPicture();
