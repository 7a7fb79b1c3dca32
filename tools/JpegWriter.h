#pragma once
// Compresses a picture in the one stream form the program carries: baseline sequential, 4:2:0,
// quality 75 with the standard quantisation and Huffman tables, JFIF 1.01 at 96 dpi, an empty Exif
// block, no restart markers.

#include <QByteArray>

class QImage;

QByteArray WriteStatementJpeg(const QImage& image);
