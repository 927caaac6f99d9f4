// compare_pictures OURS THEIRS [OURS THEIRS ...]
//
// How far apart each pair of drawings of one slide is (bench/picture_distance.h):
// prints one tab-separated line per pair: our picture's path, the whole slide's
// distance, the worst tile's distance and its column,row, the structure figure
// (the share of a tile's pixels that are an edge in one picture alone) and its
// column,row. A picture that does not read prints "error" in place of figures.
// What tools/slide_distance.py measures its structure figure with.
#include "bench/picture_distance.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: compare_pictures OURS THEIRS [OURS THEIRS ...]\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QImage ours(QString::fromLocal8Bit(argv[i]));
        const QImage theirs(QString::fromLocal8Bit(argv[i + 1]));
        if (ours.isNull() || theirs.isNull()) {
            std::printf("%s\terror\n", argv[i]);
            ++failed;
            continue;
        }
        const pellavo::bench::Distance d = pellavo::bench::distance(ours, theirs);
        std::printf("%s\t%.4f\t%.4f\t%d,%d\t%.4f\t%d,%d\n", argv[i], d.slide, d.tile, d.at.x(), d.at.y(), d.structure,
                    d.structureAt.x(), d.structureAt.y());
    }
    return failed ? 1 : 0;
}
