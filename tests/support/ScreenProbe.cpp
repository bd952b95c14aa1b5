// screen_probe COLOUR MIN_PIXELS SECONDS OUT.png: looks at the screen of the display it runs on until it
// shows at least MIN_PIXELS pixels of exactly COLOUR (#rrggbb), at most SECONDS long, then saves the last
// look to OUT.png. Exits 0 when the colour was seen, 1 when not. The package check proves with it that the
// installed reader painted a page: it looks for a colour that only the page's style sheet uses.
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

long CountColour(const QImage& image, QRgb colour) {
    long count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: screen_probe COLOUR MIN_PIXELS SECONDS OUT.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QColor colour(QString::fromLatin1(argv[1]));
    const long wanted = std::atol(argv[2]);
    const long seconds = std::atol(argv[3]);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!colour.isValid() || wanted <= 0 || !screen) return 2;
    QElapsedTimer clock;
    clock.start();
    QImage look;
    long seen = 0;
    for (;;) {
        look = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        seen = CountColour(look, colour.rgb());
        if (seen >= wanted || clock.elapsed() >= seconds * 1000) break;
        QThread::msleep(250);
    }
    look.save(QString::fromLocal8Bit(argv[4]));
    std::printf("screen_probe: %ld pixels of %s after %.1f s\n", seen, argv[1], clock.elapsed() / 1000.0);
    return seen >= wanted ? 0 : 1;
}
