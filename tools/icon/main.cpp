// tollmark-icon: renders an SVG picture as a square PNG of the given size, for the icon theme.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: tollmark-icon SVG-FILE PNG-FILE SIZE\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[3]);
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "tollmark-icon: %s is no size in pixels\n", argv[3]);
        return 2;
    }
    // No window is shown: the offscreen platform serves wherever the build runs.
    int qtArgc = 3;
    char name[] = "tollmark-icon", option[] = "-platform", platform[] = "offscreen";
    char *qtArgv[] = {name, option, platform, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "tollmark-icon: %s: not an SVG picture that can be read\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "tollmark-icon: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
