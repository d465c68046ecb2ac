// Draws the program's icon, a chip with a flash across it, from one list of
// shapes: writes it as SVG and as PNG files of the sizes the icon theme
// wants, so the two never differ.
//   make_icon <folder> <size>...   writes touchflash.svg and touchflash-<size>.png
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <vector>

namespace {

// All coordinates on a 64 x 64 grid.
constexpr double kGrid = 64.0;

struct RoundedRect {
    double x, y, width, height, radius;
    const char* colour;
};

struct Polygon {
    std::vector<QPointF> points;
    const char* colour;
};

// Background, the chip's pins, the chip, then the flash on top.
std::vector<RoundedRect> Rectangles() {
    std::vector<RoundedRect> shapes = {{2, 2, 60, 60, 12, "#1b6ca8"}};
    for (int pin = 0; pin < 4; ++pin) {
        const double at = 19 + pin * 7.5;
        shapes.push_back({10, at, 8, 3.5, 1, "#d8dee3"});  // left
        shapes.push_back({46, at, 8, 3.5, 1, "#d8dee3"});  // right
        shapes.push_back({at, 10, 3.5, 8, 1, "#d8dee3"});  // top
        shapes.push_back({at, 46, 3.5, 8, 1, "#d8dee3"});  // bottom
    }
    shapes.push_back({16, 16, 32, 32, 4, "#25313a"});
    return shapes;
}

Polygon Flash() {
    return {{{36, 12}, {22, 35}, {31, 35}, {27, 52}, {43, 28}, {34, 28}, {39, 12}}, "#ffc933"};
}

QString Number(double value) {
    return QString::number(value, 'g', 6);
}

bool WriteSvg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    QTextStream out(&file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
           "viewBox=\"0 0 64 64\">\n";
    for (const RoundedRect& r : Rectangles()) {
        out << "  <rect x=\"" << Number(r.x) << "\" y=\"" << Number(r.y) << "\" width=\""
            << Number(r.width) << "\" height=\"" << Number(r.height) << "\" rx=\""
            << Number(r.radius) << "\" fill=\"" << r.colour << "\"/>\n";
    }
    const Polygon flash = Flash();
    out << "  <polygon points=\"";
    for (size_t i = 0; i < flash.points.size(); ++i) {
        out << (i == 0 ? "" : " ") << Number(flash.points[i].x()) << ","
            << Number(flash.points[i].y());
    }
    out << "\" fill=\"" << flash.colour << "\"/>\n</svg>\n";
    return out.status() == QTextStream::Ok;
}

bool WritePng(const QString& path, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kGrid, size / kGrid);
    painter.setPen(Qt::NoPen);
    for (const RoundedRect& r : Rectangles()) {
        painter.setBrush(QColor(r.colour));
        painter.drawRoundedRect(QRectF(r.x, r.y, r.width, r.height), r.radius, r.radius);
    }
    const Polygon flash = Flash();
    painter.setBrush(QColor(flash.colour));
    painter.drawPolygon(QPolygonF(QList<QPointF>(flash.points.begin(), flash.points.end())));
    painter.end();
    return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon <folder> <size>...\n");
        return 2;
    }
    // QImage and QPainter need no window: the offscreen platform is enough.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!WriteSvg(folder + "/touchflash.svg")) {
        std::fprintf(stderr, "make_icon: cannot write %s/touchflash.svg\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QString path = folder + QString("/touchflash-%1.png").arg(size);
        if (size < 1 || !WritePng(path, size)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
