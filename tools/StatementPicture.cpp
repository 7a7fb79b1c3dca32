#include "StatementPicture.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 755;
constexpr int kHeight = 137;
// Ink rows of the bottoms of the letters, one per line.
constexpr int kBaselines[] = {18, 45, 74, 100, 125};
// First and last ink columns of a justified line. Ink is any pixel darker than kInk, the grey that
// separates anti-aliased edges from the faint ringing that JPEG compression adds around text.
constexpr int kInkLeft = 4;
constexpr int kInkRight = 748;
constexpr int kInk = 200;
// Text capitals 15 rows, x-height 11, descenders 5; formula capitals and digits 12 rows.
constexpr int kTextPixels = 23;
constexpr int kFormulaPixels = 18;
// Radical: bar row above the formula capitals' top row, foot rows below the baseline.
constexpr int kBarGap = 7;
constexpr int kFootDepth = 3;
constexpr int kFormulaCapRows = 12;

const char kFontDir[] = "/usr/share/fonts/truetype/liberation2/";

enum class Face { Text, Symbol, Formula };
enum class Kind { Glyphs, Space, ThinSpace, Radical };

struct Piece {
    Kind kind;
    Face face;
    QString text;
};

struct Fonts {
    QFont text;
    QFont symbol;
    QFont formula;

    const QFont& Of(Face face) const
    {
        switch (face) {
        case Face::Symbol: return symbol;
        case Face::Formula: return formula;
        case Face::Text: break;
        }
        return text;
    }
};

// A line of the statement as a row of pieces, built word by word.
class Line {
public:
    Line& Words(const char* utf8)
    {
        const QStringList words = QString::fromUtf8(utf8).split(u' ');
        for (int i = 0; i < words.size(); ++i) {
            if (i > 0)
                Space();
            pieces_.push_back({Kind::Glyphs, Face::Text, words[i]});
        }
        return *this;
    }
    Line& Space()
    {
        pieces_.push_back({Kind::Space, Face::Text, {}});
        return *this;
    }
    Line& Thin()
    {
        pieces_.push_back({Kind::ThinSpace, Face::Formula, {}});
        return *this;
    }
    Line& Symbol(const char* name)
    {
        pieces_.push_back({Kind::Glyphs, Face::Symbol, QString::fromUtf8(name)});
        return *this;
    }
    Line& Formula(const char* text)
    {
        pieces_.push_back({Kind::Glyphs, Face::Formula, QString::fromUtf8(text)});
        return *this;
    }
    Line& Root(Face face, const char* argument)
    {
        pieces_.push_back({Kind::Radical, face, QString::fromUtf8(argument)});
        return *this;
    }
    const std::vector<Piece>& Pieces() const { return pieces_; }
    int Spaces() const
    {
        int n = 0;
        for (const Piece& p : pieces_)
            n += p.kind == Kind::Space;
        return n;
    }

private:
    std::vector<Piece> pieces_;
};

std::vector<Line> StatementLines()
{
    std::vector<Line> lines(5);
    lines[0].Words("Высота каждого из").Space().Symbol("N").Space()
        .Words("цилиндрических резервуаров одинакова и равна").Space().Symbol("H").Space().Words(", а");
    lines[1].Words("внутренние радиусы образуют последовательность").Space()
        .Symbol("R").Formula(",").Thin()
        .Symbol("R").Root(Face::Formula, "2").Formula(",").Thin()
        .Formula("...").Formula(",").Thin()
        .Symbol("R").Root(Face::Symbol, "N").Space().Words(".");
    lines[2].Words("Определить приблизительный вес затраченного на их изготовление металла,");
    lines[3].Words("если они сварены из листового металла, толщина листа и удельный вес");
    lines[4].Words("которого известны");
    return lines;
}

QString LoadFamily(const char* file)
{
    const QString path = QString::fromLatin1(kFontDir) + QString::fromLatin1(file);
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        std::fprintf(stderr, "cannot load %s (package fonts-liberation2)\n", qPrintable(path));
        std::exit(1);
    }
    return QFontDatabase::applicationFontFamilies(id).at(0);
}

// The text snaps its rows to the pixel grid (crisp baselines and x-height) and keeps the design
// widths; the small formula face is hinted fully, which is what gives its capitals 12 rows.
QFont MakeFont(const QString& family, int pixels, bool italic, QFont::HintingPreference hinting)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setItalic(italic);
    font.setHintingPreference(hinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// Small gaps of the formula setting, in pixels.
constexpr double kThinSpace = 3.0;
constexpr double kAfterItalic = 1.0; // italic correction before upright punctuation or a radical
constexpr double kRadicalWidth = 10.0;
constexpr double kBarOverhang = 1.5; // beyond the argument's ink

// An italic argument leans out past its advance; the bar covers its ink.
double ArgumentWidth(const Piece& piece, const Fonts& fonts)
{
    const QFontMetricsF metrics(fonts.Of(piece.face));
    return std::max(metrics.horizontalAdvance(piece.text), metrics.tightBoundingRect(piece.text).right());
}

double PieceWidth(const Piece& piece, const Fonts& fonts, double space)
{
    switch (piece.kind) {
    case Kind::Space: return space;
    case Kind::ThinSpace: return kThinSpace;
    case Kind::Radical: return kRadicalWidth + ArgumentWidth(piece, fonts) + kBarOverhang + 1.0;
    case Kind::Glyphs: break;
    }
    return QFontMetricsF(fonts.Of(piece.face)).horizontalAdvance(piece.text);
}

// The radical sign: a short rising tick, a heavy stroke down to the foot, a hairline up to the bar,
// and the bar over the argument.
void DrawRadical(QPainter& p, double x, int baseline, double argumentWidth)
{
    const double barY = baseline - (kFormulaCapRows - 1) - kBarGap + 0.5;
    const double footY = baseline + kFootDepth + 0.9;
    const double barEnd = x + kRadicalWidth + argumentWidth + kBarOverhang;

    QPen heavy(Qt::black, 1.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    QPen thin(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);

    p.setPen(thin);
    p.drawLine(QPointF(x + 0.3, baseline - 4.0), QPointF(x + 2.2, baseline - 5.4));
    p.setPen(heavy);
    p.drawLine(QPointF(x + 2.2, baseline - 5.4), QPointF(x + 5.4, footY - 0.9));
    QPainterPath rise;
    rise.moveTo(x + 5.6, footY);
    rise.lineTo(x + kRadicalWidth, barY);
    rise.lineTo(barEnd, barY);
    p.setPen(thin);
    p.drawPath(rise);
}

// Draws one line with `space` pixels per word space, its pen starting at `x`.
void DrawLine(QPainter& p, const Line& line, const Fonts& fonts, double x, double space, int baseline)
{
    const std::vector<Piece>& pieces = line.Pieces();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (i > 0 && pieces[i - 1].face == Face::Symbol && pieces[i - 1].kind == Kind::Glyphs &&
            (piece.face == Face::Formula || piece.kind == Kind::Radical))
            x += kAfterItalic;
        if (piece.kind == Kind::Glyphs) {
            p.setFont(fonts.Of(piece.face));
            p.drawText(QPointF(x, baseline + 1), piece.text);
        } else if (piece.kind == Kind::Radical) {
            DrawRadical(p, x, baseline, ArgumentWidth(piece, fonts));
            p.setFont(fonts.Of(piece.face));
            p.drawText(QPointF(x + kRadicalWidth + 0.5, baseline + 1), piece.text);
        }
        x += PieceWidth(piece, fonts, space);
    }
}

struct InkColumns {
    int left = -1;
    int right = -1;
};

// Ink columns of the rows of one line.
InkColumns MeasureInk(const QImage& image, int top, int bottom)
{
    InkColumns ink;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < kInk) {
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

QImage Render(const std::vector<Line>& lines, const Fonts& fonts, const std::vector<double>& starts,
              const std::vector<double>& spaces)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawLine(p, lines[i], fonts, starts[i], spaces[i], kBaselines[i]);
    return image;
}

} // namespace

QImage DrawStatementPicture()
{
    const QString regular = LoadFamily("LiberationSerif-Regular.ttf");
    LoadFamily("LiberationSerif-Italic.ttf");
    const Fonts fonts {MakeFont(regular, kTextPixels, false, QFont::PreferVerticalHinting),
                       MakeFont(regular, kFormulaPixels, true, QFont::PreferFullHinting),
                       MakeFont(regular, kFormulaPixels, false, QFont::PreferFullHinting)};
    const double naturalSpace = QFontMetricsF(fonts.text).horizontalAdvance(u' ');

    const std::vector<Line> lines = StatementLines();
    std::vector<double> starts(lines.size(), kInkLeft);
    std::vector<double> spaces(lines.size(), naturalSpace);

    // Place each line from its measured ink: shift it to the left edge, then set its word spaces so
    // that lines 1 to 4 end on the right edge. A few rounds settle the anti-aliased edges.
    for (int round = 0; round < 6; ++round) {
        const QImage image = Render(lines, fonts, starts, spaces);
        for (size_t i = 0; i < lines.size(); ++i) {
            const int top = kBaselines[i] - 20;
            const int bottom = kBaselines[i] + 5;
            const InkColumns ink = MeasureInk(image, std::max(top, 0), bottom);
            starts[i] += kInkLeft - ink.left;
            if (i + 1 < lines.size())
                spaces[i] += (kInkRight - ink.right + 0.5 - (kInkLeft - ink.left)) / lines[i].Spaces();
        }
    }
    return Render(lines, fonts, starts, spaces);
}
