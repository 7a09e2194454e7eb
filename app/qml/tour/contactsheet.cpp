// Puts screenshots side by side on one picture, each with its file name under
// it, in rows of a fixed number of columns:
//   zb310a-contact-sheet [--columns N] [--width PIXELS] OUT.png IN.png...
// Every picture is scaled to the same width; rows take the height of their
// tallest picture.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("One contact sheet of many screenshots.");
    parser.addHelpOption();
    QCommandLineOption columnsOption("columns", "Pictures per row.", "N", "6");
    QCommandLineOption widthOption("width", "Width of each picture on the sheet.", "PIXELS", "400");
    parser.addOptions({columnsOption, widthOption});
    parser.addPositionalArgument("out", "The sheet to write (PNG).");
    parser.addPositionalArgument("pictures", "The screenshots, in order.", "IN...");
    parser.process(app);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    const int columns = parser.value(columnsOption).toInt();
    const int cellWidth = parser.value(widthOption).toInt();
    if (args.size() < 2 || columns < 1 || columns > 50 || cellWidth < 16 || cellWidth > 4000) {
        err << "usage: zb310a-contact-sheet [--columns 1-50] [--width 16-4000] OUT.png IN.png...\n";
        return 2;
    }

    struct Cell {
        QImage picture;
        QString label;
    };
    QVector<Cell> cells;
    for (const QString &path : args.mid(1)) {
        QImage picture(path);
        if (picture.isNull()) {
            err << "zb310a-contact-sheet: cannot read " << path << "\n";
            return 1;
        }
        // Language folder and screen name, e.g. "zh-scale1/12-pair-mouse".
        const QFileInfo info(path);
        cells.append(Cell{picture.scaledToWidth(cellWidth, Qt::SmoothTransformation),
                          info.dir().dirName() + '/' + info.completeBaseName()});
    }

    const int gap = 12;
    const int labelHeight = 22;
    QVector<int> rowHeights;
    for (int i = 0; i < cells.size(); i += columns) {
        int height = 0;
        for (int j = i; j < std::min(i + columns, int(cells.size())); ++j)
            height = std::max(height, cells[j].picture.height());
        rowHeights.append(height + labelHeight);
    }
    int sheetHeight = gap;
    for (int height : rowHeights)
        sheetHeight += height + gap;
    const int usedColumns = std::min(columns, int(cells.size()));
    QImage sheet(gap + usedColumns * (cellWidth + gap), sheetHeight, QImage::Format_RGB32);
    sheet.fill(QColor("#d8dce6"));

    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor("#262930"));
    int y = gap;
    for (int row = 0; row < rowHeights.size(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            if (index >= cells.size())
                break;
            const int x = gap + column * (cellWidth + gap);
            painter.drawImage(x, y, cells[index].picture);
            painter.drawText(QRect(x, y + rowHeights[row] - labelHeight, cellWidth, labelHeight),
                             Qt::AlignCenter, cells[index].label);
        }
        y += rowHeights[row] + gap;
    }
    painter.end();
    if (!sheet.save(args.first())) {
        err << "zb310a-contact-sheet: cannot write " << args.first() << "\n";
        return 1;
    }
    return 0;
}
