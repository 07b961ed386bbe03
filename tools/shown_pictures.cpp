// Renders ahead the copies of a picture at the sizes a window shows it
// stretched, as the picture controls would draw them:
//   shown-pictures PICTURE WxH [WxH ...]
// For PICTURE (NAME.EXT) and, where it exists, NAME@2x.EXT, writes
// shown/NAME-WxH.bmp and shown/NAME-WxH@2x.bmp beside it: the picture
// decoded and drawn stretched without smoothing into each size, at 1 and 2,
// stored as the program draws it.
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <exception>

#include "vcl/ImageFiles.h"
#include "vcl/Picture.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: shown-pictures PICTURE WxH [WxH ...]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        QDir(QFileInfo(path).path()).mkpath("shown");
        for (const int ratio : {1, 2}) {
            const QString file = ratio == 1 ? path : DoubleSizePath(path);
            if (!QFileInfo::exists(file)) continue;
            QImage whole = LoadPicture(file);
            whole.setDevicePixelRatio(ratio);
            for (int i = 2; i < argc; ++i) {
                const QStringList size = QString::fromLocal8Bit(argv[i]).split('x');
                if (size.size() != 2) throw std::runtime_error(std::string("not a size: ") + argv[i]);
                const QSize shown(size[0].toInt(), size[1].toInt());
                const QString out = ShownCopyPath(path, shown, ratio);
                if (!TBitmap::SaveOpaque(StretchedCopy(whole, shown), out)) {
                    throw std::runtime_error("cannot write " + out.toStdString());
                }
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shown-pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
